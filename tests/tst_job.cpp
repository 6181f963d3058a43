/*
 * Tests the Job lifecycle with real python3 child processes. Each test builds a ProcessJob or a
 * SequenceJob and either runs it to its end through failureOf, which wraps vexa::runJob, or drives
 * start() and kill() directly. It then checks the failure text, the state, the captured output,
 * and that childProcesses() reports no process left. ProcessJob wraps one QProcess: its output
 * feeds setProgress, and succeed() or fail() is called when the process finishes. SequenceJob
 * chains ProcessJob steps through runStep, so the limits, failures and kills of the whole job
 * reach the running step. The data tables pair RequestLimits built by limits() with the expected
 * failure text, which is empty for success.
 */
#include "ChildProcesses.h"
#include "Exception.h"
#include "Job.h"
#include "JobWait.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// A job that runs one real child process, a short Python program, its
// standard output taken as it comes. It succeeds when the
// process ends with 0 and fails otherwise; every chunk of output counts as
// progress.
class ProcessJob final : public Job {
public:
    // The script is stored as it is and handed to python3 as the program text of -c each time
    // run() starts a process.
    explicit ProcessJob(QString script)
        : m_script(std::move(script))
    {
    }

    // Collects every stdout byte in arrival order, including bytes still unread when the process
    // exits. SequenceJob copies it after each step, and endings compares it for the success row.
    QByteArray output;

protected:
    // Creates the process and connects both handlers before start(), so no early output and no
    // fast finish can come before a handler exists.
    void run() override
    {
        m_process.reset(new QProcess);
        // Appends each chunk to output first. Progress is reported only when withinSizeCap accepts
        // the running total, and the total is passed as -1.
        connect(m_process.get(), &QProcess::readyReadStandardOutput, this, [this] {
            output += m_process->readAllStandardOutput();
            if (withinSizeCap(output.size()))
                setProgress(output.size(), -1);
        });
        // On exit, drains stdout once more, because bytes can still be buffered after the last
        // readyRead. It drops the process before succeed() or fail(), so a later release() finds
        // nothing left to kill.
        connect(m_process.get(), &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            output += m_process->readAllStandardOutput();
            m_process.reset();
            // Only a normal exit with code 0 succeeds. A crash or any other code fails with the
            // code in the text: raise SystemExit(3) ends Python with 3, giving "falló con 3".
            if (status == QProcess::NormalExit && code == 0)
                succeed();
            else
                fail(Exception(QStringLiteral("falló con %1").arg(code)));
        });
        // -u makes Python's stdout unbuffered, so each print reaches readyRead as it happens. The
        // stall, progress and kill-on-progress tests rely on that. -c runs m_script as the
        // program.
        m_process->start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-uc"), m_script });
    }
    // Resetting runs Reaper, which kills the child and waits for it, so a kill leaves no process
    // behind.
    void release() override { m_process.reset(); }
    // The name that appears in limit failure texts, as the expected messages in endings_data show.
    QString peerName() const override { return QStringLiteral("El proceso"); }

private:
    // Deleter for m_process. It disconnects first, so the kill cannot reach the finished handler.
    // It then waits with no timeout, so the child is gone before the object is deleted.
    struct Reaper {
        void operator()(QProcess* p) const
        {
            p->disconnect();
            p->kill();
            p->waitForFinished(-1);
            delete p;
        }
    };
    QString m_script;
    // Null while no child runs. Its destruction with the job also reaps a running child, which is
    // what destroyedWhileRunning checks.
    std::unique_ptr<QProcess, Reaper> m_process;
};

// Runs its scripts one after another as steps, with `stepLimits` where given.
class SequenceJob final : public Job {
public:
    // With no stepLimits, each step goes through the runStep overload without limits. With them,
    // every step also runs under those limits, on top of the limits set on the whole job.
    explicit SequenceJob(QStringList scripts, std::optional<RequestLimits> stepLimits = std::nullopt)
        : m_scripts(std::move(scripts))
        , m_stepLimits(stepLimits)
    {
    }

