#include "ApertiumServer.h"
#include "ApertiumServerProcess.h"
#include "ApertiumTranslator.h"
#include "Exception.h"
#include "LoopbackHttpServer.h"

#include <QNetworkAccessManager>
#include <QTest>

using Reply = LoopbackHttpServer::Reply;

namespace {

const QByteArray kPairs = R"({"responseData": [{"sourceLanguage": "spa", "targetLanguage": "eng"},
    {"sourceLanguage": "spa", "targetLanguage": "cat_valencia"}, {"sourceLanguage": "por", "targetLanguage": "spa"},
    {"sourceLanguage": "spa", "targetLanguage": "ita"}], "responseDetails": null, "responseStatus": 200})";

QByteArray translated(const QByteArray& text)
{
    return R"({"responseData": {"translatedText": ")" + text + R"("}, "responseDetails": null, "responseStatus": 200})";
}

Reply json(const QByteArray& body, const QByteArray& statusLine = "HTTP/1.1 200 OK")
{
    Reply reply;
    reply.statusLine = statusLine;
    reply.headers = { { "Content-Type", "application/json; charset=UTF-8" } };
    reply.body = body;
    return reply;
}

} // namespace

Q_DECLARE_METATYPE(Reply)

class tst_ApertiumServer final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void requests_data();
    void requests();
    void longTextInTheBody();
    void failure_data();
    void failure();

    void realServer_data();
    void realServer();
    void realServerWithoutRoute();

private:
    QString translate(const QString& base, const QString& from, const QString& to, const QString& text);

    QNetworkAccessManager m_client;
    std::unique_ptr<ApertiumServerProcess> m_apy;
};

void tst_ApertiumServer::initTestCase()
{
    m_apy = std::make_unique<ApertiumServerProcess>(ApertiumTranslator::defaultModesDirectory());
    QVERIFY2(m_apy->start(), qPrintable(m_apy->error()));
}

void tst_ApertiumServer::cleanupTestCase() { m_apy.reset(); }

QString tst_ApertiumServer::translate(const QString& base, const QString& from, const QString& to, const QString& text)
{
    try {
        return vexa::translateWithApertiumServer(m_client, base, from, to, text, RequestLimits());
    } catch (const Exception& e) {
        return QStringLiteral("error: ") + e.message();
    }
}

// clang-format off
void tst_ApertiumServer::requests_data()
{
    QTest::addColumn<QString>("base"); // %1: the stand-in's port
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QByteArray>>("targets");

    // Signs that mean something in a query, and a line break.
    const QString signs = QStringLiteral("a+b ñ\r\n&=|");
    const QList<QByteArray> direct { "/listPairs",
        "/translate?langpair=spa%7Ceng&q=a%2Bb%20%C3%B1%0D%0A%26%3D%7C&markUnknown=no&format=txt" };
    QTest::newRow("direct") << "http://127.0.0.1:%1" << "es" << "en" << signs << direct;
    QTest::newRow("trailing slash") << "http://127.0.0.1:%1/" << "es" << "en" << signs << direct;
    QTest::newRow("no scheme") << "127.0.0.1:%1" << "es" << "en" << signs << direct;
    QTest::newRow("through Spanish") << "http://127.0.0.1:%1" << "pt" << "it" << "Olá"
                                     << QList<QByteArray> { "/listPairs",
                                            "/translate?langpair=por%7Cspa&q=Ol%C3%A1&markUnknown=no&format=txt",
                                            "/translate?langpair=spa%7Cita&q=uno&markUnknown=no&format=txt" };
}
// clang-format on

void tst_ApertiumServer::requests()
{
    QFETCH(QString, base);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, text);
    QFETCH(QList<QByteArray>, targets);

    LoopbackHttpServer server;
    server.enqueue(json(kPairs));
    server.enqueue(json(translated("uno")));
    server.enqueue(json(translated("dos")));
    QCOMPARE(translate(base.arg(server.port()), from, to, text), targets.size() == 2 ? "uno" : "dos");
    QList<QByteArray> sent;
    for (const LoopbackHttpServer::Request& r : server.requests()) {
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.header("Accept"), QByteArray("application/json"));
        sent << r.target;
    }
    QCOMPARE(sent, targets);
}

