#pragma once

#include "GrammarContextMenu.h"
#include "RequestLimits.h"
#include "ToolPage.h"

#include <memory>

class BrowserHost;
class FileNameEdit;
class GrammarMarks;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Services;
class WebBrowser;

// The orthography and grammar page: a text, or a web page's address, sent
// to the checker's web form in a hidden browser, and grammar marks in the
// text from a LanguageTool server.
class CheckerPage final : public ToolPage {
    Q_OBJECT
public:
    CheckerPage(Services& services, SettingsReader settings, BrowserHost& browsers, QWidget* parent);
    ~CheckerPage() override;

    // The checker's name, as its tab and its settings show it.
    static QString serviceName();

    bool busy() const override { return m_stilusSending || m_checkingGrammar; }

    // Fills and submits the checker's web form.
    void ProcesarStilus();
    void tsStilusShow(QObject* Sender);
    void btCorregirClick(QObject* Sender);
    void btIrStilusClick(QObject* Sender);
    // Grammar and style marks in mStilus from the LanguageTool server of
    // the settings; nothing is sent but on this call.
    void btRevisarGramaticaClick(QObject* Sender);

    // Marks in mStilus and their context menu over `baseMenu`; made after the
    // box's spelling menu, so that a right click reaches the grammar menu first.
    void attachGrammarMarks(GrammarContextMenu::BaseMenu baseMenu);
    GrammarMarks* grammarMarks() const { return m_grammarMarks; }
    // The limits of one request to the grammar server: 30 s without
    // progress, 120 s in all, 16 MB.
    void setGrammarRequestLimits(const RequestLimits& limits) { m_grammarLimits = limits; }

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

signals:
    // A check asks for the page to be in front.
    void raiseRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void showStilusUnavailable();

    Services& m_services;
    SettingsReader m_settings;
    BrowserHost& m_browsers;
    QLabel* m_stilusUnavailable = nullptr;
    bool m_stilusSending = false;
    GrammarMarks* m_grammarMarks = nullptr;
    RequestLimits m_grammarLimits;
    bool m_checkingGrammar = false;
};
