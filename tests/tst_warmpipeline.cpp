#include "ChildProcesses.h"
#include "Exception.h"
#include "JobWait.h"
#include "WarmPipeline.h"
#include "WarmPipelines.h"
#include "WarmPlan.h"
#include "WarmTranslationJob.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(QList<ProcessStage>)

namespace {

// A warm stage as Apertium's programs are one: each request ends with a NUL,
// and its answer (here the request in capitals) with another. A request
// with "cuelga" is never answered; one with "muere" ends the program.
const ProcessStage kWarmStage = { "/usr/bin/python3", "-c",
    "import sys, time\n"
    "buf = b''\n"
    "while True:\n"
    "    chunk = sys.stdin.buffer.read1(65536)\n"
    "    if not chunk:\n"
    "        break\n"
    "    buf += chunk\n"
    "    while b'\\0' in buf:\n"
    "        request, _, buf = buf.partition(b'\\0')\n"
    "        if b'cuelga' in request:\n"
    "            time.sleep(600)\n"
    "        if b'muere' in request:\n"
    "            sys.stderr.write('roto\\n')\n"
    "            sys.exit(3)\n"
    "        sys.stdout.buffer.write(request.decode().upper().encode() + b'\\0')\n"
    "        sys.stdout.buffer.flush()\n" };

// A stage that, kept running, would answer a request otherwise after an
// earlier one: it marks every answer but its first with "!".
const ProcessStage kStatefulStage = { "/usr/bin/perl", "-e",
    "$/ = \"\\0\"; $| = 1; my $n = 0; while (<STDIN>) { chomp; print $_, ($n++ ? '!' : ''), \"\\0\"; }" };

// The text converted here, a program that copies it per request, the warm
// stage, the stateful one fresh for each request, and the text back.
const QList<ChainPart> kPlan = { { ChainPart::Kind::Deformat, {} }, { ChainPart::Kind::PerRequest, { { "cat" } } },
    { ChainPart::Kind::Warm, { kWarmStage } }, { ChainPart::Kind::SingleUse, { kStatefulStage } },
    { ChainPart::Kind::Reformat, {} } };
// The same translation cold.
const QList<ProcessStage> kCold = { { "tr", "a-z", "A-Z" } };

struct Outcome {
    QString result;
    QString error;
    bool warm = false;
};

Outcome translate(WarmPipelines& pool, const QString& route, const QString& text, RequestLimits limits = {},
    const QList<ChainPart>& plan = kPlan)
{
    WarmTranslationJob job(pool, route, plan, kCold, text);
    job.setLimits(limits);
    Outcome outcome;
    try {
        vexa::runJob(job);
        outcome.result = job.result();
    } catch (const Exception& e) {
        outcome.error = e.message();
    }
    outcome.warm = job.wentWarm();
    return outcome;
}

// The stages of a program running, by process id.
QStringList running(QLatin1String program)
{
    QStringList found;
    for (const QString& child : childProcesses()) {
        if (child.section(u' ', 1, 1) == program && !child.endsWith(QLatin1String(" Z")))
            found.append(child.section(u' ', 0, 0));
    }
    return found;
}

QStringList warmStages() { return running(QLatin1String("python3")); }
QStringList statefulStages() { return running(QLatin1String("perl")); }

// A route's processes while it waits: its warm stage, and the per-request
// and single-use stages started for the next request.
constexpr qsizetype kPerRoute = 3;

qsizetype runningChildren()
{
    qsizetype n = 0;
    for (const QString& child : childProcesses())
        n += !child.endsWith(QLatin1String(" Z"));
    return n;
}

} // namespace

class tst_WarmPipeline final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plan_data();
    void plan();

    void answersFromOnePipeline();
    void singleUseStagesAreFresh();
    void idleRouteStops();
    void twoRoutesAtMost();
    void failedRequestStopsItsPipeline_data();
    void failedRequestStopsItsPipeline();
    void cancelStopsThePipeline();
    void busyRouteRunsCold();
    void nothingLeftWhenThePoolGoes();
    void longTextDoesNotBlock();
};

