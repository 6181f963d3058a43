/*
 * Drives the grammar check of the real main window, TfSYS_HID, against a LanguageToolStandIn
 * server, and reads the messages it shows through m_messages. Each test gets a fresh server and
 * window from init, which points the checker page at the blank page that m_pages serves for the
 * whole run. useStandIn then writes the server's address and the public flag into the settings
 * page. A test sets the findings the server will return, fills the text box and starts a check
 * with check(), the menu item or F7. It then reads the requests the server got, the recorded
 * messages, and the marks through marked().
 */
#include "CheckerPage.h"
#include "GrammarMarks.h"
#include "JobProgress.h"
#include "LanguageToolStandIn.h"
#include "MessageRecorder.h"
#include "SettingsPage.h"
#include "SpellCheck.h"
#include "SpellDictionaries.h"
#include "TranslationPage.h"
#include "vexa_main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using Reply = LoopbackHttpServer::Reply;
using Finding = LanguageToolStandIn::Finding;
using namespace std::chrono_literals;

// Needed for QTest::addColumn<Reply> in failures_data and for QFETCH in failures.
Q_DECLARE_METATYPE(Reply)

namespace {

// Builds a finding whose message is "Mensaje de " plus the rule id, the text
// markMenuOverSpellingMenu expects as the first menu entry. The kind defaults to "grammar".
Finding finding(const QString& phrase, const QString& rule, QStringList replacements = {},
    const QString& issueType = QStringLiteral("grammar"))
{
    Finding f;
    f.phrase = phrase;
    f.message = QStringLiteral("Mensaje de ") + rule;
    f.replacements = replacements;
    f.ruleId = rule;
    f.issueType = issueType;
    return f;
}

// What the box's marks underline, "phrase@rule".
QStringList marked(const TfSYS_HID& window)
{
    QStringList found;
    const QString text = window.tsStilus->mStilus->toPlainText();
    // Each mark's start and end are positions in the box's plain text, so mid(start, end - start)
    // gives the underlined stretch; e.g. a mark from 4 to 12 over "Son los casa." gives "los
    // casa".
    for (const GrammarMarks::Mark& m : window.tsStilus->grammarMarks()->marks())
        found << text.mid(m.start, m.end - m.start) + u'@' + m.match.ruleId;
    return found;
}

// The letter after "&" in a caption; null when it has none.
QChar mnemonic(const QString& text)
{
    // The loop stops one before the end, so a trailing "&" names no letter and the function
    // returns a null QChar.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) == u'&') {
            if (text.at(i + 1) != u'&')
                return text.at(i + 1).toLower();
            // "&&" is a literal ampersand and is stepped over; e.g. "Tom && &Jerry" skips the pair
            // at 4 and returns 'j'.
            ++i;
        }
    }
    return QChar();
}

QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return texts;
}

} // namespace

// "Revisar gramática" in the real window against a stand-in LanguageTool
// server: the button and the menu item, the settings, what is sent and
// when, the marks the answer leaves, and every way a check can fail.
class tst_GrammarPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void controlsAndDefaults();
    void acceleratorsClashWithNothing();
    void nothingSentUnasked();
    void marksLandOnTheirCharacters();
    void menuItemChecksFromAnyPage();
    void laterCheckReplacesTheMarks();
    void settingsReachTheServer();
    void inputProblems_data();
    void inputProblems();
    void failures_data();
    void failures();
    void progressNamesTheServerAndCancels();
    void closingCancelsTheCheck();
    void noFindingsAndIncompleteResults();
    void markMenuOverSpellingMenu();

private:
    // Tests read the server, the messages and the marks right after this returns, so they rely on
    // the click not returning until the check is over.
    void check() { m_window->tsStilus->btRevisarGramatica->click(); }
    void useStandIn(bool isPublic = true);

    // Created by init and deleted by cleanup for each test, so no marks or settings carry over
    // between tests.
    TfSYS_HID* m_window = nullptr;
    // New for each test, so each test's request counts cover only its own checks.
    std::unique_ptr<LanguageToolStandIn> m_server;
    // Serves the checker page's blank page for every test; its page is set once in initTestCase.
    LoopbackHttpServer m_pages;
    // Texts of the messages the window shows; cleared at the start of each test.
    MessageRecorder m_messages;
};

