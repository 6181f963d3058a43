/*
 * Checks vexa::browserEngineRefusesToStart, which decides from being root, the environment switch
 * and the Chromium flags whether starting the browser engine must be refused.
 */
#include "BrowserSandbox.h"

#include <QTest>

// When the program must not start the browser engine: as root with the
// engine's sandbox on, the engine ends the whole program.
class tst_BrowserSandbox : public QObject {
    Q_OBJECT
private slots:
    void refusal_data();
    void refusal();
};

// clang-format off
void tst_BrowserSandbox::refusal_data()
{
    QTest::addColumn<bool>("root");
    QTest::addColumn<bool>("disabledByEnvironment");
    QTest::addColumn<QString>("chromiumFlags");
    QTest::addColumn<bool>("refuses");

    QTest::newRow("a normal user") << false << false << "" << false;
    QTest::newRow("a normal user, sandbox off") << false << true << "--no-sandbox" << false;
    // Only root with the sandbox on is refused; the environment switch or a --no-sandbox switch
    // lets the engine start.
    QTest::newRow("root") << true << false << "" << true;
    QTest::newRow("root, QTWEBENGINE_DISABLE_SANDBOX") << true << true << "" << false;
    QTest::newRow("root, --no-sandbox among the flags") << true << false << "--disable-gpu --no-sandbox" << false;
    // --no-sandbox counts with quotes, with a value or with one dash, but not as the start of a
    // longer switch or inside another switch's value.
    QTest::newRow("root, quoted flag") << true << false << "\"--no-sandbox\"" << false;
    QTest::newRow("root, flag with a value") << true << false << "--no-sandbox=1" << false;
    QTest::newRow("root, flag with one dash") << true << false << "-no-sandbox" << false;
    QTest::newRow("root, another switch of that beginning") << true << false << "--no-sandboxing" << true;
    QTest::newRow("root, other flags only") << true << false << "--proxy-server=http://127.0.0.1:9" << true;
    QTest::newRow("root, --no-sandbox inside another switch's value")
        << true << false << "--js-flags=--no-sandbox" << true;
}
// clang-format on

void tst_BrowserSandbox::refusal()
{
    QFETCH(bool, root);
    QFETCH(bool, disabledByEnvironment);
    QFETCH(QString, chromiumFlags);
    QFETCH(bool, refuses);
    // Each row gives the three inputs and whether a refusal is expected.
    QCOMPARE(vexa::browserEngineRefusesToStart(root, disabledByEnvironment, chromiumFlags), refuses);
}

QTEST_GUILESS_MAIN(tst_BrowserSandbox)
#include "tst_browsersandbox.moc"