// clang-format off
void tst_WarmPipeline::plan_data()
{
    QTest::addColumn<QList<QList<ProcessStage>>>("modes");
    QTest::addColumn<QList<ChainPart>>("parts");

    using Kind = ChainPart::Kind;
    const ChainPart deformat = { Kind::Deformat, {} };
    const ChainPart reformat = { Kind::Reformat, {} };
    QTest::newRow("one mode: the format steps here, the tagger and cg-proc single-use")
        << QList<QList<ProcessStage>> { { { "lt-proc", "-w", "a.bin" }, { "cg-proc", "-w", "r.bin" },
               { "apertium-tagger", "-g", "t.prob" }, { "apertium-pretransfer" },
               { "apertium-transfer", "-b", "t.t1x", "t.bin" }, { "lt-proc", "-n", "g.bin" } } }
        << QList<ChainPart> { deformat,
               { Kind::Warm, { { "lt-proc", "-z", "-w", "a.bin" } } },
               { Kind::SingleUse, { { "cg-proc", "-z", "-w", "r.bin" }, { "apertium-tagger", "-z", "-g", "t.prob" } } },
               { Kind::Warm, { { "apertium-pretransfer", "-z" }, { "apertium-transfer", "-z", "-b", "t.t1x", "t.bin" },
                   { "lt-proc", "-z", "-n", "g.bin" } } },
               reformat };
    QTest::newRow("two modes: reformat and deformat between them")
        << QList<QList<ProcessStage>> { { { "lt-proc", "a.bin" } }, { { "lrx-proc", "-m", "x.bin" } } }
        << QList<ChainPart> { deformat, { Kind::Warm, { { "lt-proc", "-z", "a.bin" } } }, reformat, deformat,
               { Kind::Warm, { { "lrx-proc", "-z", "-m", "x.bin" } } }, reformat };
    QTest::newRow("a program without the switch runs per request")
        << QList<QList<ProcessStage>> { { { "lt-proc", "a.bin" }, { "sed", "s/a/b/" }, { "apertium-interchunk", "i.t2x", "i.bin" } } }
        << QList<ChainPart> { deformat, { Kind::Warm, { { "lt-proc", "-z", "a.bin" } } },
               { Kind::PerRequest, { { "sed", "s/a/b/" } } }, { Kind::Warm, { { "apertium-interchunk", "-z", "i.t2x", "i.bin" } } },
               reformat };
    QTest::newRow("programs by their path")
        << QList<QList<ProcessStage>> { { { "/usr/bin/apertium-postchunk", "p.t3x", "p.bin" },
               { "/usr/bin/apertium-tagger", "-g", "t.prob" } } }
        << QList<ChainPart> { deformat, { Kind::Warm, { { "/usr/bin/apertium-postchunk", "-z", "p.t3x", "p.bin" } } },
               { Kind::SingleUse, { { "/usr/bin/apertium-tagger", "-z", "-g", "t.prob" } } }, reformat };
}
// clang-format on

void tst_WarmPipeline::plan()
{
    QFETCH(QList<QList<ProcessStage>>, modes);
    QFETCH(QList<ChainPart>, parts);
    QCOMPARE(vexa::warmPlan(modes), parts);
}

void tst_WarmPipeline::answersFromOnePipeline()
{
    WarmPipelines pool;
    QCOMPARE(translate(pool, "r", "hola").result, QStringLiteral("HOLA"));
    const QStringList first = warmStages();
    QCOMPARE(first.size(), 1);
    QTRY_COMPARE(pool.processIds().size(), kPerRoute);
    // The same process answers the next requests.
    for (const char* text : { "adiós", "", "uno\ndos\r\n" }) {
        const Outcome outcome = translate(pool, "r", QString::fromUtf8(text));
        QCOMPARE(outcome.error, QString());
        QVERIFY(outcome.warm);
        QCOMPARE(outcome.result, QString::fromUtf8(text).toUpper());
    }
    QCOMPARE(warmStages(), first);
    QTRY_COMPARE(runningChildren(), kPerRoute);
}