void tst_GrammarPage::initTestCase()
{
    // The loopback server outlives every window, and init points each new window's checker page at
    // this path.
    m_pages.setPage("/blank", "<html><body><form><input name=txt><input name=url></form></body></html>");
}

void tst_GrammarPage::init()
{
    m_messages.clear();
    m_server = std::make_unique<LanguageToolStandIn>();
    m_window = new TfSYS_HID;
    // The checker's page comes from a server of its own on loopback, so
    // that the grammar server sees nothing but what is sent to it.
    m_window->tsConfigurar->eURLStilus->setText(m_pages.url(QStringLiteral("/blank")).toString());
    // The window must be shown and active for the F7 key click and the right click of the later
    // tests to reach it.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void tst_GrammarPage::cleanup()
{
    // The window is deleted before its grammar server is reset.
    delete m_window;
    m_window = nullptr;
    m_server.reset();
}

void tst_GrammarPage::useStandIn(bool isPublic)
{
    // isPublic ticks ckbLTPublico, which, as settingsReachTheServer shows, makes the text go out
    // in pieces of at most 20 KB.
    m_window->tsConfigurar->eURLLanguageTool->setText(m_server->baseUrl().toString());
    m_window->tsConfigurar->ckbLTPublico->setChecked(isPublic);
}

void tst_GrammarPage::controlsAndDefaults()
{
    QPushButton* button = m_window->tsStilus->btRevisarGramatica;
    // The "&" makes Alt+G the button's accelerator, which acceleratorsClashWithNothing checks no
    // other control shares.
    QCOMPARE(button->text(), QStringLiteral("Revisar &gramática"));
    QCOMPARE(button->parentWidget(), m_window->tsStilus);
    // Beside "Corregir", which keeps its place and caption.
    QCOMPARE(m_window->tsStilus->btStilus->geometry(), QRect(672, 8, 97, 65));
    QCOMPARE(m_window->tsStilus->btStilus->text(), QStringLiteral("&Corregir"));
    // Left of Corregir, above the text box, and clear of the eStilusURL field.
    QVERIFY(button->geometry().right() < m_window->tsStilus->btStilus->geometry().left());
    QVERIFY(button->geometry().bottom() < m_window->tsStilus->mStilus->geometry().top());
    QVERIFY(!button->geometry().intersects(m_window->tsStilus->eStilusURL->geometry()));

    QAction* item = m_window->RevisarGramatica1;
    QCOMPARE(item->text(), QStringLiteral("Revisar &gramática"));
    QCOMPARE(m_window->Edicin1->actions().last(), item);

    QCOMPARE(m_window->tsConfigurar->GroupBox6->title(), u"Revisión gramatical"_qs);
    // A fresh window uses the public service's address with the public box ticked, and Spanish as
    // the mother tongue.
    QCOMPARE(m_window->tsConfigurar->eURLLanguageTool->text(), QStringLiteral("https://api.languagetool.org/v2"));
    QVERIFY(m_window->tsConfigurar->ckbLTPublico->isChecked());
    QCOMPARE(m_window->tsConfigurar->eLenguaMaterna->text(), QStringLiteral("es"));
    // Below the other groups of the settings page.
    for (const QGroupBox* g :
        m_window->tsConfigurar->GroupBox6->parentWidget()->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        QVERIFY(g == m_window->tsConfigurar->GroupBox6
            || g->geometry().bottom() < m_window->tsConfigurar->GroupBox6->geometry().top());
}

void tst_GrammarPage::acceleratorsClashWithNothing()
{
    // Alt and a letter anywhere in the window: the pages' captions and
    // every button, check box and labelled control.
    QMultiHash<QChar, QString> window;
    // Tab and menu titles are stored by caption and other controls by object name, so a failed
    // comparison names the clashing control.
    for (int i = 0; i < m_window->pcTools->count(); ++i) {
        if (const QChar c = mnemonic(m_window->pcTools->tabText(i)); !c.isNull())
            window.insert(c, m_window->pcTools->tabText(i));
    }
    for (const QAbstractButton* b : m_window->findChildren<QAbstractButton*>()) {
        if (const QChar c = mnemonic(b->text()); !c.isNull())
            window.insert(c, b->objectName());
    }
    for (const QLabel* l : m_window->findChildren<QLabel*>()) {
        // A label's letter only moves focus when it has a buddy, so labels without one cannot
        // clash and are left out.
        if (const QChar c = mnemonic(l->text()); !c.isNull() && l->buddy())
            window.insert(c, l->objectName());
    }
    for (const QGroupBox* g : m_window->findChildren<QGroupBox*>()) {
        if (const QChar c = mnemonic(g->title()); !c.isNull())
            window.insert(c, g->objectName());
    }
    // The menu bar's titles also answer to Alt and a letter, so they count as clashes too.
    for (const QAction* menu : m_window->menuBar()->actions()) {
        if (const QChar c = mnemonic(menu->text()); !c.isNull())
            window.insert(c, menu->text());
    }
    const QChar g = mnemonic(m_window->tsStilus->btRevisarGramatica->text());
    // Exactly one owner: the button itself, with no tab, button, label, group or menu title
    // sharing its letter.
    QCOMPARE(window.values(g), QStringList { QStringLiteral("btRevisarGramatica") });
    // Within "Edición", each item's letter is its own.
    QMultiHash<QChar, QString> edit;
    // An open menu's items answer to their letter alone, so only clashes within Edicin1 matter for
    // the menu item.
    for (const QAction* a : m_window->Edicin1->actions()) {
        if (const QChar c = mnemonic(a->text()); !c.isNull())
            edit.insert(c, a->text());
    }
    QCOMPARE(edit.values(mnemonic(m_window->RevisarGramatica1->text())), QStringList { u"Revisar &gramática"_qs });
    // Its key is no other action's or shortcut's in the window.
    const QKeySequence key = m_window->RevisarGramatica1->shortcut();
    QCOMPARE(key, QKeySequence(Qt::Key_F7));
    // The failure message names the action whose shortcut is also F7.
    for (const QAction* a : m_window->findChildren<QAction*>())
        QVERIFY2(a == m_window->RevisarGramatica1 || a->shortcut() != key, qPrintable(a->objectName()));
    for (const QShortcut* s : m_window->findChildren<QShortcut*>())
        QVERIFY(s->key() != key);
}

void tst_GrammarPage::nothingSentUnasked()
{
    useStandIn();
    m_server->setFindings({ finding(QStringLiteral("los casa"), QStringLiteral("AGREEMENT")) });
    m_window->pcTools->setCurrentWidget(m_window->tsStilus);
    m_window->tsStilus->mStilus->setFocus();
    // Typing and then leaving the page and coming back must not start a check on their own.
    QTest::keyClicks(m_window->tsStilus->mStilus, QStringLiteral("Son los casa."));
    m_window->pcTools->setCurrentWidget(m_window->tsConfigurar);
    m_window->pcTools->setCurrentWidget(m_window->tsStilus);
    // The 200 ms give any timer-driven check time to send something before the count is read.
    QTest::qWait(200);
    // requests() counts every path, so not even the list of languages is asked for before the
    // click.
    QCOMPARE(m_server->server().requests().size(), 0);
    check();
    QCOMPARE(m_server->checks().size(), 1);
    // No message, because the finding is marked rather than reported.
    QCOMPARE(m_messages.texts(), QStringList());
}

void tst_GrammarPage::marksLandOnTheirCharacters()
{
    // Characters outside the BMP and lines before the findings, as typed;
    // what is sent is the box's text, so the server's offsets are positions
    // in the box.
    useStandIn();
    // The text has two-unit UTF-16 characters before the findings, blank lines between them, and a
    // double space that the SPACES finding matches.
    const QString text = u"😀 Ayer 𝄞 vimos los casa.\n\n😀😀 Fue muy muy bonito , ¿verdad?\nY  ya."_qs;
    // "los casa" and "casa." overlap, and the "Ayer" finding is of the misspelling kind; the
    // expected marks keep both overlapping findings and leave out the misspelling.
    m_server->setFindings({ finding(QStringLiteral("los casa"), QStringLiteral("AGREEMENT"), { "la casa" }),
        finding(QStringLiteral("casa."), QStringLiteral("OVERLAP"), {}, QStringLiteral("style")),
        finding(QStringLiteral("muy muy"), QStringLiteral("REPETITION"), { "muy" }, QStringLiteral("duplication")),
        finding(QStringLiteral(" ,"), QStringLiteral("COMMA"), { "," }, QStringLiteral("typographical")),
        finding(QStringLiteral("  "), QStringLiteral("SPACES"), { " " }, QStringLiteral("whitespace")),
        finding(QStringLiteral("Ayer"), QStringLiteral("MORFOLOGIK_RULE_ES"), {}, QStringLiteral("misspelling")) });
    m_window->tsStilus->mStilus->setPlainText(text);
    check();
    QCOMPARE(m_messages.texts(), QStringList());
    QCOMPARE(m_server->checkedTexts(), QStringList { text });
    QCOMPARE(marked(*m_window),
        (QStringList { "los casa@AGREEMENT", "casa.@OVERLAP", "muy muy@REPETITION", " ,@COMMA", "  @SPACES" }));
    // The text and its undo history are as they were.
    QCOMPARE(m_window->tsStilus->mStilus->toPlainText(), text);
    // setPlainText leaves no undo steps, so zero here means that marking added no edit to the
    // document.
    QCOMPARE(m_window->tsStilus->mStilus->document()->availableUndoSteps(), 0);
}

void tst_GrammarPage::menuItemChecksFromAnyPage()
{
    useStandIn();
    m_server->setFindings({ finding(QStringLiteral("a el"), QStringLiteral("A_EL"), { "al" }) });
    m_window->tsStilus->mStilus->setPlainText(QStringLiteral("Vamos a el cine."));
    // Started from the translation page, the item also switches to the checker page.
    m_window->pcTools->setCurrentWidget(m_window->tsGTranslator);
    m_window->RevisarGramatica1->trigger();
    QCOMPARE(m_window->pcTools->currentWidget(), m_window->tsStilus);
    QCOMPARE(marked(*m_window), QStringList { "a el@A_EL" });

    // Its key works from a text box of another page, where the box would
    // otherwise take the key.
    m_server->setFindings({ finding(QStringLiteral("el cine"), QStringLiteral("B")) });
    m_window->pcTools->setCurrentWidget(m_window->tsGTranslator);
    m_window->tsGTranslator->mmoOrigen->setFocus();
    // Focus arrives through the event loop, so it is polled before the key is sent.
    QTRY_VERIFY(m_window->tsGTranslator->mmoOrigen->hasFocus());
    QTest::keyClick(m_window->tsGTranslator->mmoOrigen, Qt::Key_F7);
    QTRY_COMPARE(marked(*m_window), QStringList { "el cine@B" });
    QCOMPARE(m_window->pcTools->currentWidget(), m_window->tsStilus);
    // Two checks in all, one for the menu item and one for the key.
    QCOMPARE(m_server->checks().size(), 2);
}

void tst_GrammarPage::laterCheckReplacesTheMarks()
{
    useStandIn();
    m_server->setFindings({ finding(QStringLiteral("uno"), QStringLiteral("A")) });
    m_window->tsStilus->mStilus->setPlainText(QStringLiteral("uno dos tres"));
    check();
    QCOMPARE(marked(*m_window), QStringList { "uno@A" });
    m_server->setFindings(
        { finding(QStringLiteral("dos"), QStringLiteral("B")), finding(QStringLiteral("tres"), QStringLiteral("C")) });
    check();
    // The second check's marks replace the first's: "uno@A" is gone.
    QCOMPARE(marked(*m_window), (QStringList { "dos@B", "tres@C" }));
    // The languages were asked once for both checks.
    QCOMPARE(m_server->languageRequests().size(), 1);
}

void tst_GrammarPage::settingsReachTheServer()
{
    // An own server: the whole text in one request, the mother tongue as set.
    useStandIn(false);
    m_window->tsConfigurar->eLenguaMaterna->setText(QStringLiteral("de-DE"));
    QString text;
    // 600 lines of 66 bytes plus the line number's digits (10×1 + 90×2 + 500×3 = 1690) come to
    // 41290 bytes of UTF-8, since "í" takes two.
    for (int i = 0; i < 600; ++i)
        text += QStringLiteral("Línea %1 de un texto largo que pasa de lejos los veinte kilobytes.\n").arg(i);
    m_window->tsStilus->mStilus->setPlainText(text);
    check();
    QCOMPARE(m_server->checks().size(), 1);
    const QByteArray body = m_server->checks().first().body;
    QCOMPARE(LoopbackHttpServer::formValue(body, QStringLiteral("motherTongue")), QStringLiteral("de-DE"));
    QCOMPARE(LoopbackHttpServer::formValue(body, QStringLiteral("language")), QStringLiteral("es"));
    // With the public box unticked, the whole 41290 bytes go in one request.
    QCOMPARE(LoopbackHttpServer::formValue(body, QStringLiteral("text")), text);

    // The public service: pieces of at most 20 KB; no mother tongue, none sent.
    m_server->server().clearRequests();
    m_window->tsConfigurar->ckbLTPublico->setChecked(true);
    m_window->tsConfigurar->eLenguaMaterna->clear();
    check();
    // 41290 bytes in pieces of at most 20000 bytes make at least three requests.
    QVERIFY(m_server->checks().size() >= 3);
    for (const LoopbackHttpServer::Request& r : m_server->checks()) {
        // Size is measured in UTF-8 bytes, not characters; formValue returns an optional,
        // dereferenced here.
        QVERIFY(LoopbackHttpServer::formValue(r.body, QStringLiteral("text"))->toUtf8().size() <= 20000);
        QCOMPARE(LoopbackHttpServer::formValue(r.body, QStringLiteral("motherTongue")), std::nullopt);
    }
    // The server has no findings, so each check gives one message: one for the single request and
    // one for all the public pieces together.
    QCOMPARE(m_messages.texts(), QStringList(2, u"No se encontraron errores de gramática, estilo ni tipografía."_qs));
}

// clang-format off
void tst_GrammarPage::inputProblems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    const QString noAddress = QStringLiteral("Falta la URL del servidor LanguageTool en la página Configurar, o no es una dirección http o https");
    // A text of blanks and line breaks counts as no text.
    QTest::newRow("empty box") << QString() << "stand-in" << "No hay texto que revisar";
    QTest::newRow("blanks only") << " \n\t\n" << "stand-in" << "No hay texto que revisar";
    // An empty address, another scheme or a missing host all give the same message.
    QTest::newRow("no address") << "Hola." << "" << noAddress;
    QTest::newRow("not http") << "Hola." << "ftp://127.0.0.1/v2" << noAddress;
    QTest::newRow("no host") << "Hola." << "http:///v2" << noAddress;
}
// clang-format on

void tst_GrammarPage::inputProblems()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(QString, message);
    useStandIn();
    if (address != QLatin1String("stand-in"))
        m_window->tsConfigurar->eURLLanguageTool->setText(address);
    m_window->tsStilus->mStilus->setPlainText(text);
    check();
    QCOMPARE(m_messages.texts(), QStringList { message });
    // The input is refused before anything goes out, so the server sees no request at all.
    QCOMPARE(m_server->server().requests().size(), 0);
}

