/*
 * Tests how the program turns a typed address into an action, and how its buttons and links use
 * that. classifyShellTarget is checked first against fakeMachine, which knows two paths and two
 * programs, and then against the real file system. openWithDesktop is run for real to show that a
 * command line starts without a shell. In the other cases init swaps the launcher for a recorder
 * that logs each address and returns m_shellSucceeds, and cleanup removes it. That lets clicks and
 * key presses on the main window be compared with the addresses opened and the texts
 * MessageRecorder caught.
 */
#include "CheckerPage.h"
#include "ClickLabel.h"
#include "DesktopShell.h"
#include "Dialogs.h"
#include "DictionaryPage.h"
#include "MessageRecorder.h"
#include "PFocusHelper.h"
#include "StartPage.h"
#include "func_for_html.h"
#include "vexa_main.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using vexa::ShellRoute;

class tst_Shell : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void classify_data();
    void classify();
    void commandLineRunsWithoutShell();
    void shellSyntaxRunsNothing();
    void existingPathGoesToDesktop();
    void openWithShellMessage();

    void handlers_data();
    void handlers();
    void linksFromTheKeyboard_data();
    void linksFromTheKeyboard();

private:
    // Every address the recorder was asked to open, in order. It is compared whole with the
    // expected list, so an extra or repeated open fails a case.
    QStringList m_opened;
    // Catches the messages the code under test shows the user. Each case expects exactly the
    // listed texts and no others.
    MessageRecorder m_messages;
    // What the recorder reports back to its caller. Setting it to false drives the error messages.
    bool m_shellSucceeds = true;
};

void tst_Shell::init()
{
    m_opened.clear();
    m_messages.clear();
    m_shellSucceeds = true;
    // The recorder is installed before every test function and every data row, so each case sees
    // only its own opens. The lambda captures this, so cleanup replaces it after each one. Tests
    // that need the real launcher clear it themselves first.
    vexa::setShellRecorder([this](const QString& address) {
        m_opened << address;
        return m_shellSucceeds;
    });
}

// An empty function removes the recorder, so nothing outside a test function calls back into this
// object.
void tst_Shell::cleanup() { vexa::setShellRecorder({}); }

// A machine with one document, one folder and two programs.
static vexa::ShellLookup fakeMachine()
{
    vexa::ShellLookup lookup;
    // Only these two exact strings exist. Any other path, even one that differs by a trailing
    // slash, counts as absent.
    lookup.isExistingPath = [](const QString& path) {
        return path == QLatin1String("/home/ana/notas.txt") || path == QLatin1String("/home/ana/mis documentos");
    };
    // gedit resolves to a full path, and an absolute path is accepted as it is. An empty string
    // means no such program, which classifyShellTarget treats as nothing to run.
    lookup.findProgram = [](const QString& word) {
        if (word == QLatin1String("gedit"))
            return QStringLiteral("/usr/bin/gedit");
        if (word == QLatin1String("/opt/tool/run"))
            return word;
        return QString();
    };
    return lookup;
}