void tst_WarmPipeline::singleUseStagesAreFresh()
{
    // Each request meets a stateful stage of its own, started before the
    // request came; the ones that have answered end on their own.
    WarmPipelines pool;
    QCOMPARE(translate(pool, "r", "primera").result, QStringLiteral("PRIMERA"));
    QStringList used;
    for (const char* text : { "uno", "dos", "tres", "cuatro" }) {
        QString spare;
        const auto freshSpare = [&] {
            const QStringList now = statefulStages();
            spare = now.size() == 1 && !used.contains(now.constFirst()) ? now.constFirst() : QString();
            return !spare.isEmpty();
        };
        QTRY_VERIFY(freshSpare());
        used.append(spare);
        const Outcome outcome = translate(pool, "r", QString::fromUtf8(text));
        QCOMPARE(outcome.error, QString());
        QVERIFY(outcome.warm);
        QCOMPARE(outcome.result, QString::fromUtf8(text).toUpper());
    }
    QTRY_VERIFY(!statefulStages().contains(used.constLast()));
    QTRY_COMPARE(childProcesses().size(), kPerRoute);
    QCOMPARE(runningChildren(), kPerRoute);
}

void tst_WarmPipeline::idleRouteStops()
{
    // Margins of most of a second: a busy machine may answer late.
    WarmPipelines pool(2000ms);
    QCOMPARE(translate(pool, "r", "hola").result, QStringLiteral("HOLA"));
    QCOMPARE(pool.routes(), QStringList { "r" });
    // A request restarts the idle time.
    QTest::qWait(1000);
    QCOMPARE(translate(pool, "r", "otra").result, QStringLiteral("OTRA"));
    QTest::qWait(1200);
    QCOMPARE(pool.routes(), QStringList { "r" });
    QTRY_COMPARE(pool.routes(), QStringList());
    QTRY_COMPARE(childProcesses(), QStringList());
    // Gone for good: the next request starts it again.
    QCOMPARE(translate(pool, "r", "vuelve").result, QStringLiteral("VUELVE"));
    QTRY_COMPARE(pool.processIds().size(), kPerRoute);
}

void tst_WarmPipeline::twoRoutesAtMost()
{
    WarmPipelines pool;
    for (const char* route : { "a", "b", "c", "a" }) {
        const Outcome outcome = translate(pool, route, "x");
        QCOMPARE(outcome.result, QStringLiteral("X"));
        QVERIFY(outcome.warm);
    }
    QCOMPARE(pool.routes(), (QStringList { "a", "c" }));
    QTRY_COMPARE(runningChildren(), 2 * kPerRoute);
    // The one used last stays when a third comes.
    QCOMPARE(translate(pool, "b", "y").result, QStringLiteral("Y"));
    QCOMPARE(pool.routes(), (QStringList { "b", "a" }));
    QTRY_COMPARE(runningChildren(), 2 * kPerRoute);
}

void tst_WarmPipeline::failedRequestStopsItsPipeline_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stallMs"); // 0: the usual limits
    QTest::addColumn<QString>("error");
    QTest::newRow("stuck") << "se cuelga" << 500 << "Apertium no respondió en 0.5 segundos";
    QTest::newRow("ends") << "se muere" << 0 << "python3 falló: roto";
}