// clang-format off
void tst_GrammarPage::failures_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("message");
    // Added to the 413 and 429 messages only.
    const QString advice = QStringLiteral("espere un minuto y vuelva a intentarlo, o indique un servidor LanguageTool propio en la página Configurar.");
    Reply silent;
    silent.mode = Reply::Mode::Silent;
    Reply garbage;
    garbage.headers = { { "Content-Type", "application/json" } };
    // The body stops in the middle of a key, so it cannot be parsed as JSON.
    garbage.body = "{\"matches\": [ {\"offset\": 3, \"len";
    QTest::newRow("413") << LanguageToolStandIn::status("HTTP/1.1 413 Payload Too Large")
                         << "error: 127.0.0.1 rechaza el texto por demasiado largo (HTTP 413): " + advice;
    QTest::newRow("429") << LanguageToolStandIn::status("HTTP/1.1 429 Too Many Requests")
                         << "error: 127.0.0.1 no admite más peticiones por ahora (HTTP 429): " + advice;
    // The "1 segundos" is the 1 s stall limit that failures sets.
    QTest::newRow("stall") << silent << "error: 127.0.0.1 no respondió en 1 segundos.";
    QTest::newRow("garbage") << garbage << "error: La respuesta de 127.0.0.1 no es la de un servidor LanguageTool: no es JSON.";
}
// clang-format on

