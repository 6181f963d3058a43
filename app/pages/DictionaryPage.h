#pragma once

#include "ToolPage.h"

#include <memory>

class BrowserHost;
class DictLookupJob;
class LocalDictionary;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTextBrowser;
class QUrl;
class Services;
class WebBrowser;

// The dictionary page: a word looked up in this machine's dictionaries, a
// DICT server's and the Academia's web page, as the settings choose.
class DictionaryPage final : public ToolPage {
    Q_OBJECT
public:
    DictionaryPage(Services& services, SettingsReader settings, BrowserHost& browsers, QWidget* parent);
    ~DictionaryPage() override;

    void btRaeClick(QObject* Sender);
    void tbDiccionarioAnchorClicked(const QUrl& link);
    // Shows the parts of the answer that the dictionary setting asks for.
    void applyDictionarySetting();

    // The dictionary without a connection, the services' own.
    LocalDictionary& dictionary();

    QFrame* Panel2 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* eRae = nullptr;
    QPushButton* btRae = nullptr;
    QSplitter* spRae = nullptr; // the local answer beside the Academia's page
    QTextBrowser* tbDiccionario = nullptr; // what this machine knows of the word
    QWidget* wbRaeHost = nullptr; // the area that wbRae fills
    WebBrowser* wbRae = nullptr; // made when the page is first shown

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void ensureRaeBrowser();
    void showLocalAnswer(const QString& word);
    void askLocalDictionary(bool keepScrolling);
    void lookUpOnServer(const QString& word);
    void showAnswer(bool keepScrolling);

    Services& m_services;
    SettingsReader m_settings;
    BrowserHost& m_browsers;
    QLabel* m_raeUnavailable = nullptr;
    // The answer: this machine's part, and a DICT server's when one is set.
    bool m_followsIndexing = false;
    std::unique_ptr<DictLookupJob> m_dictJob;
    QString m_answerWord;
    QString m_localAnswerHtml;
    QString m_serverAnswerHtml;
    bool m_answerIncomplete = false; // translations read backwards still to come
    int m_lookUps = 0; // answers to an earlier look-up are dropped
    // Nothing of the new look-up is shown until this machine's answer comes.
    bool m_holdingAnswer = false;
};