void tst_WarmPipeline::failedRequestStopsItsPipeline()
{
    QFETCH(QString, text);
    QFETCH(int, stallMs);
    QFETCH(QString, error);
    WarmPipelines pool;
    QCOMPARE(translate(pool, "r", "antes").result, QStringLiteral("ANTES"));
    const QStringList before = warmStages();
    // Only the failing request has a short stall limit: starting python on a
    // busy machine may take longer.
    RequestLimits limits;
    if (stallMs > 0)
        limits.stall = std::chrono::milliseconds(stallMs);
    const Outcome failed = translate(pool, "r", text, limits);
    QCOMPARE(failed.error, error);
    QVERIFY(failed.result.isEmpty());
    QCOMPARE(pool.routes(), QStringList());
    QCOMPARE(childProcesses(), QStringList());
    // The next request starts a fresh pipeline.
    const Outcome next = translate(pool, "r", "después");
    QCOMPARE(next.error, QString());
    QCOMPARE(next.result, QStringLiteral("DESPUÉS"));
    QVERIFY(next.warm);
    QVERIFY(warmStages() != before);
}

void tst_WarmPipeline::cancelStopsThePipeline()
{
    WarmPipelines pool;
    QCOMPARE(translate(pool, "r", "antes").result, QStringLiteral("ANTES"));
    WarmTranslationJob job(pool, "r", kPlan, kCold, "cuelga");
    QSignalSpy finished(&job, &Job::finished);
    job.start();
    QTest::qWait(300);
    QVERIFY(job.isRunning());
    job.kill();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(job.state(), Job::State::Killed);
    QCOMPARE(pool.routes(), QStringList());
    QCOMPARE(childProcesses(), QStringList());
    QCOMPARE(translate(pool, "r", "después").result, QStringLiteral("DESPUÉS"));
}

void tst_WarmPipeline::busyRouteRunsCold()
{
    WarmPipelines pool;
    WarmTranslationJob slow(pool, "r", kPlan, kCold, "cuelga");
    slow.start();
    QVERIFY(slow.isRunning());
    // The route's pipeline waits for the first request: the second goes cold.
    const Outcome second = translate(pool, "r", "segunda");
    QCOMPARE(second.result, QStringLiteral("SEGUNDA"));
    QVERIFY(!second.warm);
    slow.kill();
    QCOMPARE(childProcesses(), QStringList());
}

void tst_WarmPipeline::nothingLeftWhenThePoolGoes()
{
    {
        WarmPipelines pool;
        QCOMPARE(translate(pool, "a", "x").result, QStringLiteral("X"));
        QCOMPARE(translate(pool, "b", "y").result, QStringLiteral("Y"));
        QTRY_COMPARE(runningChildren(), 2 * kPerRoute);
    }
    QCOMPARE(childProcesses(), QStringList());
    // A job that outlives its pool fails instead of waiting for nothing.
    auto pool = std::make_unique<WarmPipelines>();
    WarmTranslationJob job(*pool, "r", kPlan, kCold, "cuelga");
    QSignalSpy finished(&job, &Job::finished);
    job.start();
    pool.reset();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(job.state(), Job::State::Failed);
    QCOMPARE(job.errorMessage(), QStringLiteral("Apertium se detuvo antes de responder"));
    QCOMPARE(childProcesses(), QStringList());
}

void tst_WarmPipeline::longTextDoesNotBlock()
{
    // Far more than the pipes hold, both ways, while the answer is read.
    QString text;
    for (int i = 0; text.size() < (1 << 21); ++i)
        text += QStringLiteral("línea %1\r\n").arg(i);
    WarmPipelines pool;
    const Outcome outcome = translate(pool, "r", text);
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.result.size(), text.size());
    QVERIFY(outcome.result == text.toUpper());
    // Too long an answer fails at the size cap, not when memory runs out.
    RequestLimits small;
    small.maxBodyBytes = 64 * 1024;
    QCOMPARE(
        translate(pool, "r", text, small).error, QStringLiteral("La respuesta de Apertium supera el límite de 64 KB"));
    QCOMPARE(childProcesses(), QStringList());
}

QTEST_GUILESS_MAIN(tst_WarmPipeline)
#include "tst_warmpipeline.moc"