    // One entry per step that went on to the next, in order. The tests expect a failed step to add
    // nothing.
    QList<QByteArray> outputs;

protected:
    void run() override { next(); }
    void release() override { }

private:
    // takeFirst shrinks m_scripts as steps start, so an empty list means every step is done. An
    // empty script list succeeds at once, on the first call.
    void next()
    {
        if (m_scripts.isEmpty()) {
            succeed();
            return;
        }
        auto step = std::make_unique<ProcessJob>(m_scripts.takeFirst());
        // Continuation for a finished step. It stores the step's output and sets progress to steps
        // done out of done plus remaining (after the first of two steps, 1 of 2), then starts the
        // next step.
        auto then = [this](Job& done) {
            outputs << static_cast<ProcessJob&>(done).output;
            setProgress(outputs.size(), outputs.size() + m_scripts.size());
            next();
        };
        if (m_stepLimits)
            runStep(std::move(step), *m_stepLimits, then);
        else
            runStep(std::move(step), then);
    }
    QStringList m_scripts;
    std::optional<RequestLimits> m_stepLimits;
};

// Builds the RequestLimits for the data rows. The default cap of 1 << 20 bytes (1 MiB) is far
// above anything the non-cap rows print.
RequestLimits limits(std::chrono::milliseconds stall, std::chrono::milliseconds deadline, qint64 cap = 1 << 20)
{
    RequestLimits l;
    l.stall = stall;
    l.deadline = deadline;
    l.maxBodyBytes = cap;
    return l;
}

// Runs the job to its end and turns the outcome into text: empty for success, the fixed cancel
// marker for ECancelled, and the exception's message otherwise. The ECancelled handler comes first
// so that a cancel maps to the marker and not to a message.
QString failureOf(Job& job)
{
    try {
        vexa::runJob(job);
    } catch (const ECancelled&) {
        return QStringLiteral("(cancelado)");
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

} // namespace

class tst_Job : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endings_data();
    void endings();
    void endsOnceAndLeavesNothing();
    void killBeforeStart();
    void killWhileRunning();
    void destroyedWhileRunning();
    void stepsShareTheEndAndFailures();
    void stepWithLimitsOfItsOwn_data();
    void stepWithLimitsOfItsOwn();
    void killReachesTheStep();
    void quittingIsNoResult();
};

// Each row holds a script, its limits, and the expected failure text, empty for success. Each
// limit row uses a script that only that limit can end.
void tst_Job::endings_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<RequestLimits>("limits");
    QTest::addColumn<QString>("failure");

    // clang-format off
    QTest::newRow("success") << "print('hola')" << limits(30s, 120s) << QString();
    // SystemExit(3) ends Python with exit code 3, which fail() puts into the text.
    QTest::newRow("failure") << "raise SystemExit(3)" << limits(30s, 120s) << QStringLiteral("falló con 3");
    // The script prints nothing for 100 s, so the 200 ms stall limit fires first. The text gives
    // it as 0.2 seconds.
    QTest::newRow("stall") << "import time; time.sleep(100)" << limits(200ms, 120s) << QStringLiteral("El proceso no respondió en 0.2 segundos");
    // Output every 50 ms keeps the stall limit away; the deadline still comes.
    QTest::newRow("deadline") << "import time\nwhile True: print('x'); time.sleep(0.05)" << limits(30s, 500ms)
                              << QStringLiteral("El proceso tardó más de 0.5 segundos en responder");
    // Endless 1001-byte lines (1000 characters plus a newline) pass the 64 * 1024 = 65536-byte cap
    // after about 66 lines, long before the 30 s stall or 120 s deadline.
    QTest::newRow("size cap") << "while True: print('y' * 1000)" << limits(30s, 120s, 64 * 1024)
                              << QStringLiteral("La respuesta de El proceso supera el límite de 64 KB");
    // clang-format on
}

// The failure text, errorMessage() and state() must agree for every row. Success must capture
// exactly the printed line, and no row may leave a child behind.
void tst_Job::endings()
{
    QFETCH(QString, script);
    QFETCH(RequestLimits, limits);
    QFETCH(QString, failure);

    ProcessJob job(script);
    job.setLimits(limits);
    QCOMPARE(failureOf(job), failure);
    QCOMPARE(job.errorMessage(), failure);
    QCOMPARE(job.state(), failure.isEmpty() ? Job::State::Succeeded : Job::State::Failed);
    if (failure.isEmpty())
        QCOMPARE(job.output, QByteArray("hola\n"));
    QCOMPARE(childProcesses(), QStringList());
}

