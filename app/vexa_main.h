#pragma once

#include "DictionarySetting.h"
#include "EngineChoice.h"
#include "RequestLimits.h"

#include <QMainWindow>
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTextBrowser;
class QUrl;
class QToolBar;
class QToolButton;
class QWidget;
class ClickLabel;
class DictLookupJob;
class EditActions;
class FileNameEdit;
class GrammarMarks;
class GrammarSession;
class LocalDictionary;
class RouteMarks;
class TypingTranslation;
class JobProgress;
class SpellCheck;
class TKeysOnForm;
class TPFocusHelper;
class EmbeddedBrowsers;
class WebBrowser;
namespace vexa {
class Anchors;
}

// The main window: five pages of language tools, a menu, a toolbar and the
// edit actions. Every control is a member under its designed name.
class TfSYS_HID final : public QMainWindow {
    Q_OBJECT
public:
    explicit TfSYS_HID(QWidget* parent = nullptr);
    ~TfSYS_HID() override;

    // How the handlers wait for their jobs, with "Cancelar".
    JobProgress* jobProgress() const { return m_jobProgress.get(); }

    // One translation request; throws on any failure.
    QString GoogleTranslate(
        const QString& SourceLanguage, const QString& TargetLanguage, const QString& GoogleURL, const QString& Text);
    // How long a translation request may go without progress (30 s), how
    // long it may take in all (120 s) and how large a reply may be (16 MB).
    void setTranslationStallLimit(std::chrono::milliseconds limit) { m_translationLimits.stall = limit; }
    void setTranslationDeadline(std::chrono::milliseconds limit) { m_translationLimits.deadline = limit; }
    void setTranslationSizeLimit(qint64 bytes) { m_translationLimits.maxBodyBytes = bytes; }
    // The pause after the last change before translation as you type (300 ms).
    void setTypingPause(std::chrono::milliseconds pause);
    // Where the translator on this machine finds Apertium's mode files.
    void setApertiumModesDirectory(const QString& directory);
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
    // Grammar and style marks in mStilus from the LanguageTool server of
    // the settings page; nothing is sent but on this call.
    void btRevisarGramaticaClick(QObject* Sender);
    GrammarMarks* grammarMarks() const { return m_grammarMarks; }
    // The limits of one request to the grammar server: 30 s without
    // progress, 120 s in all, 16 MB.
    void setGrammarRequestLimits(const RequestLimits& limits) { m_grammarLimits = limits; }
    void tbDiccionarioAnchorClicked(const QUrl& link);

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

    // Start page.
    QWidget* tsInicio = nullptr;
    QFrame* Panel1 = nullptr;
    ClickLabel* iLogo = nullptr;
    ClickLabel* imLogoTavolin = nullptr;
    ClickLabel* Label34 = nullptr;
    ClickLabel* lEmail = nullptr;

    // Translation page.
    QWidget* tsGTranslator = nullptr;
    QLabel* lIdiomaO = nullptr; // caption of icbIdiomaO
    QComboBox* icbIdiomaO = nullptr;
    QPlainTextEdit* mmoOrigen = nullptr;
    QLabel* lIdiomaD = nullptr; // caption of icbIdiomaD
    QComboBox* icbIdiomaD = nullptr;
    QPushButton* btnTranslateD = nullptr;
    QPushButton* btnTranslateO = nullptr;
    QLabel* lStatus = nullptr;
    QCheckBox* ckbBorrar = nullptr;
    QCheckBox* ckbAlEscribir = nullptr;
    QPlainTextEdit* mmoDestino = nullptr;

    // Grammar-check page.
    QWidget* tsStilus = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* eStilusURL = nullptr;
    QPushButton* btStilusRAE = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    FileNameEdit* fnStilus = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* mStilus = nullptr;
    QPushButton* btStilus = nullptr;
    QPushButton* btRevisarGramatica = nullptr;
    WebBrowser* wbStilus = nullptr; // made when the page is first shown

    // Dictionary page.
    QWidget* tsRAE = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* eRae = nullptr;
    QPushButton* btRae = nullptr;
    QSplitter* spRae = nullptr; // the local answer beside the Academia's page
    QTextBrowser* tbDiccionario = nullptr; // what this machine knows of the word
    QWidget* wbRaeHost = nullptr; // the area that wbRae fills
    WebBrowser* wbRae = nullptr; // made when the page is first shown