void tst_GrammarPage::failures()
{
    QFETCH(Reply, reply);
    QFETCH(QString, message);
    useStandIn();
    RequestLimits limits;
    limits.stall = 1s;
    // The short limit makes the stall row end after 1 s.
    m_window->tsStilus->setGrammarRequestLimits(limits);
    m_server->setFindings({ finding(QStringLiteral("los casa"), QStringLiteral("AGREEMENT")) });
    const QString text = QStringLiteral("Son los casa.");
    m_window->tsStilus->mStilus->setPlainText(text);
    check();
    // A good check first, so there are marks for the failed one to keep.
    QCOMPARE(marked(*m_window), QStringList { "los casa@AGREEMENT" });

    // A check that fails says why, and leaves the text and the marks of the
    // last check as they were.
    m_server->replaceNextCheck(reply);
    check();
    QCOMPARE(m_messages.texts(), QStringList { message });
    QCOMPARE(m_window->tsStilus->mStilus->toPlainText(), text);
    QCOMPARE(marked(*m_window), QStringList { "los casa@AGREEMENT" });
}

void tst_GrammarPage::progressNamesTheServerAndCancels()
{
    useStandIn();
    Reply silent;
    silent.mode = Reply::Mode::Silent;
    // The silent reply keeps the check waiting, so the progress dialog stays up until it is
    // cancelled.
    m_server->replaceNextCheck(silent);
    m_window->tsStilus->mStilus->setPlainText(QStringLiteral("Son los casa."));
    QString shown;
    QTimer poll;
    // The timer fires while check() is still running, so the click must run an event loop. The
    // first tick that finds the dialog reads its label, stops the timer and clicks Cancelar, so
    // the cancel is clicked only once.
    connect(&poll, &QTimer::timeout, this, [&] {
        QDialog* dialog = m_window->jobProgress()->dialog();
        if (!dialog)
            return;
        poll.stop();
        shown = dialog->findChild<QLabel*>(QStringLiteral("lProgreso"))->text();
        dialog->findChild<QPushButton*>(QStringLiteral("btCancelar"))->click();
    });
    poll.start(50);
    check();
    // The label names the full base URL, not just the host.
    QCOMPARE(shown, QStringLiteral("Revisando la gramática con %1...").arg(m_server->baseUrl().toString()));
    // Cancelled: no box, nothing marked, the text as it was.
    QCOMPARE(m_messages.texts(), QStringList());
    QCOMPARE(marked(*m_window), QStringList());
    QCOMPARE(m_window->tsStilus->mStilus->toPlainText(), QStringLiteral("Son los casa."));
}

