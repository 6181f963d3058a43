// What running a task as a job adds: one HTTP GET to the loopback stand-in
// and one pipeline of `cat` processes, each done bare (a QNetworkReply or
// QProcess objects waited for in a local event loop) and as a job run with
// vexa::runJob, taken in turns; the median of each and their difference. On
// a busy machine process start-up varies by more than a job adds; the job
// that does nothing shows what the job alone costs.
#include "HttpJob.h"
#include "JobWait.h"
#include "LoopbackHttpServer.h"
#include "ProcessChainJob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Ends as soon as it starts: the cost of the job itself, its timers and its
// wait included.
class NothingJob final : public Job {
protected:
    void run() override { succeed(); }
    void release() override { }
};

// Runs a job that does nothing as one step, then ends.
class OneStepJob final : public Job {
protected:
    void run() override
    {
        runStep(std::make_unique<NothingJob>(), [this](Job&) { succeed(); });
    }
    void release() override { }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Milliseconds of one run of `work`, which must return true.
double timed(const std::function<bool()>& work)
{
    QElapsedTimer clock;
    clock.start();
    if (!work()) {
        std::printf("a run failed\n");
        std::exit(1);
    }
    return clock.nsecsElapsed() / 1e6;
}

bool bareGet(QNetworkAccessManager& client, const QUrl& url)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/plain");
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const std::unique_ptr<QNetworkReply> reply(client.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return reply->error() == QNetworkReply::NoError && reply->readAll() == "Hola";
}

bool jobGet(QNetworkAccessManager& client, const QUrl& url)
{
    const std::unique_ptr<HttpJob> job = HttpJob::get(client, url, "text/plain");
    vexa::runJob(*job);
    return job->reply().body == "Hola";
}

bool bareChain(int stages)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < stages; ++i) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->setProgram(QStringLiteral("cat"));
        if (i > 0)
            processes.at(i - 1)->setStandardOutputProcess(processes.back().get());
    }
    QEventLoop loop;
    int running = stages;
    QByteArray output;
    QProcess* last = processes.back().get();
    QObject::connect(last, &QProcess::readyReadStandardOutput, &loop, [&] { output += last->readAllStandardOutput(); });
    for (const auto& p : processes) {
        QObject::connect(p.get(), &QProcess::finished, &loop, [&] {
            if (--running == 0)
                loop.quit();
        });
        p->start(QIODevice::ReadWrite);
    }
    processes.front()->write("Hola\n");
    processes.front()->closeWriteChannel();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    output += last->readAllStandardOutput();
    return output == "Hola\n";
}

bool jobChain(int stages)
{
    ProcessChainJob job(
        QList<ProcessStage>(stages, ProcessStage { QStringLiteral("cat") }), "Hola\n", QStringLiteral("Apertium"));
    vexa::runJob(job);
    return job.output() == "Hola\n";
}

void compare(const char* name, int runs, const std::function<bool()>& bare, const std::function<bool()>& job)
{
    // One of each first, so that neither pays for the first connection or
    // the first process alone.
    timed(bare);
    timed(job);
    std::vector<double> bareMs, jobMs;
    for (int i = 0; i < runs; ++i) {
        bareMs.push_back(timed(bare));
        jobMs.push_back(timed(job));
    }
    const double b = median(bareMs);
    const double j = median(jobMs);
    const double bMin = *std::min_element(bareMs.cbegin(), bareMs.cend());
    const double jMin = *std::min_element(jobMs.cbegin(), jobMs.cend());
    std::printf(
        "%-26s %6d %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f\n", name, runs, b, j, j - b, bMin, jMin, jMin - bMin);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LoopbackHttpServer server;
    server.setPage("/t", "Hola", "text/plain");
    QNetworkAccessManager client;
    const QUrl url = server.url(QStringLiteral("/t"));

    std::printf("%-26s %6s %10s %10s %10s %10s %10s %10s\n", "round trip", "runs", "bare ms", "job ms", "added ms",
        "bare min", "job min", "added min");
    compare(
        "nothing", 2000, [] { return true; },
        [] {
            NothingJob job;
            vexa::runJob(job);
            return job.state() == Job::State::Succeeded;
        });
    compare(
        "nothing, as a step", 2000, [] { return true; },
        [] {
            OneStepJob job;
            vexa::runJob(job);
            // The step goes with the next pass of the event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return job.state() == Job::State::Succeeded;
        });
    compare(
        "HTTP GET on loopback", 400, [&] { return bareGet(client, url); }, [&] { return jobGet(client, url); });
    compare(
        "1 process (cat)", 200, [] { return bareChain(1); }, [] { return jobChain(1); });
    compare(
        "10 processes (cat | ...)", 100, [] { return bareChain(10); }, [] { return jobChain(10); });
    std::printf("(median and fastest of the runs, bare and job taken in turns)\n");
    return 0;
}
