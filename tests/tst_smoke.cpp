/*
 * Runs the built program as a separate process on the X server named by DISPLAY and checks it from
 * outside. xwininfo and xdotool find and drive its window, and /proc shows which children it
 * started and whether they outlive it. The helpers return empty results on a timeout or an
 * unreadable entry, so callers fail on an empty value instead of hanging.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>

namespace {

// Returns xdotool's trimmed standard output. The result is empty if it printed nothing or did not
// finish within a minute.
QString xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The processes whose parent is `pid`, as "pid name".
QStringList childrenOf(qint64 pid)
{
    QStringList found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The command name sits in parentheses and may itself hold blanks or parentheses, so it is
        // cut between the first '(' and the last ')'.
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // After ") " come the state and then the parent pid, so field 1 of the rest is compared.
        // For "42 (x) S 17 ...", the rest is "S 17 ..." and the parent is 17.
        if (line.mid(close + 2).split(' ').value(1).toLongLong() == pid)
            found.append(entry + u' ' + QString::fromUtf8(line.mid(open + 1, close - open - 1)));
    }
    return found;
}

bool alive(const QString& child)
{
    // The child counts as alive only while that pid still exists with the same name, so a reused
    // pid does not count as the old child.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(child.section(u' ', 0, 0)));
    return stat.open(QIODevice::ReadOnly) && stat.readAll().contains("(" + child.section(u' ', 1).toUtf8() + ")");
}

} // namespace

// The real program on a real X server: it starts without arguments, shows its
// window and keeps running until it is told to stop.
class tst_Smoke : public QObject {
    Q_OBJECT
private slots:
    void startsAndShowsItsWindow();
    void typingLeavesNothingRunning_data();
    void typingLeavesNothingRunning();
};

void tst_Smoke::startsAndShowsItsWindow()
{
    // QFAIL rather than a skip, so a run without a display cannot pass.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QFAIL("no X server: run the tests through scripts/vexa.sh test, which starts Xvfb");
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    QVERIFY2(!xwininfo.isEmpty(), "xwininfo (x11-utils) is missing");

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(VEXA_PROGRAM), {});
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

    const QByteArray title = QByteArrayLiteral("\"Tavolin Vexa: Herramientas para idiomas\"");
    bool seen = false;
    // Polls the window tree up to 300 times, waiting 100 ms between tries, and stops early if the
    // program exits.
    for (int i = 0; i < 300 && !seen && program.state() == QProcess::Running; ++i) {
        QProcess tree;
        tree.start(xwininfo, { QStringLiteral("-root"), QStringLiteral("-tree") });
        tree.waitForFinished(5000);
        seen = tree.readAllStandardOutput().contains(title);
        if (!seen)
            QTest::qWait(100);
    }
    QVERIFY2(seen, "the main window never appeared");
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
}

void tst_Smoke::typingLeavesNothingRunning_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("window closed") << false;
    QTest::newRow("program killed") << true;
}

// Apertium's programs that translation as you type keeps running end with
// the program, however it ends.
void tst_Smoke::typingLeavesNothingRunning()
{
    QFETCH(bool, killed);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QFAIL("no X server: run the tests through scripts/vexa.sh test, which starts Xvfb");
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(VEXA_PROGRAM), {});
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    const QString window
        = xdotool({ "search", "--sync", "--name", "Tavolin Vexa: Herramientas para idiomas" }).section(u'\n', 0, 0);
    QVERIFY2(!window.isEmpty(), "the main window never appeared");
    xdotool({ "windowfocus", "--sync", window });

    // The translation page, "Traducir al escribir" on, then into the upper box.
    xdotool({ "key", "--delay", "100", "alt+t", "alt+u", "Tab" });
    xdotool({ "type", "--delay", "20", "Hola" });
    QStringList children;
    // Up to 600 polls of 100 ms, about a minute, for a child named lt-proc.
    for (int i = 0; i < 600 && children.filter(QStringLiteral(" lt-proc")).isEmpty(); ++i) {
        QTest::qWait(100);
        children = childrenOf(program.processId());
    }
    QVERIFY2(!children.filter(QStringLiteral(" lt-proc")).isEmpty(), qPrintable(children.join(u',')));

    if (killed) {
        program.kill();
    } else {
        xdotool({ "key", "ctrl+q" });
    }
    QVERIFY(program.waitForFinished(30000));
    // children is the list taken before the program ended. Each entry is checked again by pid and
    // name until none is left.
    const auto running = [&] { return std::count_if(children.cbegin(), children.cend(), alive); };
    QTRY_COMPARE_WITH_TIMEOUT(running(), qsizetype(0), 30000);
}

QTEST_GUILESS_MAIN(tst_Smoke)
#include "tst_smoke.moc"