void tst_GrammarPage::closingCancelsTheCheck()
{
    // Closed while it waits for the server: the check is cancelled, not
    // waited out into an error box, and the window closes once it is over.
    useStandIn();
    RequestLimits limits;
    // With a 5 s stall limit, waiting the check out would end in an error message; an empty
    // message list shows it was cancelled instead.
    limits.stall = 5s;
    m_window->tsStilus->setGrammarRequestLimits(limits);
    Reply silent;
    silent.mode = Reply::Mode::Silent;
    m_server->replaceNextCheck(silent);
    m_window->tsStilus->mStilus->setPlainText(QStringLiteral("Son los casa."));
    // requestReceived fires for every request, the languages included; only the check path leads
    // to the close.
    connect(&m_server->server(), &LoopbackHttpServer::requestReceived, m_window, [this](int index) {
        if (m_server->server().requests().at(index).path == "/v2/check")
            QTimer::singleShot(0, m_window, [this] { m_window->close(); });
    });
    QVERIFY(m_window->isVisible());
    check();
    QCOMPARE(m_messages.texts(), QStringList());
    QVERIFY(!m_window->isVisible());
    QCOMPARE(marked(*m_window), QStringList());
}

void tst_GrammarPage::noFindingsAndIncompleteResults()
{
    useStandIn();
    m_window->tsStilus->mStilus->setPlainText(QStringLiteral("Todo bien."));
    check();
    QCOMPARE(m_messages.texts(), QStringList { u"No se encontraron errores de gramática, estilo ni tipografía."_qs });
    m_messages.clear();
    // When results are incomplete, the check warns in a message and still marks what was found.
    m_server->setIncompleteResults(true);
    m_server->setFindings({ finding(QStringLiteral("bien"), QStringLiteral("X")) });
    check();
    QCOMPARE(m_messages.texts(),
        QStringList { QStringLiteral(
            "El servidor 127.0.0.1 no terminó de revisar el texto a tiempo: puede haber errores sin marcar.") });
    QCOMPARE(marked(*m_window), QStringList { "bien@X" });
}

