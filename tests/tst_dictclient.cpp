/*
 * Tests parseDictAddress and DictLookupJob. Every lookup runs to its end through vexa::runJob, and
 * a failure is read from the thrown Exception's message, so an empty string means success.
 * initTestCase starts one dictd that realServer shares across all its rows. realServerRefuses
 * starts a second dictd with changed settings and stops it afterwards, while limitsAndNonsense and
 * destroyedJobClosesTheConnection use StandIn servers on ports the system picks. The expected
 * messages are the client's Spanish texts, with %1 filled in by the server's host:port.
 */
#include "DictClient.h"
#include "Exception.h"
#include "JobWait.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

// The DICT client: against a real dictd that the test starts on loopback
// with a configuration of its own, serving FreeDict's Spanish-English
// database, and against stand-ins that stall, drip, refuse or talk nonsense.
namespace {

// A server on 127.0.0.1 that does with each connection what it is told; it
// notes when the client has closed it.
class StandIn final : public QObject {
public:
    using Behaviour = std::function<void(QTcpSocket* socket, const QByteArray& received)>;

    // onData runs for every chunk a connection receives, and onConnect, when given, runs once per
    // connection.
    explicit StandIn(Behaviour onData, std::function<void(QTcpSocket*)> onConnect = {})
        : m_onData(std::move(onData))
        , m_onConnect(std::move(onConnect))
    {
        // Port 0 lets the system pick a free port, which address() reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the loop
            // takes every one of them.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                // Chunk boundaries depend on how the client's writes arrive, and the behaviours in
                // this file ignore the received bytes.
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { m_onData(socket, socket->readAll()); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    ++closed;
                    // deleteLater rather than delete, because the socket is still emitting the
                    // signal that this handler is running in.
                    socket->deleteLater();
                });
                // This runs after both handlers are connected, so a behaviour that writes or
                // closes at once still has its close counted.
                if (m_onConnect)
                    m_onConnect(socket);
            }
        });
    }

    DictAddress address() const { return { QStringLiteral("127.0.0.1"), m_server.serverPort() }; }

    // The tests compare closed with connections to prove that the client closed every connection
    // it opened.
    int connections = 0;
    int closed = 0;

private:
    QTcpServer m_server;
    Behaviour m_onData;
    std::function<void(QTcpSocket*)> m_onConnect;
};

// In the rows below, stall bounds a silence and deadline bounds the whole request, and their
// values appear in the messages as seconds: 300ms reads as 0.3. The default cap is 1 << 20 bytes,
// and the endless-line row lowers it to 64 * 1024.
RequestLimits limits(std::chrono::milliseconds stall, std::chrono::milliseconds deadline, qint64 cap = 1 << 20)
{
    RequestLimits l;
    l.stall = stall;
    l.deadline = deadline;
    l.maxBodyBytes = cap;
    return l;
}

