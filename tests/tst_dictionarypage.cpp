/*
 * Runs the main window's dictionary page with the setting "Sólo en este equipo" and checks what
 * the page shows for words looked up on this machine, read as plain text from its QTextBrowser.
 * One window is created in initTestCase and shared by most tests; init clears the DICT server
 * address before each test, and cleanup fails a test that left any recorded message. The lookUp
 * helper clicks the page's button and waits for the worker's answer to replace the old one. Other
 * tests build their own window to check the settings group's widgets, defaults, tab order and
 * scrolling. Local QTcpServer instances answer DICT commands so that a server's answer and its
 * near-word links can be checked.
 */
#include "DictionaryAnswer.h"
#include "DictionaryPage.h"
#include "LocalDictionary.h"
#include "MessageRecorder.h"
#include "SettingsPage.h"
#include "vexa_main.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

// The dictionary page looking words up on this machine, with no network and
// without the browser engine (this test links nothing of it, and the setting
// "Sólo en este equipo" must not load it), and the settings that steer it.
namespace {

// Lists each distinct file mapped into this process, taking everything from the first '/' of a
// line in /proc/self/maps as its path. Lines without a path, such as the stack or anonymous
// mappings, are skipped. If the file cannot be opened the list is empty.
QStringList mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList libraries;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && !libraries.contains(QString::fromLocal8Bit(line.mid(slash))))
            libraries << QString::fromLocal8Bit(line.mid(slash));
    }
    return libraries;
}

QString shownText(const QTextBrowser* browser) { return browser->document()->toPlainText(); }

// Where a link's text is drawn in the browser's viewport.
QPoint linkPoint(QTextBrowser* browser, const QString& word)
{
    // The link is compared in its encoded form, because that is the text stored as the fragment's
    // anchor href.
    const QString href = QString::fromLatin1(vexa::wordLink(word).toEncoded());
    for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().anchorHref() == href) {
                QTextCursor c(browser->document());
                // One character past the fragment's start puts the cursor inside the link, so the
                // rectangle is in the link's text.
                c.setPosition(f.position() + 1);
                browser->ensureCursorVisible();
                browser->setTextCursor(c);
                browser->ensureCursorVisible();
                // cursorRect is in viewport coordinates, which is where the caller sends the mouse
                // click. If no fragment carries the link, (-1, -1) is returned, and callers check
                // for it.
                return browser->cursorRect(c).center();
            }
        }
    }
    return QPoint(-1, -1);
}

} // namespace

class tst_DictionaryPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void settingsGroup();
    void settingsScrollInASmallWindow();
    void answersWithoutTheBrowserEngine();
    void firstLookUpSaysItIsOpening();
    void answerLookUps_data();
    void answerLookUps();
    void linksLookTheirWordUp();
    void serverAnswerJoins();
    void serverMatchesLookTheirWordUp();

private:
    void lookUp(const QString& word);

    // Created once in initTestCase and reused by every test that does not build its own window, so
    // settings and page state carry over from one test to the next.
    std::unique_ptr<TfSYS_HID> m_window;
    // Collects messages during a test; cleanup fails any test that leaves one.
    MessageRecorder m_messages;
};

void tst_DictionaryPage::initTestCase()
{
    m_window = std::make_unique<TfSYS_HID>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // As a person would: the setting first, then the page.
    m_window->pcTools->setCurrentWidget(m_window->tsConfigurar);
    // LocalOnly is chosen before the dictionary page is shown, so the page never starts with a
    // setting that might load the browser engine.
    m_window->tsConfigurar->cbDiccionario->setCurrentIndex(int(DictionarySetting::LocalOnly));
    m_window->pcTools->setCurrentWidget(m_window->tsRAE);
}

void tst_DictionaryPage::init()
{
    m_messages.clear();
    // Clears any DICT server address a server test set, so the other tests answer from this
    // machine alone.
    m_window->tsConfigurar->eURLDict->clear();
}

void tst_DictionaryPage::cleanup() { QCOMPARE(m_messages.texts(), QStringList()); }