void tst_ApertiumServer::longTextInTheBody()
{
    // A request line this long is refused by servers and proxies.
    LoopbackHttpServer server;
    server.setPage("/listPairs", kPairs, "application/json");
    server.setPage("/translate", translated("largo"), "application/json");
    const QString text = QStringLiteral("Hola mundo. ").repeated(1000);
    QCOMPARE(translate(server.url().toString(), "es", "en", text), QStringLiteral("largo"));
    const QList<LoopbackHttpServer::Request> posts = server.requestsTo("/translate", "POST");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().target, QByteArray("/translate"));
    QCOMPARE(LoopbackHttpServer::formValue(posts.first().body, "q"), text);
    QCOMPARE(LoopbackHttpServer::formValue(posts.first().body, "langpair"), QStringLiteral("spa|eng"));
    QCOMPARE(LoopbackHttpServer::formValue(posts.first().body, "markUnknown"), QStringLiteral("no"));
    QCOMPARE(LoopbackHttpServer::formValue(posts.first().body, "format"), QStringLiteral("txt"));
}

// clang-format off
void tst_ApertiumServer::failure_data()
{
    QTest::addColumn<Reply>("pairs");
    QTest::addColumn<Reply>("translation");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");

    const Reply good = json(translated("Hello"));
    QTest::newRow("no route") << json(kPairs) << good << "de"
                              << QString::fromUtf8("El servidor Apertium no tiene traductor de Español a Alemán");
    QTest::newRow("code not in the lists")
        << json(kPairs) << good << "ja" << QString::fromUtf8("El servidor Apertium no tiene traductor de Español a ja");
    QTest::newRow("pairs not JSON") << json("<html>no</html>") << good << "en"
                                    << QString::fromUtf8("La respuesta del servidor Apertium no es válida");
    QTest::newRow("pairs not a list") << json(R"({"responseData": {}})") << good << "en"
                                      << QString::fromUtf8("La respuesta del servidor Apertium no es válida");
    QTest::newRow("translation without text")
        << json(kPairs) << json(R"({"responseData": {}, "responseStatus": 200})") << "en"
        << QString::fromUtf8("La respuesta del servidor Apertium no es válida");
    QTest::newRow("refused by the server")
        << json(kPairs)
        << json(R"({"responseData": null, "responseDetails": "Pair not installed", "responseStatus": 400})") << "en"
        << QString::fromUtf8("El servidor Apertium no pudo traducir: Pair not installed");
    QTest::newRow("unsuccessful reply") << json(kPairs)
                                        << json(R"({"status": "error", "code": 400})", "HTTP/1.1 400 Bad Request")
                                        << "en" << QStringLiteral("HTTP/1.1 400 Bad Request");
}
// clang-format on

void tst_ApertiumServer::failure()
{
    QFETCH(Reply, pairs);
    QFETCH(Reply, translation);
    QFETCH(QString, to);
    QFETCH(QString, message);

    LoopbackHttpServer server;
    server.enqueue(pairs);
    server.enqueue(translation);
    QCOMPARE(translate(server.url().toString(), "es", to, "Hola"), QStringLiteral("error: ") + message);
}

// clang-format off
void tst_ApertiumServer::realServer_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // empty: what this machine's chain gives

    QTest::newRow("Hola") << "es" << "en" << "Hola" << "Hello";
    QTest::newRow("lines and markup-like text") << "es" << "en"
        << QString::fromUtf8("Hola, ¿cómo estás?\r\nEl perro <b>come</b> si x < 5.\r\n\r\nFin\tya.") << QString();
    // The server drops a trailing blank; the text ends without one.
    QTest::newRow("long text") << "es" << "ca" << QString::fromUtf8("El perro come. ").repeated(800).trimmed()
                               << QString();
}
// clang-format on

void tst_ApertiumServer::realServer()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    if (expected.isEmpty()) {
        ApertiumTranslator local;
        QVERIFY_THROWS_NO_EXCEPTION(expected = local.translate(local.route(from, to), text, RequestLimits()));
    }
    QCOMPARE(translate(m_apy->url().toString(), from, to, text), expected);
}

void tst_ApertiumServer::realServerWithoutRoute()
{
    QCOMPARE(translate(m_apy->url().toString(), "es", "de", "Hola"),
        QString::fromUtf8("error: El servidor Apertium no tiene traductor de Español a Alemán"));
}

QTEST_GUILESS_MAIN(tst_ApertiumServer)
#include "tst_apertiumserver.moc"
