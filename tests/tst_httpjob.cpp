/*
 * Runs HttpJob against a LoopbackHttpServer, with a new server and QNetworkAccessManager for each
 * test, and checks its progress, its failure kinds and messages, and killing it at each stage.
 * post() builds a form POST to the server's /t path, and failureOf runs a job to its end through
 * vexa::runJob, turning the outcome into a string. Each test sets the server's default reply
 * before creating the job. cleanup then waits until the server has no open connection and the
 * process holds as many sockets as before the test, so every test also checks that nothing is left
 * open.
 */
#include "Exception.h"
#include "HttpJob.h"
#include "JobWait.h"
#include "LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

using Reply = LoopbackHttpServer::Reply;
using namespace std::chrono_literals;

namespace {

// The sockets this process holds open, the stand-in's included.
int openSockets()
{
    // Linux only: each entry of /proc/self/fd is a link, and a socket's target reads
    // "socket:[inode]".
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is set so that links whose targets are not plain files are listed too.
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        if (QFile::symLinkTarget(fds.filePath(fd)).contains(QLatin1String("socket:")))
            ++count;
    }
    return count;
}

Reply reply(const QByteArray& statusLine, const LoopbackHttpServer::Headers& headers, const QByteArray& body = {})
{
    Reply r;
    r.statusLine = statusLine;
    r.headers = headers;
    r.body = body;
    return r;
}

// ECancelled is caught before Exception, so a killed job reads as "(cancelado)" even if ECancelled
// derives from Exception.
QString failureOf(Job& job)
{
    try {
        vexa::runJob(job);
    } catch (const ECancelled&) {
        return QStringLiteral("(cancelado)");
    } catch (const Exception& e) {
        return e.message();
    }
    // An empty string means the job succeeded, which tests compare against QString().
    return QString();
}

// When a job is killed.
enum class KillAt { BeforeStart, Sending, Waiting, Receiving };

} // namespace

// Needed for QTest::addColumn and QFETCH of Reply and KillAt.
Q_DECLARE_METATYPE(Reply)
Q_DECLARE_METATYPE(KillAt)

class tst_HttpJob final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void progressSendsThenReceives();
    void redirectSaysWhereItPoints_data();
    void redirectSaysWhereItPoints();
    void failureKinds_data();
    void failureKinds();
    void kill_data();
    void kill();
    void destroyedWhileReceiving();

private:
    std::unique_ptr<HttpJob> post(const QByteArray& body);

    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_client;
    // Taken in init after the server is created, so its listening socket is part of the baseline.
    int m_socketsBefore = 0;
};

void tst_HttpJob::init()
{
    m_server = std::make_unique<LoopbackHttpServer>();
    m_client = std::make_unique<QNetworkAccessManager>();
    m_socketsBefore = openSockets();
}

void tst_HttpJob::cleanup()
{
    // Nothing of an exchange stays open, on either side.
    QTRY_COMPARE(m_server->openConnections(), 0);
    // Polled, because sockets close through the event loop after the job ends.
    QTRY_COMPARE(openSockets(), m_socketsBefore);
    // The client is reset before the server.
    m_client.reset();
    m_server.reset();
}