// clang-format off
void tst_Shell::classify_data()
{
    // Each row gives an address and the whole target expected: the route, the url as text (empty
    // when there is none), the program and the argument list.
    QTest::addColumn<QString>("address");
    QTest::addColumn<ShellRoute>("route");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    const QStringList none;
    // Empty and blank-only input routes nowhere and fills no other field.
    QTest::newRow("empty") << "" << ShellRoute::None << "" << "" << none;
    QTest::newRow("blanks") << "   " << ShellRoute::None << "" << "" << none;
    QTest::newRow("web") << "http://www.example.org/?s=vexa" << ShellRoute::Desktop << "http://www.example.org/?s=vexa"
                         << "" << none;
    // The scheme comes back in small letters in the url.
    QTest::newRow("scheme in capitals") << "HTTPS://example.org/a" << ShellRoute::Desktop << "https://example.org/a"
                                        << "" << none;
    QTest::newRow("mail") << "mailto:vexa@example.org" << ShellRoute::Desktop << "mailto:vexa@example.org" << ""
                          << none;
    QTest::newRow("file url") << "file:///tmp" << ShellRoute::Desktop << "file:///tmp" << "" << none;
    QTest::newRow("ftp") << "ftp://ftp.example.org/pub" << ShellRoute::Desktop << "ftp://ftp.example.org/pub" << ""
                         << none;
    // An existing local path becomes a file url, and the blank in the folder name stays a blank in
    // toString.
    QTest::newRow("local file") << "/home/ana/notas.txt" << ShellRoute::Desktop << "file:///home/ana/notas.txt" << ""
                                << none;
    QTest::newRow("folder with blank") << "/home/ana/mis documentos" << ShellRoute::Desktop
                                       << "file:///home/ana/mis documentos" << "" << none;
    // A host name without a scheme is not guessed to be a web address. The fake lookup knows
    // neither it nor no-such-file, so both rows route nowhere.
    QTest::newRow("bare host not guessed") << "www.example.org" << ShellRoute::None << "" << "" << none;
    QTest::newRow("unknown word") << "no-such-file" << ShellRoute::None << "" << "" << none;
    // Only the schemes in the rows above reach the desktop; any other scheme routes nowhere.
    QTest::newRow("other scheme") << "javascript:alert(1)" << ShellRoute::None << "" << "" << none;
    QTest::newRow("program") << "gedit" << ShellRoute::Program << "" << "/usr/bin/gedit" << none;
    // The first word is the program. Double quotes join words into one argument and are removed,
    // and the remaining words follow in order.
    QTest::newRow("program with quoted argument")
        << "gedit \"/home/ana/mi nota.txt\" -s" << ShellRoute::Program << "" << "/usr/bin/gedit"
        << QStringList { "/home/ana/mi nota.txt", "-s" };
    // An absolute path that findProgram accepts is itself the program, and the rest are its
    // arguments.
    QTest::newRow("program by path") << "/opt/tool/run --x" << ShellRoute::Program << "" << "/opt/tool/run"
                                     << QStringList { "--x" };
    // A separator first, or glued to the name as "gedit;", leaves a first word that findProgram
    // does not know, so nothing is run.
    QTest::newRow("separator first") << "; touch /tmp/x" << ShellRoute::None << "" << "" << none;
    QTest::newRow("separator glued to program") << "gedit; touch /tmp/x" << ShellRoute::None << "" << "" << none;
    // $( ) and backquotes are split on blanks like any other text and passed on as literal
    // arguments.
    QTest::newRow("substitution stays text") << "gedit $(touch /tmp/x) `id`" << ShellRoute::Program << ""
                                             << "/usr/bin/gedit" << QStringList { "$(touch", "/tmp/x)", "`id`" };
}
// clang-format on

void tst_Shell::classify()
{
    QFETCH(QString, address);
    QFETCH(ShellRoute, route);
    QFETCH(QString, url);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    const vexa::ShellTarget target = vexa::classifyShellTarget(address, fakeMachine());
    QCOMPARE(target.route, route);
    // A default QUrl gives an empty string, which is what rows without a url expect.
    QCOMPARE(target.url.toString(), url);
    QCOMPARE(target.program, program);
    QCOMPARE(target.arguments, arguments);
}

// The real thing, without the recorder: a program found on PATH gets its
// arguments one by one, and shell syntax in them stays plain text.
void tst_Shell::commandLineRunsWithoutShell()
{
    // The recorder from init is removed, so touch really starts.
    vexa::setShellRecorder({});
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Three arguments are expected: a quoted name with a blank, a name holding $(id), and a quoted
    // name holding a semicolon. A shell would split the first, expand the second and end the
    // command at the third.
    const QString command = QStringLiteral("touch \"%1/con espacio\" %1/$(id) \"%1/a;b\"").arg(dir.path());
    QVERIFY(vexa::openWithDesktop(command));

    const QStringList expected { "$(id)", "a;b", "con espacio" };
    // QTRY_ is used because touch runs on its own. entryList sorted by name must give exactly the
    // three literal names.
    QTRY_COMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
}

