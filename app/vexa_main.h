#pragma once

#include <QMainWindow>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QNetworkAccessManager;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;
class BrowserHost;
class CheckerPage;
class DictionaryPage;
class EditActions;
class JobProgress;
class Services;
class SettingsPage;
class SpellCheck;
class StartPage;
class TKeysOnForm;
class ToolPage;
class TPFocusHelper;
class TranslationPage;
struct Settings;

// The main window: the frame around five pages of language tools, with the
// menu, the toolbar, the edit actions and the tabs. Each page owns its
// controls and its flows; the handlers the window is known by hand on to them,
// and closing waits for a page's handler that waits for a job.
class TfSYS_HID final : public QMainWindow {
    Q_OBJECT
public:
    explicit TfSYS_HID(QWidget* parent = nullptr);
    ~TfSYS_HID() override;

    // How the handlers wait for their jobs, with "Cancelar".
    JobProgress* jobProgress() const { return m_jobProgress.get(); }
    // The settings page's settings at this moment.
    Settings settings() const;
    // The jobs the pages run, without widgets; other front doors of this
    // process ask the same.
    Services& services() const { return *m_services; }

    // One translation request; throws on any failure.
    QString GoogleTranslate(
        const QString& SourceLanguage, const QString& TargetLanguage, const QString& GoogleURL, const QString& Text);
    // Fills and submits the checker's web form.
    void ProcesarStilus();

    // Window-level handlers.
    void FormShow(QObject* Sender);
    void acCerrarFormExecute(QObject* Sender);
    void mStilusDblClick(QObject* Sender);
    void eStilusURLDblClick(QObject* Sender);

    // Translation page.
    void btnTranslateOClick(QObject* Sender);
    void btnTranslateDClick(QObject* Sender);

    // Outside addresses.
    void btIrURLGTClick(QObject* Sender);
    void btIrStilusClick(QObject* Sender);
    void btIrRaeClick(QObject* Sender);
    void iLogoClick(QObject* Sender);
    void imLogoTavolinClick(QObject* Sender);
    void lEmailClick(QObject* Sender);

    // Grammar-check and dictionary pages.
    void btCorregirClick(QObject* Sender);
    void tsStilusShow(QObject* Sender);
    void btRaeClick(QObject* Sender);
    void btRevisarGramaticaClick(QObject* Sender);

    // Menu and toolbar.
    QMenuBar* MainMenu1 = nullptr;
    QMenu* miAcciones = nullptr;
    QAction* CerrarFormulario1 = nullptr;
    QMenu* Edicin1 = nullptr;
    QAction* Copiar1 = nullptr;
    QAction* Cortar1 = nullptr;
    QAction* Pegar1 = nullptr;
    QAction* SeleccionarTodo1 = nullptr;
    QAction* Deshacer1 = nullptr;
    QAction* RevisarOrtografia1 = nullptr; // spelling marks in every text box, on by default
    QAction* RevisarGramatica1 = nullptr; // btRevisarGramaticaClick
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QWidget* ToolButton2 = nullptr;
    QToolButton* ToolButton4 = nullptr;
    QToolButton* ToolButton3 = nullptr;
    QToolButton* ToolButton5 = nullptr;
    QWidget* ToolButton8 = nullptr;
    QToolButton* ToolButton9 = nullptr;

    // Action list aclDefecto.
    QAction* acUndo = nullptr;
    QAction* EditCopy1 = nullptr;
    QAction* EditCut1 = nullptr;
    QAction* EditPaste1 = nullptr;
    QAction* EditSelectAll1 = nullptr;
    QAction* acCerrarForm = nullptr;

    QTabWidget* pcTools = nullptr;
    StartPage* tsInicio = nullptr;
    TranslationPage* tsGTranslator = nullptr;
    CheckerPage* tsStilus = nullptr;
    DictionaryPage* tsRAE = nullptr;
    SettingsPage* tsConfigurar = nullptr;

    // HTTP client of the translation and grammar checks; cookies live in memory only.
    QNetworkAccessManager* IdHTTP = nullptr;

    // Alt+Left and Alt+Right move the focus on every page.
    TKeysOnForm* KeysOnForm1 = nullptr;
    // Frame around the focused control.
    TPFocusHelper* PFocusHelper1 = nullptr;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Loaded();
    void FixFormSize(QMainWindow* form);

    void createActions();
    void createMenuAndToolBar();
    void createPages();
    void connectHandlers();
    void createSpellCheck();

    QList<ToolPage*> pages() const;
    bool pagesBusy() const;
    void closeIfDeferred();

    std::unique_ptr<JobProgress> m_jobProgress; // waits for the jobs of the handlers
    std::unique_ptr<BrowserHost> m_browsers;
    Services* m_services = nullptr;
    EditActions* m_editActions = nullptr;
    SpellCheck* m_spellCheck = nullptr;
    bool m_closeDeferred = false;
    bool m_justDeactivated = false; // within the event that deactivated the window
};