std::unique_ptr<HttpJob> tst_HttpJob::post(const QByteArray& body)
{
    QNetworkRequest request(m_server->url(QStringLiteral("/t")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return std::make_unique<HttpJob>(*m_client, request, QByteArrayLiteral("POST"), body);
}

void tst_HttpJob::progressSendsThenReceives()
{
    // The request is 1 MiB (1048576 bytes) and the answer 4 × 64 KiB (262144 bytes); the two
    // totals differ, which the phase split below relies on.
    const QByteArray sent(1 << 20, 's');
    Reply answer = reply("HTTP/1.1 200 OK", { { "Content-Type", "text/plain" } }, QByteArray(64 * 1024, 'r'));
    answer.repeat = 4;
    m_server->setDefaultReply(answer);
    const auto job = post(sent);
    QList<std::pair<qint64, qint64>> steps;
    connect(job.get(), &Job::progressChanged, this, [&steps](qint64 processed, qint64 total) {
        steps.append({ processed, total });
    });
    QCOMPARE(failureOf(*job), QString());
    QCOMPARE(job->reply().body, QByteArray(64 * 1024, 'r').repeated(4));
    QCOMPARE(job->reply().contentType, QStringLiteral("text/plain"));

    // The request's bytes out of its size, then the answer's out of the
    // announced length, each phase only ever growing.
    const auto answerStart
        = std::find_if(steps.cbegin(), steps.cend(), [&](const auto& s) { return s.second != sent.size(); });
    QVERIFY2(answerStart != steps.cbegin(), "no progress of the request");
    // The request phase must end complete, at (1048576, 1048576).
    QCOMPARE(*(answerStart - 1), std::make_pair(qint64(sent.size()), qint64(sent.size())));
    for (auto s = steps.cbegin(); s != steps.cend(); ++s) {
        // Processed bytes may fall only at the phase boundary, where counting restarts for the
        // answer.
        if (s != answerStart)
            QVERIFY(s == steps.cbegin() || s->first >= (s - 1)->first);
        if (s >= answerStart)
            QCOMPARE(s->second, qint64(4 * 64 * 1024));
    }
    QCOMPARE(steps.last(), std::make_pair(qint64(4 * 64 * 1024), qint64(4 * 64 * 1024)));
}

// clang-format off
void tst_HttpJob::redirectSaysWhereItPoints_data()
{
    QTest::addColumn<Reply>("answer");
    QTest::addColumn<QString>("message"); // %1: the stand-in's port

    const QString configure = QStringLiteral("; cambie la URL en la página Configurar.");
    QTest::newRow("moved permanently elsewhere")
        << reply("HTTP/1.1 301 Moved Permanently", { { "Location", "https://translate.example.com/m?hl=es" } })
        << QStringLiteral("HTTP/1.1 301 Moved Permanently: 127.0.0.1 responde con una redirección a https://translate.example.com/m?hl=es") + configure;
    QTest::newRow("found, relative")
        << reply("HTTP/1.1 302 Found", { { "Location", "/otra/pagina" } })
        << QStringLiteral("HTTP/1.1 302 Found: 127.0.0.1 responde con una redirección a http://127.0.0.1:%1/otra/pagina") + configure;
    QTest::newRow("temporary, for a post")
        << reply("HTTP/1.1 307 Temporary Redirect", { { "Location", "https://127.0.0.1:%1/t" } })
        << QStringLiteral("HTTP/1.1 307 Temporary Redirect: 127.0.0.1 responde con una redirección a https://127.0.0.1:%1/t") + configure;
    // Nothing to point to: the status line says what happened.
    QTest::newRow("choices without a place") << reply("HTTP/1.1 300 Multiple Choices", {})
                                             << QStringLiteral("HTTP/1.1 300 Multiple Choices");
}
// clang-format on

void tst_HttpJob::redirectSaysWhereItPoints()
{
    QFETCH(Reply, answer);
    QFETCH(QString, message);

    // "%1" in a Location becomes the server's port, so a same-host redirect names the real
    // address.
    for (auto& [name, value] : answer.headers)
        value.replace("%1", QByteArray::number(m_server->port()));
    m_server->setDefaultReply(answer);
    const auto job = post("text=Hola");
    QCOMPARE(failureOf(*job), message.contains(QLatin1String("%1")) ? message.arg(m_server->port()) : message);
    // Never followed.
    QCOMPARE(m_server->requests().size(), 1);
}

// clang-format off
void tst_HttpJob::failureKinds_data()
{
    QTest::addColumn<QString>("url"); // empty: the stand-in's
    QTest::addColumn<Reply>("answer");
    QTest::addColumn<RequestLimits>("limits");
    QTest::addColumn<FailureKind>("kind");
    // The HTTP status for HttpStatus rows, 0 for all others.
    QTest::addColumn<int>("code");

    const Reply plain = reply("HTTP/1.1 200 OK", { { "Content-Type", "text/plain" } }, "Hola");
    Reply silent;
    silent.mode = Reply::Mode::Silent;
    Reply drip = plain;
    drip.mode = Reply::Mode::Drip;
    drip.dripInterval = 20ms;
    Reply dropped;
    dropped.mode = Reply::Mode::Drop;
    Reply huge = plain;
    huge.body = QByteArray(64 * 1024, 'x');
    huge.repeat = 4;
    Reply notGzip = plain;
    notGzip.body = "<html><body>Esto no es gzip, sino texto llano.</body></html>";
    // The header claims gzip but the body is plain text, so decoding it fails.
    notGzip.headers.append({ QByteArray("Content-Encoding"), QByteArray("gzip") });
    // Only the rows about a limit get a short one.
    RequestLimits quickStall;
    quickStall.stall = 200ms;
    RequestLimits quickDeadline;
    quickDeadline.deadline = 400ms;
    RequestLimits smallCap;
    smallCap.maxBodyBytes = 64 * 1024;

    QTest::newRow("not found") << QString() << reply("HTTP/1.1 404 Not Found", {}) << RequestLimits()
                               << FailureKind::HttpStatus << 404;
    QTest::newRow("too many requests") << QString() << reply("HTTP/1.1 429 Too Many Requests", {}) << RequestLimits()
                                       << FailureKind::HttpStatus << 429;
    QTest::newRow("redirect") << QString() << reply("HTTP/1.1 302 Found", { { "Location", "/otra" } })
                              << RequestLimits() << FailureKind::HttpStatus << 302;
    QTest::newRow("silence") << QString() << silent << quickStall << FailureKind::Stall << 0;
    QTest::newRow("endless drip") << QString() << drip << quickDeadline << FailureKind::Deadline << 0;
    QTest::newRow("too large") << QString() << huge << smallCap << FailureKind::SizeCap << 0;
    QTest::newRow("dropped") << QString() << dropped << RequestLimits() << FailureKind::Connection << 0;
    QTest::newRow("not gzip") << QString() << notGzip << RequestLimits() << FailureKind::InvalidReply << 0;
    // A gopher URL goes through HttpJob::get and is refused as an address, with no reply needed.
    QTest::newRow("no such protocol") << QStringLiteral("gopher://127.0.0.1/t") << Reply() << RequestLimits()
                                      << FailureKind::InvalidAddress << 0;
}
// clang-format on

void tst_HttpJob::failureKinds()
{
    QFETCH(QString, url);
    QFETCH(Reply, answer);
    QFETCH(RequestLimits, limits);
    QFETCH(FailureKind, kind);
    QFETCH(int, code);

    m_server->setDefaultReply(answer);
    const std::unique_ptr<HttpJob> job
        = url.isEmpty() ? post("text=Hola") : HttpJob::get(*m_client, QUrl(url), QByteArrayLiteral("text/html"));
    job->setLimits(limits);
    // Any failure yields a non-empty message; its kind and code are then read from the job.
    QVERIFY(!failureOf(*job).isEmpty());
    QCOMPARE(job->failureKind(), kind);
    QCOMPARE(job->failureCode(), code);
}

// clang-format off
void tst_HttpJob::kill_data()
{
    QTest::addColumn<KillAt>("at");
    QTest::addColumn<Reply>("answer");
    QTest::addColumn<QByteArray>("body");

    Reply silent;
    silent.mode = Reply::Mode::Silent;
    Reply drip = reply("HTTP/1.1 200 OK", { { "Content-Type", "text/plain" } }, "Hola");
    drip.mode = Reply::Mode::Drip;
    drip.dripInterval = 20ms;
    // Far more than the system's socket buffers take at once.
    QTest::newRow("before start") << KillAt::BeforeStart << silent << QByteArray("text=Hola");
    QTest::newRow("while sending") << KillAt::Sending << silent << QByteArray(32 << 20, 'x');
    QTest::newRow("while waiting") << KillAt::Waiting << silent << QByteArray("text=Hola");
    QTest::newRow("while receiving") << KillAt::Receiving << drip << QByteArray("text=Hola");
}
// clang-format on

void tst_HttpJob::kill()
{
    QFETCH(KillAt, at);
    QFETCH(Reply, answer);
    QFETCH(QByteArray, body);

    m_server->setDefaultReply(answer);
    const auto job = post(body);
    QSignalSpy finished(job.get(), &Job::finished);
    qint64 killedAt = -1;
    // Each case arranges its kill before failureOf runs the job; only BeforeStart kills before the
    // job runs at all.
    switch (at) {
    case KillAt::BeforeStart:
        job->kill();
        break;
    case KillAt::Sending:
        connect(job.get(), &Job::progressChanged, job.get(), [&](qint64 processed, qint64 total) {
            // A total equal to the body's size means the request is still going out; processed > 0
            // means some of it already has.
            if (total == body.size() && processed > 0) {
                killedAt = processed;
                job->kill();
            }
        });
        break;
    case KillAt::Waiting:
        connect(m_server.get(), &LoopbackHttpServer::requestReceived, job.get(), [&] { job->kill(); });
        break;
    case KillAt::Receiving:
        // The slot takes only the processed count; Qt drops the total.
        connect(job.get(), &Job::progressChanged, job.get(), [&](qint64 processed) {
            if (processed > 0) {
                killedAt = processed;
                job->kill();
            }
        });
        break;
    }
    // At every stage a kill ends the job as cancelled, emits finished exactly once and leaves an
    // empty body.
    QCOMPARE(failureOf(*job), QStringLiteral("(cancelado)"));
    QCOMPARE(job->state(), Job::State::Killed);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(job->reply().body, QByteArray());
    switch (at) {
    case KillAt::BeforeStart:
        // 100 ms for a late connection to show up, if one were made.
        QTest::qWait(100);
        QVERIFY(m_server->connections().isEmpty());
        break;
    case KillAt::Sending:
        // Killed before the whole body went out, so the server never saw a complete request.
        QVERIFY2(killedAt < body.size(), "the request went out whole before the kill");
        QVERIFY(m_server->requests().isEmpty());
        break;
    case KillAt::Waiting:
        QCOMPARE(m_server->requests().size(), 1);
        break;
    case KillAt::Receiving:
        QVERIFY(killedAt > 0);
        break;
    }
    // BeforeStart makes no connection; for the others, the last connection must close, and the
    // client must be the one to close it.
    if (!m_server->connections().isEmpty()) {
        QTRY_VERIFY(!m_server->connections().last().open);
        QVERIFY(m_server->connections().last().closedByClient);
    }
}

void tst_HttpJob::destroyedWhileReceiving()
{
    Reply drip = reply("HTTP/1.1 200 OK", { { "Content-Type", "text/plain" } }, "Hola");
    drip.mode = Reply::Mode::Drip;
    drip.dripInterval = 20ms;
    m_server->setDefaultReply(drip);
    auto job = post("text=Hola");
    QSignalSpy finished(job.get(), &Job::finished);
    // Started directly, not through runJob, so the test keeps control while the job runs.
    job->start();
    // The polling runs the event loop, which lets the dripped bytes arrive.
    QTRY_VERIFY(job->processed() > 0);
    job.reset();
    // Destroying a running job emits no finished signal, yet the client still closes the
    // connection, as the next check shows.
    QCOMPARE(finished.size(), 0);
    QTRY_VERIFY(!m_server->connections().isEmpty() && !m_server->connections().last().open);
    QVERIFY(m_server->connections().last().closedByClient);
}

// No QApplication is needed; the job only uses the network.
QTEST_GUILESS_MAIN(tst_HttpJob)
#include "tst_httpjob.moc"