void tst_Shell::shellSyntaxRunsNothing()
{
    vexa::setShellRecorder({});
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("x"));
    // A leading or glued separator makes openWithDesktop refuse the line and return false.
    QVERIFY(!vexa::openWithDesktop(QStringLiteral("; touch ") + marker));
    QVERIFY(!vexa::openWithDesktop(QStringLiteral("true; touch ") + marker));

    // OpenWithShell reports the refusal with a single message that quotes the address.
    OpenWithShell(QStringLiteral("; touch ") + marker);
    QCOMPARE(m_messages.texts().size(), 1);
    QVERIFY(m_messages.texts().first().startsWith(QStringLiteral("Error al ejecutar: \"; touch ")));

    QTest::qWait(300); // a started process would have made the file by now
    QVERIFY(!QFile::exists(marker));
}

void tst_Shell::existingPathGoesToDesktop()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The blank in the name checks that a real path is matched as a whole, not cut into words.
    const QString path = dir.filePath(QStringLiteral("nota con espacio.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // systemShellLookup asks the real file system, unlike fakeMachine.
    const vexa::ShellTarget target = vexa::classifyShellTarget(path, vexa::systemShellLookup());
    QCOMPARE(target.route, ShellRoute::Desktop);
    QCOMPARE(target.url, QUrl::fromLocalFile(path));
    // A plain file is opened, never run, even when it is executable.
    QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
    QCOMPARE(vexa::classifyShellTarget(path, vexa::systemShellLookup()).route, ShellRoute::Desktop);
}

void tst_Shell::openWithShellMessage()
{
    m_shellSucceeds = false;
    // Even when the launch fails, the address is passed on unchanged, and only then is the error
    // text shown.
    OpenWithShell(QStringLiteral("no-such-file"));
    QCOMPARE(m_opened, QStringList { "no-such-file" });
    QCOMPARE(m_messages.texts(),
        QStringList { "Error al ejecutar: \"no-such-file\"\n"
                      "Asegurate de que existe el archivo, directorio, dirección o el comando es correcto" });

    m_messages.clear();
    m_shellSucceeds = true;
    // A successful open shows no message.
    OpenWithShell(QStringLiteral("http://www.example.org/"));
    QVERIFY(m_messages.isEmpty());
}

// clang-format off
void tst_Shell::handlers_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("boxText"); // a null string keeps the box as it starts
    QTest::addColumn<bool>("shellSucceeds");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("messages");

    const QString home = QStringLiteral(VEXA_MAKER_HOME);
    const QString product = QStringLiteral(VEXA_MAKER_PRODUCT);
    const QString mail = QStringLiteral("mailto:" VEXA_MAKER_EMAIL);
    const QString failed = QStringLiteral("Error al ejecutar: \"%1\"\nAsegurate de que existe el archivo, directorio, "
                                          "dirección o el comando es correcto");
    const QString rae = QStringLiteral("http://buscon.rae.es/draeI/SrvltGUIBusUsual?origen=RAE&LEMA=");
    const QString stilus = QStringLiteral("http://stilus.daedalus.es/stilus-es.php");
    const QStringList none;

    // An empty box opens nothing and shows a single notice, for each of the three boxes.
    QTest::newRow("translation box empty") << "btIrURLGT" << "eURLGTranslate" << "" << true << none
                                           << QStringList { "Nada que mostrar!!" };
    QTest::newRow("checker box empty") << "btIrStilus" << "eURLStilus" << "" << true << none
                                       << QStringList { "Nada que mostrar!!" };
    QTest::newRow("dictionary box empty")
        << "btIrRae" << "eURLRAE" << "" << true << none << QStringList { "Nada que mostrar!!" };
    // Only a truly empty box counts as empty: blanks are passed on as they are.
    QTest::newRow("blanks unchanged") << "btIrURLGT" << "eURLGTranslate" << "   " << true << QStringList { "   " }
                                      << none;
    QTest::newRow("shell fails") << "btIrStilus" << "eURLStilus" << "no-such-file" << false
                                 << QStringList { "no-such-file" } << QStringList { failed.arg("no-such-file") };
    // With the dictionary box as it starts, the button opens the search url with nothing after its
    // last parameter.
    QTest::newRow("dictionary without word") << "btIrRae" << "eURLRAE" << QString() << true << QStringList { rae }
                                             << none;
    // btStilusRAE opens the checker's fixed page, not the box's text.
    QTest::newRow("file button opens checker page") << "btStilusRAE" << "eURLStilus" << QString() << true
                                                     << QStringList { stilus } << none;
    QTest::newRow("command line as it is") << "btIrURLGT" << "eURLGTranslate" << " gedit  a.txt " << true
                                           << QStringList { " gedit  a.txt " } << none;
    // Rows without a box click labels on the start page. Failures say "mostrar" for web pages and
    // "enviar email" for the mail link.
    QTest::newRow("product page") << "iLogo" << "" << QString() << true << QStringList { product } << none;
    QTest::newRow("product page fails") << "iLogo" << "" << QString() << false << QStringList { product }
                                        << QStringList { "Error al mostrar: \"" + product + "\"" };
    QTest::newRow("home page by image") << "imLogoTavolin" << "" << QString() << false << QStringList { home }
                                        << QStringList { "Error al mostrar: \"" + home + "\"" };
    QTest::newRow("home page by label") << "Label34" << "" << QString() << false << QStringList { home }
                                        << QStringList { "Error al mostrar: \"" + home + "\"" };
    QTest::newRow("mail") << "lEmail" << "" << QString() << true << QStringList { mail } << none;
    QTest::newRow("mail fails") << "lEmail" << "" << QString() << false << QStringList { mail }
                                << QStringList { "Error al enviar email a: \"" + mail + "\"" };
}
// clang-format on