void tst_Job::endsOnceAndLeavesNothing()
{
    // A failure that comes while a kill is under way, or a kill after the
    // end, changes nothing: one finished(), one outcome.
    ProcessJob job(QStringLiteral("import time; time.sleep(100)"));
    QSignalSpy finished(&job, &Job::finished);
    job.start();
    QVERIFY(job.isRunning());
    // Exactly one child while the job runs, so the empty list afterwards shows that the kill
    // reaped it.
    QCOMPARE(childProcesses().size(), 1);
    job.kill();
    // A second kill after the end must not emit finished again.
    job.kill();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(job.state(), Job::State::Killed);
    // start() on a job that has ended leaves it Killed and starts nothing.
    job.start();
    QCOMPARE(job.state(), Job::State::Killed);
    QCOMPARE(childProcesses(), QStringList());
    // Runs the event loop for 50 ms so that a late finished from the killed process would be
    // counted.
    QTest::qWait(50);
    QCOMPARE(finished.size(), 1);
}

// A kill before any start still emits finished once. Running the job afterwards reports a cancel
// and never starts a process, so output stays empty.
void tst_Job::killBeforeStart()
{
    ProcessJob job(QStringLiteral("print('hola')"));
    QSignalSpy finished(&job, &Job::finished);
    job.kill();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(failureOf(job), QStringLiteral("(cancelado)"));
    QCOMPARE(job.output, QByteArray());
    QCOMPARE(childProcesses(), QStringList());
}

void tst_Job::killWhileRunning()
{
    // Killed from inside the wait, as a "Cancelar" would: the wait returns,
    // the caller hears of a cancel, and the child is gone.
    ProcessJob job(QStringLiteral("import time; print('empieza'); time.sleep(100)"));
    // The first progress comes from the line printed before the sleep. Killing there happens
    // inside runJob's wait, and output must still hold that line.
    connect(&job, &Job::progressChanged, &job, [&job] { job.kill(); });
    QCOMPARE(failureOf(job), QStringLiteral("(cancelado)"));
    QVERIFY(job.output.startsWith("empieza"));
    QCOMPARE(childProcesses(), QStringList());
}

// Destroying a running job must reap its child without emitting finished. The spy is made before
// start so it would catch any finished emitted during the reset.
void tst_Job::destroyedWhileRunning()
{
    auto job = std::make_unique<ProcessJob>(QStringLiteral("import time; time.sleep(100)"));
    QSignalSpy finished(job.get(), &Job::finished);
    job->start();
    QCOMPARE(childProcesses().size(), 1);
    job.reset();
    QCOMPARE(childProcesses(), QStringList());
    QCOMPARE(finished.size(), 0);
}

void tst_Job::stepsShareTheEndAndFailures()
{
    SequenceJob good({ QStringLiteral("print('uno')"), QStringLiteral("print('dos')") });
    QCOMPARE(failureOf(good), QString());
    QCOMPARE(good.outputs, QList<QByteArray>({ "uno\n", "dos\n" }));
    // The last progress is set after the second step, so processed() and total() both end at 2.
    QCOMPARE(good.processed(), 2);
    QCOMPARE(good.total(), 2);

    // The second step's failure is the whole job's, and the third never runs.
    SequenceJob bad(
        { QStringLiteral("print('uno')"), QStringLiteral("raise SystemExit(4)"), QStringLiteral("print('tres')") });
    QCOMPARE(failureOf(bad), QStringLiteral("falló con 4"));
    QCOMPARE(bad.outputs, QList<QByteArray>({ "uno\n" }));

    // Each step alone keeps within the stall limit; all of them together
    // pass the deadline of the whole.
    const QString slowStep = QStringLiteral("import time\nfor i in range(5): print('x'); time.sleep(0.05)");
    SequenceJob slow({ slowStep, slowStep, slowStep, slowStep, slowStep, slowStep, slowStep, slowStep });
    // Each step takes about 5 × 50 ms = 250 ms, under the 30 s stall, but eight steps need about 2
    // s. The 600 ms deadline of the whole therefore ends the run during the third step, leaving
    // fewer than 8 outputs.
    slow.setLimits(limits(30s, 600ms));
    QCOMPARE(failureOf(slow), QStringLiteral("El proceso tardó más de 0.6 segundos en responder"));
    QVERIFY(slow.outputs.size() < 8);
    QCOMPARE(childProcesses(), QStringList());
}

