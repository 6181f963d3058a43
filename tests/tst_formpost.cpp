#include "Exception.h"
#include "FormPost.h"
#include "HttpJob.h"
#include "JobWait.h"
#include "LoopbackHttpServer.h"

#include <QNetworkAccessManager>
#include <QTest>

using Reply = LoopbackHttpServer::Reply;
using namespace std::chrono_literals;

namespace {

enum class Verb { Post, Get };

// Qt's network thread closes an aborted connection in its own time, which on
// a busy machine can be seconds.
constexpr int kClosingWait = 60000;

// Who ends a connection on which the server got a request, after a failure.
enum class Ending {
    Client, // the server never finishes: only the client can end it
    Server, // the server sends all it means to and closes
    Either, // the client may stop reading before the server has written all
    Dropped, // the server drops it unanswered
};

quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray littleEndian(quint32 value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((value >> (8 * i)) & 0xFF);
    return out;
}

// qCompress gives a 4-byte length and a zlib stream: header (2 bytes), raw
// deflate data, Adler-32 (4 bytes). A gzip member wraps the raw data.
QByteArray rawDeflate(const QByteArray& data)
{
    const QByteArray zlib = qCompress(data, 9).mid(4);
    return zlib.mid(2, zlib.size() - 6);
}

QByteArray gzip(const QByteArray& data)
{
    return QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + rawDeflate(data) + littleEndian(crc32(data))
        + littleEndian(quint32(data.size()));
}

Reply reply(const QByteArray& body, const LoopbackHttpServer::Headers& headers = { { "Content-Type", "text/html" } })
{
    Reply r;
    r.headers = headers;
    r.body = body;
    return r;
}

} // namespace

Q_DECLARE_METATYPE(Reply)
Q_DECLARE_METATYPE(RequestLimits)
Q_DECLARE_METATYPE(Verb)
Q_DECLARE_METATYPE(Ending)

class tst_FormPost final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void success_data();
    void success();
    void failure_data();
    void failure();
    void deadlineCoversTheWhole();

private:
    HttpReply call(Verb verb, const RequestLimits& limits);
    void addVerbRows(
        const char* name, const Reply& reply, const RequestLimits& limits, const QString& message, Ending ending);

    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_client;
};

void tst_FormPost::init()
{
    m_server = std::make_unique<LoopbackHttpServer>();
    m_client = std::make_unique<QNetworkAccessManager>();
}

void tst_FormPost::cleanup()
{
    m_client.reset();
    m_server.reset();
}

HttpReply tst_FormPost::call(Verb verb, const RequestLimits& limits)
{
    const std::unique_ptr<HttpJob> job = verb == Verb::Post
        ? vexa::postForm(*m_client, m_server->url(QStringLiteral("/t")).toString(), "text=Hola")
        : HttpJob::get(*m_client, m_server->url(QStringLiteral("/t?q=Hola")), "application/json");
    job->setLimits(limits);
    vexa::runJob(*job);
    return job->takeReply();
}

// clang-format off
void tst_FormPost::success_data()
{
    QTest::addColumn<Verb>("verb");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<QByteArray>("body");

    const QByteArray text = "Hola, mundo. " + QByteArray(3000, 'a');
    Reply gzipped = reply(gzip(text), { { "Content-Type", "text/html" }, { "Content-Encoding", "gzip" } });
    Reply unannounced = reply(QByteArray(1000, 'b'));
    unannounced.announceLength = false;
    Reply large = reply("0123456789abcdef");
    large.repeat = 4096;

    for (const Verb verb : { Verb::Post, Verb::Get }) {
        const char* v = verb == Verb::Post ? "POST" : "GET";
        QTest::addRow("%s plain", v) << verb << reply("Hola") << qint64(16 << 20) << QByteArray("Hola");
        QTest::addRow("%s gzip", v) << verb << gzipped << qint64(16 << 20) << text;
        QTest::addRow("%s exactly the cap", v)
            << verb << reply(QByteArray(1000, 'b')) << qint64(1000) << QByteArray(1000, 'b');
        QTest::addRow("%s no length, exactly the cap", v)
            << verb << unannounced << qint64(1000) << QByteArray(1000, 'b');
        QTest::addRow("%s 64 KB in slices", v)
            << verb << large << qint64(64 * 1024) << QByteArray("0123456789abcdef").repeated(4096);
    }
}
// clang-format on