void tst_Shell::handlers()
{
    QFETCH(QString, control);
    QFETCH(QString, box);
    QFETCH(QString, boxText);
    QFETCH(bool, shellSucceeds);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, messages);

    // Each row gets a fresh main window. Exposure is awaited because a real mouse click needs the
    // label on screen.
    TfSYS_HID w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    m_shellSucceeds = shellSucceeds;
    // A null boxText leaves the box alone, while an empty one clears it.
    if (!boxText.isNull())
        w.findChild<QLineEdit*>(box)->setText(boxText);

    // Buttons are clicked without showing their page, so that the checker's
    // page is never loaded here; the start page's links take a real mouse click.
    if (auto* button = w.findChild<QPushButton*>(control)) {
        button->click();
    } else {
        auto* label = w.findChild<ClickLabel*>(control);
        QVERIFY(label);
        // A hidden label would not take the mouse click, so visibility is checked first.
        QVERIFY(label->isVisible());
        QTest::mouseClick(label, Qt::LeftButton);
    }
    QCOMPARE(m_opened, opened);
    QCOMPARE(m_messages.texts(), messages);
    // Both pages' web views are still null, so no click created either page.
    QVERIFY(!w.tsStilus->wbStilus && !w.tsRAE->wbRae);
}

// clang-format off
void tst_Shell::linksFromTheKeyboard_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("opened");
    // Return and Space on the web link, and Enter on the mail link, each act as a click.
    QTest::newRow("web address, Enter") << "Label34" << int(Qt::Key_Return) << QStringLiteral(VEXA_MAKER_HOME);
    QTest::newRow("web address, Space") << "Label34" << int(Qt::Key_Space) << QStringLiteral(VEXA_MAKER_HOME);
    QTest::newRow("e-mail, Enter") << "lEmail" << int(Qt::Key_Enter) << QStringLiteral("mailto:" VEXA_MAKER_EMAIL);
}
// clang-format on

void tst_Shell::linksFromTheKeyboard()
{
    QFETCH(QString, link);
    QFETCH(int, key);
    QFETCH(QString, opened);

    TfSYS_HID w;
    w.show();
    // The window must be active, not only exposed, because keyboard focus is checked next.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Tab walks from the page's tab to the first link and on to the second.
    w.pcTools->tabBar()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), w.tsInicio->Label34);
    // The mail link is one Tab past the web link.
    if (link == QLatin1String("lEmail")) {
        QTest::keyClick(w.tsInicio->Label34, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), w.tsInicio->lEmail);
    }
    // A focused link shows the focus frame as a button does.
    QTRY_COMPARE(w.PFocusHelper1->FocusControl(), QApplication::focusWidget());

    // Key(key) turns the int column back into a key. One address is expected and no message.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(m_opened, QStringList { opened });
    QVERIFY(m_messages.isEmpty());
}

QTEST_MAIN(tst_Shell)
#include "tst_shell.moc"