// Each row sets the whole job's limits and the second step's own limits. The first step,
// print('uno'), finishes under both, so outputs must hold its line alone.
void tst_Job::stepWithLimitsOfItsOwn_data()
{
    QTest::addColumn<RequestLimits>("whole");
    QTest::addColumn<RequestLimits>("step");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<FailureKind>("kind");

    // Output every 50 ms keeps the stall limits away.
    const QString trickle = QStringLiteral("import time\nwhile True: print('x'); time.sleep(0.05)");
    // clang-format off
    QTest::newRow("the step's deadline first") << limits(30s, 120s) << limits(30s, 500ms) << trickle
        << QStringLiteral("El proceso tardó más de 0.5 segundos en responder") << FailureKind::Deadline;
    // Here the whole job's 600 ms deadline comes before the step's 120 s, and its text names "El
    // servicio" instead of the step's peerName.
    QTest::newRow("the whole job's deadline first") << limits(30s, 600ms) << limits(30s, 120s) << trickle
        << QStringLiteral("El servicio tardó más de 0.6 segundos en responder") << FailureKind::Deadline;
    QTest::newRow("the step's stall") << limits(30s, 120s) << limits(200ms, 120s) << "import time; time.sleep(100)"
        << QStringLiteral("El proceso no respondió en 0.2 segundos") << FailureKind::Stall;
    QTest::newRow("the step's size cap") << limits(30s, 120s) << limits(30s, 120s, 64 * 1024)
        << "while True: print('y' * 1000)"
        << QStringLiteral("La respuesta de El proceso supera el límite de 64 KB") << FailureKind::SizeCap;
    // clang-format on
}

// failureKind() must tell which limit ended the job, whether the limit belonged to the step or to
// the whole job.
void tst_Job::stepWithLimitsOfItsOwn()
{
    QFETCH(RequestLimits, whole);
    QFETCH(RequestLimits, step);
    QFETCH(QString, script);
    QFETCH(QString, failure);
    QFETCH(FailureKind, kind);

    SequenceJob job({ QStringLiteral("print('uno')"), script }, step);
    job.setLimits(whole);
    QCOMPARE(failureOf(job), failure);
    QCOMPARE(job.failureKind(), kind);
    QCOMPARE(job.outputs, QList<QByteArray> { "uno\n" });
    QCOMPARE(childProcesses(), QStringList());
}

void tst_Job::killReachesTheStep()
{
    SequenceJob job({ QStringLiteral("print('uno')"), QStringLiteral("import time; time.sleep(100)") });
    job.start();
    // Waits up to 30 s until the first step is done and the second step's child runs. The kill
    // must end that child at once, with no event loop run in between.
    QVERIFY(QTest::qWaitFor([&] { return childProcesses().size() == 1 && job.outputs.size() == 1; }, 30000));
    job.kill();
    QCOMPARE(job.state(), Job::State::Killed);
    QCOMPARE(childProcesses(), QStringList());
}

// Last: the application has quit after it.
void tst_Job::quittingIsNoResult()
{
    // The application quitting ends every event loop, the wait's too: what
    // the job has so far must not pass for its result.
    ProcessJob job(QStringLiteral("import time; print('parte'); time.sleep(100)"));
    // exit(0) at the first progress ends the wait's event loop the way quitting the application
    // does. failureOf must report a cancel and the job must be Killed, not Succeeded with its
    // partial output.
    connect(&job, &Job::progressChanged, &job, [] { QCoreApplication::exit(0); });
    QCOMPARE(failureOf(job), QStringLiteral("(cancelado)"));
    QCOMPARE(job.state(), Job::State::Killed);
    QCOMPARE(childProcesses(), QStringList());
}

// Without a GUI: the jobs need only an event loop, no widgets.
QTEST_GUILESS_MAIN(tst_Job)
#include "tst_job.moc"