QString failureOf(Job& job)
{
    try {
        // runJob either returns normally, which gives an empty string here, or throws.
        vexa::runJob(job);
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// The probe closes when it goes out of scope, so the port is free on return but may be taken by
// anyone afterwards.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class tst_DictClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void addresses_data();
    void addresses();
    void realServer_data();
    void realServer();
    void realServerRefuses_data();
    void realServerRefuses();
    void limitsAndNonsense_data();
    void limitsAndNonsense();
    void destroyedJobClosesTheConnection();

private:
    quint16 startDictd(QProcess& dictd, const QByteArray& settings = {}, const QByteArray& access = "allow");
    static void stopDictd(QProcess& dictd);

    QTemporaryDir m_dir;
    int m_configurations = 0;
    QProcess m_dictd;
    quint16 m_port = 0;
};

// Starts dictd on loopback with a configuration of the test's own, serving
// FreeDict's Spanish-English database; `settings` go into its global
// section. Returns its port, 0 when it did not start.
quint16 tst_DictClient::startDictd(QProcess& dictd, const QByteArray& settings, const QByteArray& access)
{
    // The counter gives every call its own file, such as dictd-1.conf and then dictd-2.conf, so a
    // second dictd never rewrites the shared one's configuration.
    const QString conf = m_dir.filePath(QStringLiteral("dictd-%1.conf").arg(++m_configurations));
    QFile file(conf);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    // settings are pasted inside the global block just before its closing brace, so each setting
    // line must end in a newline, as "  limit_childs 0\n" does; access is the allow or deny
    // keyword for 127.0.0.1.
    file.write("global {\n  listen_to 127.0.0.1\n" + settings + "}\n" + "access {\n  " + access + " 127.0.0.1\n}\n"
        + "database fd-spa-eng {\n"
          "  data /usr/share/dictd/freedict-spa-eng.dict.dz\n"
          "  index /usr/share/dictd/freedict-spa-eng.index\n}\n");
    file.close();
    file.setPermissions(file.permissions() | QFile::ReadOther | QFile::ReadGroup);

    // A port free a moment ago may be taken by the time dictd binds it.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = freePort();
        // Merged output lets callers pass dictd's whole output to QVERIFY2 when the start fails.
        dictd.setProcessChannelMode(QProcess::MergedChannels);
        dictd.start(QStringLiteral("/usr/sbin/dictd"),
            { QStringLiteral("--config"), conf, QStringLiteral("--port"), QString::number(port),
                QStringLiteral("--debug"), QStringLiteral("nodetach"), QStringLiteral("--locale"),
                QStringLiteral("C.UTF-8") });
        // If the binary cannot be started at all, a new port would not help, so the function gives
        // up at once.
        if (!dictd.waitForStarted())
            return 0;
        // The wait ends early when dictd has exited, because then nothing will ever listen;
        // otherwise it ends on the first successful connection, or fails after 20000 ms.
        const bool listening = QTest::qWaitFor(
            [&] {
                if (dictd.state() != QProcess::Running)
                    return true;
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, port);
                return probe.waitForConnected(200);
            },
            20000);
        // Success needs both a connection and a dictd that is still running; an exit also ends the
        // wait with a true result.
        if (listening && dictd.state() == QProcess::Running)
            return port;
        // The failed process is reaped before the next attempt tries another free port.
        dictd.kill();
        dictd.waitForFinished();
    }
    // Reached after five failed attempts.
    return 0;
}

void tst_DictClient::stopDictd(QProcess& dictd)
{
    // dictd gets 10 s to exit after the terminate request before it is killed.
    dictd.terminate();
    if (!dictd.waitForFinished(10000)) {
        dictd.kill();
        dictd.waitForFinished();
    }
}

void tst_DictClient::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral("/usr/sbin/dictd")), "dictd is installed by scripts/vexa.sh test");
    QVERIFY2(QFile::exists(QStringLiteral("/usr/share/dictd/freedict-spa-eng.index")),
        "dict-freedict-spa-eng is installed by scripts/vexa.sh");
    // dictd reads its configuration as whoever it runs as once started.
    QFile::setPermissions(m_dir.path(),
        QFile::permissions(m_dir.path()) | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    m_port = startDictd(m_dictd);
    // A zero port fails the whole test case, and the message shows dictd's own output.
    QVERIFY2(m_port, m_dictd.readAll().constData());
}

void tst_DictClient::cleanupTestCase() { stopDictd(m_dictd); }

// clang-format off
void tst_DictClient::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host"); // empty: not an address
    QTest::addColumn<int>("port");
    // With no port given, the address takes 2628.
    QTest::newRow("default port") << "dict://127.0.0.1" << "127.0.0.1" << 2628;
    QTest::newRow("port and slash") << "dict://diccionarios.example.org:2629/" << "diccionarios.example.org" << 2629;
    QTest::newRow("blanks around") << "  dict://localhost  " << "localhost" << 2628;
    QTest::newRow("ipv6") << "dict://[::1]:2628" << "::1" << 2628;
    QTest::newRow("other scheme") << "http://localhost" << "" << 0;
    QTest::newRow("no scheme") << "localhost:2628" << "" << 0;
    QTest::newRow("no host") << "dict://" << "" << 0;
    // Anything beyond host, port and a trailing slash is rejected: a path, a user, port 0, or a
    // port above 65535.
    QTest::newRow("a look-up, not a server") << "dict://localhost/d:casa" << "" << 0;
    QTest::newRow("user") << "dict://ana@localhost" << "" << 0;
    QTest::newRow("port 0") << "dict://localhost:0" << "" << 0;
    QTest::newRow("port too large") << "dict://localhost:70000" << "" << 0;
    QTest::newRow("empty") << "" << "" << 0;
}
// clang-format on