void tst_DictionaryPage::lookUp(const QString& word)
{
    m_window->pcTools->setCurrentWidget(m_window->tsRAE);
    m_window->tsRAE->eRae->setText(word);
    // An answer to the same word before would look like the new one.
    m_window->tsRAE->tbDiccionario->clear();
    m_window->tsRAE->btRae->click();
    // The answer comes from the dictionaries' worker: it opens with the word.
    const QString heading = word.simplified() + u'\n';
    // A blank word passes at once because there is nothing to wait for. Otherwise the answer must
    // start with the simplified word on its own line and no longer say the dictionaries are
    // opening; the wait is up to 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(word.simplified().isEmpty()
            || (shownText(m_window->tsRAE->tbDiccionario).startsWith(heading)
                && !shownText(m_window->tsRAE->tbDiccionario).contains(QStringLiteral("Abriendo los diccionarios"))),
        30000);
}

void tst_DictionaryPage::settingsGroup()
{
    // A fresh window, so the checks see the defaults and not the LocalOnly setting of the shared
    // window.
    TfSYS_HID w;
    QCOMPARE(w.tsConfigurar->GroupBox5->title(), QStringLiteral("Diccionario"));
    QCOMPARE(w.tsConfigurar->cbDiccionario->count(), 3);
    QCOMPARE(
        w.tsConfigurar->cbDiccionario->itemText(0), QStringLiteral("Automático: en este equipo y en la web de la RAE"));
    QCOMPARE(w.tsConfigurar->cbDiccionario->itemText(1), QStringLiteral("Sólo en este equipo"));
    QCOMPARE(w.tsConfigurar->cbDiccionario->itemText(2), QStringLiteral("Sólo la web de la RAE"));
    QCOMPARE(w.tsConfigurar->cbDiccionario->currentIndex(), int(DictionarySetting::Automatic));
    QCOMPARE(w.tsConfigurar->lURLDict->text(), QStringLiteral("Servidor de diccionarios (DICT)"));
    QCOMPARE(w.tsConfigurar->eURLDict->text(), QString());
    QCOMPARE(w.tsRAE->btRae->text(), QStringLiteral("Consultar en Rae"));

    // The server adds to this machine's answer: nothing to add to without it.
    QVERIFY(w.tsConfigurar->eURLDict->isEnabled());
    w.tsConfigurar->cbDiccionario->setCurrentIndex(int(DictionarySetting::RaeOnly));
    QVERIFY(!w.tsConfigurar->eURLDict->isEnabled());
    QCOMPARE(w.tsRAE->btRae->text(), QStringLiteral("Consultar en Rae"));
    // Under LocalOnly the button loses "en Rae" from its text, while RaeOnly leaves the default
    // text.
    w.tsConfigurar->cbDiccionario->setCurrentIndex(int(DictionarySetting::LocalOnly));
    QVERIFY(w.tsConfigurar->eURLDict->isEnabled());
    QCOMPARE(w.tsRAE->btRae->text(), QStringLiteral("Consultar"));

    // Below the groups that were there, as wide, and Tab goes on into it.
    QCOMPARE(w.tsConfigurar->GroupBox5->parentWidget(), w.tsConfigurar->GroupBox4->parentWidget());
    QCOMPARE(w.tsConfigurar->GroupBox5->x(), w.tsConfigurar->GroupBox4->x());
    QCOMPARE(w.tsConfigurar->GroupBox5->width(), w.tsConfigurar->GroupBox4->width());
    QVERIFY(w.tsConfigurar->GroupBox5->y() > w.tsConfigurar->GroupBox4->geometry().bottom());
    for (QWidget* c : std::initializer_list<QWidget*> { w.tsConfigurar->lDiccionario, w.tsConfigurar->cbDiccionario,
             w.tsConfigurar->lURLDict, w.tsConfigurar->eURLDict })
        QVERIFY2(w.tsConfigurar->GroupBox5->contentsRect().contains(c->geometry()), qPrintable(c->objectName()));
    // Follows the focus chain and skips widgets that take no tab focus; it stops if it comes back
    // to from.
    auto nextByTab = [](QWidget* from) {
        QWidget* next = from->nextInFocusChain();
        while (next != from && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        return next;
    };
    QCOMPARE(nextByTab(w.tsConfigurar->eURLApertium), static_cast<QWidget*>(w.tsConfigurar->cbDiccionario));
    QCOMPARE(nextByTab(w.tsConfigurar->cbDiccionario), static_cast<QWidget*>(w.tsConfigurar->eURLDict));
}

void tst_DictionaryPage::settingsScrollInASmallWindow()
{
    TfSYS_HID w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.pcTools->setCurrentWidget(w.tsConfigurar);
    // The groups need more than the page's designed height; the window may
    // still be as small as the other pages allow, and the page scrolls.
    QVERIFY(w.tsConfigurar->pnConfigurar->minimumHeight() > w.tsConfigurar->GroupBox5->geometry().bottom());
    // The window's minimum height is less than the page needs, so at minimum size only scrolling
    // can show the last group.
    QVERIFY(w.minimumSize().height() < w.tsConfigurar->pnConfigurar->minimumHeight());
    w.resize(w.minimumSize());
    // QTRY waits for the layout to catch up with the resize before the scroll bar has a range.
    QTRY_VERIFY(w.tsConfigurar->sbConfigurar->verticalScrollBar()->maximum() > 0);
    w.tsConfigurar->sbConfigurar->verticalScrollBar()->setValue(
        w.tsConfigurar->sbConfigurar->verticalScrollBar()->maximum());
    const QRect shown = w.tsConfigurar->sbConfigurar->viewport()->rect();
    // The group's rectangle in the viewport's coordinates, compared with what the viewport shows
    // after scrolling to the end.
    const QRect group(w.tsConfigurar->GroupBox5->mapTo(w.tsConfigurar->sbConfigurar->viewport(), QPoint()),
        w.tsConfigurar->GroupBox5->size());
    QVERIFY2(shown.contains(group), "the last group can be scrolled into view");
    // At the designed size the groups keep their designed places.
    w.resize(778, 596);
    // Checked after growing back to the designed size; QTRY gives the layout time to move the
    // groups back.
    QTRY_COMPARE(w.tsConfigurar->GroupBox1->pos(), QPoint(4, 32));
    QCOMPARE(w.tsConfigurar->GroupBox3->pos(), QPoint(4, 264));
}

void tst_DictionaryPage::answersWithoutTheBrowserEngine()
{
    TfSYS_HID& w = *m_window;
    lookUp(QStringLiteral("corrieron"));
    const QString text = shownText(w.tsRAE->tbDiccionario);
    QVERIFY2(text.contains(QStringLiteral("Forma de correr.")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Sinónimos")));
    QVERIFY(text.contains(QStringLiteral("andar")));
    QVERIFY(text.contains(QStringLiteral("Inglés: ")));
    QVERIFY(text.contains(QStringLiteral("flow")));
    QVERIFY(w.tsRAE->tbDiccionario->isVisible());
    QVERIFY(!w.tsRAE->wbRaeHost->isVisible());
    // The dictionaries into Spanish, read backwards, join when indexed.
    QTRY_VERIFY_WITH_TIMEOUT(shownText(w.tsRAE->tbDiccionario).contains(QStringLiteral("courir")), 60000);
    QVERIFY(!shownText(w.tsRAE->tbDiccionario).contains(QStringLiteral("Preparando")));

    QVERIFY(!w.tsRAE->wbRae);
    // Any mapped library whose path matches the browser engine, the project's web library or the
    // GPU driver directory means the engine was loaded, and the failure lists them.
    const QStringList engine
        = mappedLibraries().filter(QRegularExpression(QStringLiteral("WebEngine|tavolin-vexa-web|/dri/")));
    QVERIFY2(engine.isEmpty(), qPrintable(engine.join(u' ')));
}

void tst_DictionaryPage::firstLookUpSaysItIsOpening()
{
    // A word asked for as soon as the page shows, before this machine's
    // dictionaries are open: the click returns at once, the page says what
    // it waits for, and the answer replaces that when it comes.
    TfSYS_HID w;
    w.tsConfigurar->cbDiccionario->setCurrentIndex(int(DictionarySetting::LocalOnly));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.pcTools->setCurrentWidget(w.tsRAE);
    // The dictionaries open only when a word is first asked for, so this must still be false after
    // the page is shown.
    QVERIFY(!w.tsRAE->dictionary().isOpen());
    w.tsRAE->eRae->setText(QStringLiteral("corrieron"));
    w.tsRAE->btRae->click();
    // Compared right after the click, before events run: the page shows the word and the waiting
    // notice at once.
    QCOMPARE(shownText(w.tsRAE->tbDiccionario), QStringLiteral("corrieron\nAbriendo los diccionarios de este equipo…"));
    QTRY_VERIFY_WITH_TIMEOUT(shownText(w.tsRAE->tbDiccionario).contains(QStringLiteral("Forma de correr.")), 30000);
    QVERIFY(!shownText(w.tsRAE->tbDiccionario).contains(QStringLiteral("Abriendo")));
    QVERIFY(w.tsRAE->dictionary().isOpen());

    // Once open, a new word's answer takes the old one's place with nothing
    // in between.
    w.tsRAE->eRae->setText(QStringLiteral("casa"));
    w.tsRAE->btRae->click();
    // Right after the second click the old answer is still there, because no waiting notice
    // replaces it when the dictionaries are already open.
    QVERIFY(shownText(w.tsRAE->tbDiccionario).startsWith(QStringLiteral("corrieron\n")));
    QTRY_VERIFY(shownText(w.tsRAE->tbDiccionario).startsWith(QStringLiteral("casa\n")));
    QVERIFY(shownText(w.tsRAE->tbDiccionario).contains(QStringLiteral("vivienda")));
}

// clang-format off
void tst_DictionaryPage::answerLookUps_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("shows");
    QTest::newRow("phrase") << "sin embargo" << QStringList { "no obstante", "Francés: ", "cependant" };
    QTest::newRow("nowhere") << "kasa" << QStringList { "Los diccionarios de este equipo no tienen «kasa».", "Palabras parecidas: ", "casa" };
    // A word with no Spanish entry is looked up in the other languages' dictionaries.
    QTest::newRow("another language's word") << "house" << QStringList { "Como palabra de otro idioma", "Inglés → español: ", "casa" };
    // Blanks alone are nothing to look up here.
    QTest::newRow("a blank") << " " << QStringList {};
}
// clang-format on

void tst_DictionaryPage::answerLookUps()
{
    QFETCH(QString, word);
    QFETCH(QStringList, shows);
    lookUp(word);
    const QString text = shownText(m_window->tsRAE->tbDiccionario);
    for (const QString& s : shows)
        QVERIFY2(text.contains(s), qPrintable(text));
    // With nothing to show, the page must be empty, not merely lacking some text.
    if (shows.isEmpty())
        QCOMPARE(text, QString());
}

void tst_DictionaryPage::linksLookTheirWordUp()
{
    TfSYS_HID& w = *m_window;
    lookUp(QStringLiteral("corrieron"));
    const QPoint at = linkPoint(w.tsRAE->tbDiccionario, QStringLiteral("correr"));
    QVERIFY(at.x() >= 0);
    // The click lands on the link's text, so the page itself must follow the link into the search
    // field.
    QTest::mouseClick(w.tsRAE->tbDiccionario->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(w.tsRAE->eRae->text(), QStringLiteral("correr"));
    QTRY_VERIFY(shownText(w.tsRAE->tbDiccionario).startsWith(QStringLiteral("correr\n")));
}

void tst_DictionaryPage::serverAnswerJoins()
{
    // A stand-in DICT server that defines every word the same way.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // Greets each connection with 220, answers CLIENT with 250, and answers any DEFINE with one
    // definition (150, 151, the text, a lone dot, then 250), whatever the word.
    connect(&server, &QTcpServer::newConnection, this, [&server] {
        QTcpSocket* s = server.nextPendingConnection();
        s->write("220 prueba\r\n");
        connect(s, &QTcpSocket::readyRead, s, [s] {
            while (s->canReadLine()) {
                const QByteArray line = s->readLine();
                if (line.startsWith("CLIENT"))
                    s->write("250 ok\r\n");
                else if (line.startsWith("DEFINE"))
                    s->write("150 1 definitions\r\n151 \"correr\" prueba \"Diccionario de prueba\"\r\n"
                             "correr: ir deprisa\r\n.\r\n250 ok\r\n");
            }
        });
    });
    TfSYS_HID& w = *m_window;
    w.tsConfigurar->eURLDict->setText(QStringLiteral("dict://127.0.0.1:%1").arg(server.serverPort()));
    lookUp(QStringLiteral("correr"));
    // This machine's answer does not wait for the server.
    QVERIFY(shownText(w.tsRAE->tbDiccionario).contains(QStringLiteral("andar")));
    QTRY_VERIFY(shownText(w.tsRAE->tbDiccionario).contains(QStringLiteral("correr: ir deprisa")));
    QVERIFY(shownText(w.tsRAE->tbDiccionario).contains(QStringLiteral("Diccionario de prueba")));
    // The "Consultando" notice must be gone once the server's answer is in.
    QVERIFY(!shownText(w.tsRAE->tbDiccionario).contains(QStringLiteral("Consultando")));

    // An http address is refused with a message, while this machine's answer is still shown.
    w.tsConfigurar->eURLDict->setText(QStringLiteral("http://127.0.0.1"));
    lookUp(QStringLiteral("correr"));
    QVERIFY(shownText(w.tsRAE->tbDiccionario).contains(QStringLiteral("andar")));
    QVERIFY(shownText(w.tsRAE->tbDiccionario)
                .contains(QStringLiteral("La dirección del servidor de diccionarios «http://127.0.0.1» no es de la "
                                         "forma dict://servidor[:puerto]")));
}

void tst_DictionaryPage::serverMatchesLookTheirWordUp()
{
    // A stand-in DICT server that has no definitions, only near words such
    // as a server's databases hold.
    const QStringList matches { QStringLiteral("//casa"), QStringLiteral("y/o"), QStringLiteral("50 %") };
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    connect(&server, &QTcpServer::newConnection, this, [&server, &matches] {
        QTcpSocket* s = server.nextPendingConnection();
        s->write("220 prueba\r\n");
        connect(s, &QTcpSocket::readyRead, s, [s, &matches] {
            while (s->canReadLine()) {
                const QByteArray line = s->readLine();
                if (line.startsWith("CLIENT")) {
                    s->write("250 ok\r\n");
                } else if (line.startsWith("DEFINE")) {
                    // 552 says there is no definition, which leads the page to ask for near words
                    // with MATCH; the reply is 152, one database-and-word line per match, a lone
                    // dot, then 250.
                    s->write("552 no match\r\n");
                } else if (line.startsWith("MATCH")) {
                    s->write("152 3 matches found\r\n");
                    for (const QString& m : matches)
                        s->write("prueba \"" + m.toUtf8() + "\"\r\n");
                    s->write(".\r\n250 ok\r\n");
                }
            }
        });
    });
    TfSYS_HID& w = *m_window;
    w.tsConfigurar->eURLDict->setText(QStringLiteral("dict://127.0.0.1:%1").arg(server.serverPort()));
    for (const QString& word : matches) {
        // Each pass looks "kasa" up again, because clicking the last link replaced the page with
        // that word's answer.
        lookUp(QStringLiteral("kasa"));
        QTRY_VERIFY(shownText(w.tsRAE->tbDiccionario).contains(QStringLiteral("Ningún diccionario del servidor")));
        QVERIFY(!vexa::wordLink(word).toEncoded().isEmpty());
        const QPoint at = linkPoint(w.tsRAE->tbDiccionario, word);
        QVERIFY2(at.x() >= 0, qPrintable(word));
        QTest::mouseClick(w.tsRAE->tbDiccionario->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(w.tsRAE->eRae->text(), word);
    }
}

QTEST_MAIN(tst_DictionaryPage)
#include "tst_dictionarypage.moc"
