#include "ChildProcesses.h"
#include "Exception.h"
#include "ProcessChain.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

// Answers each request, up to its NUL, in capitals and with a NUL, as
// Apertium's programs do with -z; ends when its input does.
const ProcessStage kAnswering = { "/usr/bin/python3", "-c",
    "import sys\n"
    "buf = b''\n"
    "while True:\n"
    "    chunk = sys.stdin.buffer.read1(65536)\n"
    "    if not chunk:\n"
    "        break\n"
    "    buf += chunk\n"
    "    while b'\\0' in buf:\n"
    "        request, _, buf = buf.partition(b'\\0')\n"
    "        sys.stdout.buffer.write(request.upper() + b'\\0')\n"
    "        sys.stdout.buffer.flush()\n" };

ProcessStage python(const char* code) { return { "/usr/bin/python3", "-c", QString::fromLatin1(code) }; }

// How the chain ended: its failure, or nothing when it finished.
struct Ending {
    std::optional<Exception> failure;
    bool finished = false;
};

Ending waitForEnd(ProcessChain& chain)
{
    Ending ending;
    QObject::connect(&chain, &ProcessChain::failed, &chain, [&](const Exception& e) { ending.failure = e; });
    QObject::connect(&chain, &ProcessChain::finished, &chain, [&] { ending.finished = true; });
    if (!QTest::qWaitFor([&] { return ending.failure || ending.finished; }, 60000))
        qWarning("the chain did not end");
    return ending;
}

} // namespace

// The pipeline of programs that the cold chain and the warm pipelines run
// on: a program fed one request and read up to its NUL, programs that end
// before their input does, programs that are not there.
class tst_ProcessChain final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestThenInputClosed();
    void endingWhileInputIsOpen_data();
    void endingWhileInputIsOpen();
    void missingProgram_data();
    void missingProgram();
};

void tst_ProcessChain::requestThenInputClosed()
{
    // As a program started in advance for one request: fed the request and
    // a NUL, its answer read up to the NUL, then its input closed, so that it
    // ends on its own and is reaped.
    ProcessChain chain({ kAnswering, { "cat" } }, QStringLiteral("Apertium"));
    chain.start();
    QVERIFY(chain.isRunning());
    QTRY_COMPARE(chain.processIds().size(), 2);
    chain.write(QByteArray("hola, ñandú") + '\0');
    QTRY_VERIFY(chain.output().endsWith('\0'));
    QCOMPARE(chain.takeOutput(), QByteArray("HOLA, ñANDú") + '\0');
    QVERIFY(chain.isRunning());
    chain.closeInput();
    const Ending ending = waitForEnd(chain);
    QVERIFY(!ending.failure);
    QVERIFY(ending.finished);
    QCOMPARE(chain.output(), QByteArray());
    QCOMPARE(childProcesses(), QStringList());
}

void tst_ProcessChain::endingWhileInputIsOpen_data()
{
    QTest::addColumn<ProcessStage>("stage");
    QTest::addColumn<QString>("message");

    QTest::newRow("quietly") << python("pass") << QStringLiteral("python3 terminó sin responder");
    QTest::newRow("with a reason") << python("import sys\nsys.stderr.write('roto\\n')\nsys.exit(3)")
                                   << QString::fromUtf8("python3 falló: roto");
    QTest::newRow("by a signal") << python("import os, signal\nos.kill(os.getpid(), signal.SIGSEGV)")
                                 << QString::fromUtf8("python3 terminó por la señal 11 (SIGSEGV)");
}

void tst_ProcessChain::endingWhileInputIsOpen()
{
    QFETCH(ProcessStage, stage);
    QFETCH(QString, message);

    // A program that is to wait for requests ends before anyone closed its
    // input: whoever waits for its answer must hear of it, not wait on.
    ProcessChain chain({ { "cat" }, stage, { "cat" } }, QStringLiteral("Apertium"));
    chain.start();
    const Ending ending = waitForEnd(chain);
    QVERIFY(!ending.finished);
    QVERIFY(ending.failure);
    QCOMPARE(ending.failure->message(), message);
    QCOMPARE(ending.failure->kind(), FailureKind::ProgramFailed);
    QVERIFY(!chain.isRunning());
    QCOMPARE(childProcesses(), QStringList());
}

void tst_ProcessChain::missingProgram_data()
{
    QTest::addColumn<QByteArray>("content"); // of the second program; empty: there is none
    QTest::addColumn<QString>("message"); // %1: where it would be; %2: why the system cannot start it

    QTest::newRow("not there") << QByteArray() << QStringLiteral("No se encuentra el programa %1");
    QTest::newRow("cannot start") << QByteArray("#!/vexa/no-such-interpreter\n")
                                  << QStringLiteral("No se pudo ejecutar lt-proc: %2");
}

void tst_ProcessChain::missingProgram()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lt-proc"));
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QList<ProcessStage> stages = { kAnswering, { path } };
    std::optional<Exception> failure;
    try {
        ProcessChain::checkInstalled(stages);
    } catch (const Exception& e) {
        failure = e;
    }
    if (!failure) {
        ProcessChain chain(stages, QStringLiteral("Apertium"));
        QObject::connect(&chain, &ProcessChain::failed, &chain, [&](const Exception& e) { failure = e; });
        chain.start();
        QTRY_VERIFY(failure);
        QVERIFY(!chain.isRunning());
    }
    QVERIFY(failure);
    QProcess direct;
    direct.start(path, QStringList());
    direct.waitForStarted();
    QCOMPARE(failure->message(),
        message.replace(QLatin1String("%1"), path).replace(QLatin1String("%2"), direct.errorString()));
    QCOMPARE(failure->kind(), FailureKind::ProgramMissing);
    QCOMPARE(childProcesses(), QStringList());
}

QTEST_GUILESS_MAIN(tst_ProcessChain)
#include "tst_processchain.moc"