void tst_DictClient::addresses()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    try {
        const DictAddress a = vexa::parseDictAddress(text);
        // If a row that should be rejected parses anyway, the failure message shows what it parsed
        // to.
        QVERIFY2(!host.isEmpty(), qPrintable(a.text()));
        QCOMPARE(a.host, host);
        QCOMPARE(int(a.port), port);
    } catch (const Exception& e) {
        QVERIFY2(host.isEmpty(), qPrintable(e.message()));
        // The rejection quotes the input with its surrounding blanks trimmed.
        QCOMPARE(e.message(),
            QStringLiteral("La dirección del servidor de diccionarios «%1» no es de la forma dict://servidor[:puerto]")
                .arg(text.trimmed()));
    }
}

// clang-format off
void tst_DictClient::realServer_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("definitionHas"); // empty: no definition
    QTest::addColumn<QString>("matchesHave"); // when there is no definition
    QTest::newRow("defined") << "casa" << "house" << "";
    QTest::newRow("any case") << "CORRER" << "race, run" << "";
    QTest::newRow("accented") << "llevar" << "bring, fetch" << "";
    // A misspelt word gets no definition, but the near-word matches must include the right
    // spelling.
    QTest::newRow("near words") << "cassa" << "" << "casa";
    // Quotes and line breaks stay inside the one argument.
    QTest::newRow("quote and break") << "ca\"sa\r\nQUIT" << "" << "";
    QTest::newRow("nothing near") << "zzzzqqqxx" << "" << "";
}
// clang-format on

void tst_DictClient::realServer()
{
    QFETCH(QString, word);
    QFETCH(QString, definitionHas);
    QFETCH(QString, matchesHave);
    DictLookupJob job({ QStringLiteral("127.0.0.1"), m_port }, word);
    // Generous limits, so that only a real fault in the server or the client can fail a row.
    job.setLimits(limits(20s, 60s));
    QCOMPARE(failureOf(job), QString());
    // The answer is read only after failureOf has confirmed success.
    const DictServerAnswer& a = job.answer();
    if (definitionHas.isEmpty()) {
        QCOMPARE(a.definitions.size(), 0);
    } else {
        QCOMPARE(a.definitions.size(), 1);
        QCOMPARE(a.definitions.first().database, QStringLiteral("fd-spa-eng"));
        QVERIFY(a.definitions.first().description.startsWith(QStringLiteral("Spanish-English FreeDict")));
        QVERIFY2(a.definitions.first().text.contains(definitionHas), qPrintable(a.definitions.first().text));
    }
    if (!matchesHave.isEmpty())
        QVERIFY2(a.matches.contains(matchesHave), qPrintable(a.matches.join(u',')));
    // For a word with nothing near it, the match list must be empty, not just free of some word.
    if (word.startsWith(QLatin1String("zzzz")))
        QCOMPARE(a.matches, QStringList());
}

// clang-format off
void tst_DictClient::realServerRefuses_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("access");
    QTest::addColumn<QString>("failure"); // %1: host:port
    // limit_childs 0 makes dictd refuse with 420 and the deny rule makes it refuse with 530; each
    // message quotes the server's reply line.
    QTest::newRow("busy") << QByteArray("  limit_childs 0\n") << QByteArray("allow") << "El servidor de diccionarios %1 está ocupado y no atiende ahora; pruebe más tarde (respondió «420 server temporarily unavailable»)";
    QTest::newRow("not for this machine") << QByteArray() << QByteArray("deny") << "El servidor de diccionarios %1 no admite consultas desde este equipo (respondió «530 access denied»)";
}
// clang-format on