    // Settings page; its groups scroll when the window is smaller than they need.
    QWidget* tsConfigurar = nullptr;
    QScrollArea* sbConfigurar = nullptr;
    QWidget* pnConfigurar = nullptr; // holds the groups
    QGroupBox* GroupBox1 = nullptr;
    QLabel* lURLBase = nullptr;
    QLineEdit* eURLGTranslate = nullptr;
    QPushButton* btIrURLGT = nullptr;
    QLabel* lIM = nullptr;
    QLineEdit* eIM = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* eURLStilus = nullptr;
    QPushButton* btIrStilus = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* eURLRAE = nullptr;
    QPushButton* btIrRae = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QLabel* lMotor = nullptr;
    QComboBox* cbMotor = nullptr; // entries in the order of EngineSetting
    QLabel* lURLApertium = nullptr;
    QLineEdit* eURLApertium = nullptr;
    QGroupBox* GroupBox6 = nullptr; // Revisión gramatical
    QLabel* lURLLanguageTool = nullptr;
    QLineEdit* eURLLanguageTool = nullptr;
    QLabel* lLenguaMaterna = nullptr;
    QLineEdit* eLenguaMaterna = nullptr;
    QCheckBox* ckbLTPublico = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    QLabel* lDiccionario = nullptr;
    QComboBox* cbDiccionario = nullptr; // entries in the order of DictionarySetting
    QLabel* lURLDict = nullptr;
    QLineEdit* eURLDict = nullptr;

    // HTTP client of the translation page; cookies live in memory only.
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
    void createStartPage();
    void createTranslationPage();
    void createStilusPage();
    void createRaePage();
    void createSettingsPage();
    void createEngineGroup();
    void createGrammarGroup();
    void createDictionaryGroup();
    void connectHandlers();
    void describeForAssistiveTechnology();
    void createSpellCheck();

    void translateBox(QPlainTextEdit* from, QComboBox* fromList, QPlainTextEdit* to, QComboBox* toList);
    QString translateWith(Translator& translator, const QString& source, const QString& target, const QString& text);
    EngineChoice& engines();
    // Our code of the language a translation on this machine goes through:
    // empty when direct, nothing when there is no translator.
    std::optional<QString> localPivot(const QString& from, const QString& to);
    void closeIfDeferred();

    DictionarySetting dictionarySetting() const;
    void applyDictionarySetting();
    LocalDictionary& dictionary();
    void showLocalAnswer(const QString& word);
    void lookUpOnServer(const QString& word);
    void showAnswer(bool keepScrolling);

    vexa::Anchors* m_anchors = nullptr;
    std::unique_ptr<JobProgress> m_jobProgress; // waits for the jobs of the handlers
    EditActions* m_editActions = nullptr;
    RouteMarks* m_routeMarks = nullptr; // made when the translation page is first shown
    TypingTranslation* m_typing = nullptr;
    SpellCheck* m_spellCheck = nullptr;
    GrammarMarks* m_grammarMarks = nullptr;
    std::unique_ptr<GrammarSession> m_grammarSession;
    RequestLimits m_grammarLimits;
    bool m_checkingGrammar = false;

    RequestLimits m_translationLimits;
    std::unique_ptr<EngineChoice> m_engines; // made on first use
    bool m_translating = false; // a request is waiting for its reply
    bool m_closeDeferred = false;
    // Embedded browsers, made on first use so that starting the program does
    // not load the browser engine.
    EmbeddedBrowsers* browsers();
    void ensureRaeBrowser();
    void showStilusUnavailable();
    std::unique_ptr<EmbeddedBrowsers> m_browsers;
    QString m_webFailure; // why there are no browsers, when there are none
    QLabel* m_raeUnavailable = nullptr;
    QLabel* m_stilusUnavailable = nullptr;
    bool m_stilusSending = false;
    // The dictionary page's answer: this machine's part, and a DICT server's
    // when one is set.
    std::unique_ptr<LocalDictionary> m_dictionary; // made on first use
    std::unique_ptr<DictLookupJob> m_dictJob;
    QString m_answerWord;
    QString m_localAnswerHtml;
    QString m_serverAnswerHtml;
    bool m_answerIncomplete = false; // translations read backwards still to come
    bool m_justDeactivated = false; // within the event that deactivated the window
};