void tst_FormPost::success()
{
    QFETCH(Verb, verb);
    QFETCH(Reply, reply);
    QFETCH(qint64, cap);
    QFETCH(QByteArray, body);

    m_server->setDefaultReply(reply);
    RequestLimits limits;
    limits.maxBodyBytes = cap;
    HttpReply got;
    QVERIFY_THROWS_NO_EXCEPTION(got = call(verb, limits));
    QCOMPARE(got.body, body);
    QCOMPARE(got.contentType, QStringLiteral("text/html"));

    // Qt sends a request again when a connection closes before it has read
    // the reply, which a body that ends with the connection can race with.
    QVERIFY(!m_server->requests().isEmpty());
    const LoopbackHttpServer::Request& r = m_server->requests().last();
    QCOMPARE(r.method, verb == Verb::Post ? QByteArray("POST") : QByteArray("GET"));
    QCOMPARE(r.header("Accept"), verb == Verb::Post ? QByteArray("text/html, */*") : QByteArray("application/json"));
    if (verb == Verb::Get)
        QCOMPARE(r.target, QByteArray("/t?q=Hola"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, kClosingWait);
}

void tst_FormPost::addVerbRows(
    const char* name, const Reply& reply, const RequestLimits& limits, const QString& message, Ending ending)
{
    QTest::addRow("POST %s", name) << Verb::Post << reply << limits << message << ending;
    QTest::addRow("GET %s", name) << Verb::Get << reply << limits << message << ending;
}

// clang-format off
void tst_FormPost::failure_data()
{
    QTest::addColumn<Verb>("verb");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<RequestLimits>("limits");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Ending>("ending");

    // The stall limit is never reached by a drip: only the deadline ends it.
    Reply drip = reply("Hola");
    drip.mode = Reply::Mode::Drip;
    drip.dripInterval = 20ms;
    RequestLimits quickDeadline;
    quickDeadline.deadline = 400ms;
    addVerbRows("endless drip", drip, quickDeadline,
        QStringLiteral("127.0.0.1 tardó más de 0.4 segundos en responder"), Ending::Client);

    // 32 MB announced, far more than the system's socket buffers hold.
    Reply huge = reply(QByteArray(64 * 1024, 'x'));
    huge.repeat = 512;
    RequestLimits smallCap;
    smallCap.maxBodyBytes = 64 * 1024;
    addVerbRows("announced body above the cap", huge, smallCap,
        QStringLiteral("La respuesta de 127.0.0.1 supera el límite de 64 KB"), Ending::Client);
    // Without a length the body only ends when the server is done, and this
    // server is never done: only the client can end it, at the cap. (Qt's
    // network thread may read a form post's reply ahead of us, so a body of
    // any finite size could arrive whole before the cap is seen.)
    Reply unannounced = huge;
    unannounced.announceLength = false;
    unannounced.repeat = qint64(1) << 40;
    addVerbRows("unannounced body above the cap", unannounced, smallCap,
        QStringLiteral("La respuesta de 127.0.0.1 supera el límite de 64 KB"), Ending::Client);
    // The client sees the byte over the cap once the server has handed all of
    // it to the system, and may close before or after the server does.
    Reply oneOver = reply(QByteArray(1001, 'b'));
    oneOver.announceLength = false;
    RequestLimits thousand;
    thousand.maxBodyBytes = 1000;
    addVerbRows("one byte above the cap", oneOver, thousand,
        QStringLiteral("La respuesta de 127.0.0.1 supera el límite de 1000 bytes"), Ending::Either);

    Reply cut = reply("<html><body>Hola");
    cut.mode = Reply::Mode::CutShort;
    addVerbRows("body cut short", cut, RequestLimits(),
        QString::fromUtf8("La respuesta de 127.0.0.1 llegó incompleta"), Ending::Server);

    Reply notGzip = reply("esto no es gzip", { { "Content-Type", "text/html" }, { "Content-Encoding", "gzip" } });
    addVerbRows("gzip that does not inflate", notGzip, RequestLimits(),
        QString::fromUtf8("Error de conexión: la respuesta comprimida no es válida"), Ending::Server);
    // 64 KB of compressed body: the client may give up on it before the
    // server has written it all.
    Reply bomb
        = reply(gzip(QByteArray(64 << 20, '\0')), { { "Content-Type", "text/html" }, { "Content-Encoding", "gzip" } });
    addVerbRows("gzip bomb", bomb, RequestLimits(),
        QString::fromUtf8("Error de conexión: la respuesta comprimida no es válida"), Ending::Either);

    // Kept as they were.
    Reply silent;
    silent.mode = Reply::Mode::Silent;
    RequestLimits quickStall;
    quickStall.stall = 200ms;
    addVerbRows("silent server", silent, quickStall,
        QString::fromUtf8("127.0.0.1 no respondió en 0.2 segundos"), Ending::Client);
    Reply dropped;
    dropped.mode = Reply::Mode::Drop;
    addVerbRows("dropped connection", dropped, RequestLimits(),
        QString::fromUtf8("127.0.0.1 cerró la conexión antes de responder"), Ending::Dropped);
    Reply notFound = reply("no");
    notFound.statusLine = "HTTP/1.1 404 Not Found";
    addVerbRows("not found", notFound, RequestLimits(), QStringLiteral("HTTP/1.1 404 Not Found"), Ending::Server);
}
// clang-format on

void tst_FormPost::failure()
{
    QFETCH(Verb, verb);
    QFETCH(Reply, reply);
    QFETCH(RequestLimits, limits);
    QFETCH(QString, message);
    QFETCH(Ending, ending);

    // Every request gets the reply: Qt retries a dropped one.
    m_server->setDefaultReply(reply);
    QString thrown;
    try {
        call(verb, limits);
    } catch (const Exception& e) {
        thrown = e.message();
    }
    QCOMPARE(thrown, message);

    // The client has let go of every connection, whether or not the server
    // was done. Qt may have opened more than one to send the request again;
    // one it gave up before sending anything carries no request.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, kClosingWait);
    int answered = 0;
    for (const LoopbackHttpServer::Connection& c : m_server->connections()) {
        if (c.request < 0)
            continue;
        ++answered;
        switch (ending) {
        case Ending::Client:
            QVERIFY(!c.complete);
            QVERIFY(c.closedByClient);
            break;
        case Ending::Server:
            QVERIFY(c.complete);
            QVERIFY(!c.closedByClient);
            break;
        case Ending::Either:
            QVERIFY(c.complete != c.closedByClient);
            break;
        case Ending::Dropped:
            QVERIFY(!c.complete);
            QVERIFY(!c.closedByClient);
            break;
        }
    }
    QVERIFY(answered > 0);
}

void tst_FormPost::deadlineCoversTheWhole()
{
    // A deadline given from outside ends the exchange even when the request's
    // own one is far off; the message still names the request's limit.
    Reply drip = reply("Hola");
    drip.mode = Reply::Mode::Drip;
    drip.dripInterval = 20ms;
    m_server->setDefaultReply(drip);
    QString thrown;
    try {
        const std::unique_ptr<HttpJob> job = HttpJob::get(*m_client, m_server->url(), "*/*");
        job->setEnd(QDeadlineTimer(300ms));
        vexa::runJob(*job);
    } catch (const Exception& e) {
        thrown = e.message();
    }
    QCOMPARE(thrown, QString::fromUtf8("127.0.0.1 tardó más de 120 segundos en responder"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, kClosingWait);
}

QTEST_GUILESS_MAIN(tst_FormPost)
#include "tst_formpost.moc"