void tst_DictClient::realServerRefuses()
{
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, access);
    QFETCH(QString, failure);
    QProcess dictd;
    // A separate dictd, so that the shared one keeps its allow configuration for realServer.
    const quint16 port = startDictd(dictd, settings, access);
    QVERIFY2(port, dictd.readAll().constData());
    DictLookupJob job({ QStringLiteral("127.0.0.1"), port }, QStringLiteral("casa"));
    job.setLimits(limits(20s, 60s));
    QCOMPARE(failureOf(job), failure.arg(QStringLiteral("127.0.0.1:%1").arg(port)));
    stopDictd(dictd);
}

void tst_DictClient::limitsAndNonsense_data()
{
    QTest::addColumn<QByteArray>("banner"); // sent on connecting
    QTest::addColumn<QByteArray>("reply"); // to each command; "drip": one byte every 50 ms
    QTest::addColumn<RequestLimits>("limits");
    QTest::addColumn<QString>("failure"); // %1: host:port

    const RequestLimits normal = limits(20s, 60s);
    // clang-format off
    QTest::newRow("silent") << QByteArray() << QByteArray() << limits(300ms, 60s) << "El servidor de diccionarios %1 no respondió en 0.3 segundos";
    QTest::newRow("silent after the banner") << QByteArray("220 hola\r\n") << QByteArray() << limits(300ms, 60s) << "El servidor de diccionarios %1 no respondió en 0.3 segundos";
    // One byte every 50 ms never leaves a silence near the 20 s stall, so only the 700 ms deadline
    // can end the request.
    QTest::newRow("dripping") << QByteArray("220 hola\r\n") << QByteArray("drip") << limits(20s, 700ms) << "El servidor de diccionarios %1 tardó más de 0.7 segundos en responder";
    // The first line the server sends is quoted in the message when it is not a DICT status line.
    QTest::newRow("a web server") << QByteArray("HTTP/1.1 200 OK\r\n") << QByteArray() << normal << "El servidor de diccionarios %1 no respondió como un servidor DICT: «HTTP/1.1 200 OK»";
    QTest::newRow("garbage status") << QByteArray("220 hola\r\n") << QByteArray("25x ok\r\n") << normal << "El servidor de diccionarios %1 no respondió como un servidor DICT: «25x ok»";
    // Going by the row name, "250 ok" answers the command before DEFINE, and the next line is the
    // unexpected answer to DEFINE.
    QTest::newRow("unknown answer to DEFINE") << QByteArray("220 hola\r\n") << QByteArray("250 ok\r\n210 raro\r\n") << normal << "El servidor de diccionarios %1 no respondió como un servidor DICT: «210 raro»";
    // Refusals that dictd on loopback cannot be made to give: what each means, and what the server said.
    QTest::newRow("no such database") << QByteArray("220 hola\r\n") << QByteArray("250 ok\r\n550 Invalid database, use \"SHOW DB\" for list of databases\r\n") << normal << "El servidor de diccionarios %1 no tiene la base de datos pedida (respondió «550 Invalid database, use \"SHOW DB\" for list of databases»)";
    QTest::newRow("no databases") << QByteArray("220 hola\r\n") << QByteArray("250 ok\r\n554 No databases present\r\n") << normal << "El servidor de diccionarios %1 no tiene ningún diccionario (respondió «554 No databases present»)";
    QTest::newRow("shutting down") << QByteArray("421 Server shutting down at operator request\r\n") << QByteArray() << normal << "El servidor de diccionarios %1 se está apagando y no atiende; pruebe más tarde (respondió «421 Server shutting down at operator request»)";
    QTest::newRow("busy once greeted") << QByteArray("220 hola\r\n") << QByteArray("420 Server temporarily unavailable\r\n") << normal << "El servidor de diccionarios %1 está ocupado y no atiende ahora; pruebe más tarde (respondió «420 Server temporarily unavailable»)";
    QTest::newRow("DEFINE not understood") << QByteArray("220 hola\r\n") << QByteArray("250 ok\r\n500 Syntax error, command not recognized\r\n") << normal << "El servidor de diccionarios %1 no entiende la consulta (respondió «500 Syntax error, command not recognized»)";
    QTest::newRow("other refusal") << QByteArray("220 hola\r\n") << QByteArray("250 ok\r\n599 no\r\n") << normal << "El servidor de diccionarios %1 rechazó la consulta (respondió «599 no»)";
    // CLIENT is optional, and near words are: neither refusal is a failure.
    QTest::newRow("no CLIENT, no strategy") << QByteArray("220 hola\r\n") << QByteArray("502 Command not implemented\r\n552 no match\r\n551 Invalid strategy\r\n") << normal << "";
    // The 100000 bytes with no line end exceed the 64 * 1024 byte cap, which the message states as
    // 64 KB.
    QTest::newRow("endless line") << QByteArray("220 ") + QByteArray(100000, 'x') << QByteArray() << limits(20s, 60s, 64 * 1024) << "La respuesta de El servidor de diccionarios %1 supera el límite de 64 KB";
    QTest::newRow("closed at once") << QByteArray("close") << QByteArray() << normal << "El servidor de diccionarios %1 cerró la conexión antes de responder";
    // clang-format on
}