void tst_GrammarPage::markMenuOverSpellingMenu()
{
    // A word marked by both: the grammar entries come first, the spelling
    // suggestions after them, then the box's own entries.
    useStandIn();
    // "cancion" is also misspelled, so the same word carries both a grammar mark and a spelling
    // mark.
    m_server->setFindings({ finding(QStringLiteral("la cancion"), QStringLiteral("DET"), { "las canciones" }) });
    m_window->tsStilus->mStilus->setPlainText(QStringLiteral("Canto la cancion."));
    check();
    SpellCheck* spelling = m_window->findChild<SpellCheck*>();
    // Waits up to 60 s for the Spanish dictionary, since spelling marks need it.
    QTRY_VERIFY_WITH_TIMEOUT(spelling->dictionaries()->dictionary(QStringLiteral("es")), 60000);
    QPlainTextEdit* box = m_window->tsStilus->mStilus;
    QTextCursor inWord(box->document());
    // Two characters into "cancion", a point inside both the grammar mark and the misspelled word.
    inWord.setPosition(int(box->toPlainText().indexOf(QStringLiteral("cancion"))) + 2);
    // The click goes to the window's handle at the cursor's centre, mapped from viewport to window
    // coordinates.
    QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {},
        box->viewport()->mapTo(m_window, box->cursorRect(inWord).center()));
    QMenu* menu = nullptr;
    // The context menu opens as the active popup; the loop waits for it and assigns it in the same
    // test.
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    const QStringList texts = actionTexts(menu);
    // The first four entries are the finding's message, its replacement, the entry to ignore the
    // rule, and a separator.
    QCOMPARE(texts.mid(0, 4), (QStringList { "Mensaje de DET", "las canciones", "Ignorar esta re&gla", "|" }));
    QVERIFY2(texts.contains(u"canción"_qs) && texts.contains(QStringLiteral("&Ignorar")), qPrintable(texts.join(u',')));
    // The spelling suggestion comes after the grammar block, so its index is above 3.
    QVERIFY(texts.indexOf(u"canción"_qs) > 3);
    menu->close();
}

// QTEST_MAIN creates a QApplication, which the window's widgets need.
QTEST_MAIN(tst_GrammarPage)
#include "tst_grammarpage.moc"