void tst_DictClient::limitsAndNonsense()
{
    QFETCH(QByteArray, banner);
    QFETCH(QByteArray, reply);
    QFETCH(RequestLimits, limits);
    QFETCH(QString, failure);

    QList<QPointer<QTimer>> drips;
    StandIn server(
        [&](QTcpSocket* socket, const QByteArray&) {
            if (reply == "drip") {
                // The timer is the socket's child, so it is destroyed with the socket once that
                // connection closes.
                auto* timer = new QTimer(socket);
                drips << timer;
                QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
                timer->start(50);
            } else if (!reply.isEmpty()) {
                socket->write(reply);
            }
        },
        [&](QTcpSocket* socket) {
            // The markers "close" and "drip" are checked before the bytes are written as they are.
            if (banner == "close")
                socket->disconnectFromHost();
            else
                socket->write(banner);
        });
    DictLookupJob job(server.address(), QStringLiteral("casa"));
    job.setLimits(limits);
    // An empty expected failure is left as it is, because it means the lookup must succeed.
    QCOMPARE(failureOf(job), failure.isEmpty() ? failure : failure.arg(server.address().text()));
    // Whatever the end, the client's side of the connection is closed.
    QTRY_COMPARE(server.closed, server.connections);
    // The client opens exactly one connection, whatever the outcome.
    QCOMPARE(server.connections, 1);
}

void tst_DictClient::destroyedJobClosesTheConnection()
{
    StandIn server([](QTcpSocket*, const QByteArray&) {}, [](QTcpSocket* socket) { socket->write("220 hola\r\n"); });
    auto job = std::make_unique<DictLookupJob>(server.address(), QStringLiteral("casa"));
    job->start();
    QTRY_COMPARE(server.connections, 1);
    // After the connection is made, 100 ms pass and the job must still be running, so its
    // destruction is tested mid-request.
    QTest::qWait(100);
    QVERIFY(job->isRunning());
    // Destroying a running job must close its connection without any event loop turn by the test.
    job.reset();
    QTRY_COMPARE(server.closed, 1);

    // And a connection refused is a failure with the system's reason.
    DictLookupJob refused({ QStringLiteral("127.0.0.1"), freePort() }, QStringLiteral("casa"));
    const QString message = failureOf(refused);
    // Only the prefix is compared, because the system's reason text that follows varies.
    QVERIFY2(message.startsWith(QStringLiteral("No se pudo hablar con el servidor de diccionarios 127.0.0.1:")),
        qPrintable(message));
}

// Runs the tests with a QCoreApplication, as none of them needs a GUI.
QTEST_GUILESS_MAIN(tst_DictClient)
#include "tst_dictclient.moc"
