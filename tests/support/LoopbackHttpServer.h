#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QTcpSocket;
class QTimer;

// A stand-in web server on 127.0.0.1 for tests and benchmarks. It records
// every request as received and answers it with, in this order: the next
// queued reply; the responder's reply when it has one; the page set for its
// path; the default reply when one is set; otherwise a fixed answer page for
// a POST and 404 for anything else. A reply may also stay silent, drop the
// connection, drip its body for ever, trickle it to its end or be cut short; large bodies go out as
// the client takes them, and every connection is recorded with how it ended.
class LoopbackHttpServer final : public QObject {
    Q_OBJECT
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    struct Request {
        QByteArray method;
        QByteArray target; // path and query exactly as sent
        QByteArray path; // target without its query
        QByteArray version;
        Headers headers;
        QByteArray body;

        // The value of the first header of that name (any case); null if none.
        QByteArray header(const QByteArray& name) const;
    };

    struct Reply {
        enum class Mode {
            Answer,
            Silent,
            Drop,
            Drip, // the head at once, then one byte of the body per dripInterval, for ever
            Trickle, // the head with the body's length at once, then dripBytes of it per dripInterval, then the end
            CutShort, // Content-Length promises missingBytes more than are sent, then the server closes
        };
        QByteArray statusLine = "HTTP/1.1 200 OK";
        Headers headers; // Content-Length (not for Drip) and Connection: close are added
        QByteArray body;
        Mode mode = Mode::Answer;
        qint64 repeat = 1; // the body goes out this many times over, as one body
        bool announceLength = true; // false: no Content-Length, the body ends when the server closes
        std::chrono::milliseconds dripInterval { 50 };
        qint64 dripBytes = 1;
        qint64 missingBytes = 100;
    };

    struct Connection {
        int request = -1; // index of the request answered on it; -1 before one came
        qint64 sent = 0; // bytes of the reply handed to the system
        bool complete = false; // everything the reply's mode sends went out
        bool open = true;
        bool closedByClient = false; // the client, not the server, ended it (first)
    };

    // Listens on a free port of 127.0.0.1 at once; a test cannot go on without.
    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    void enqueue(const Reply& reply) { m_queue.append(reply); }
    // Answers made from the request itself; nothing: the next rule decides.
    using Responder = std::function<std::optional<Reply>(const Request& request)>;
    void setResponder(Responder responder) { m_responder = std::move(responder); }
    void setDefaultReply(const Reply& reply) { m_default = reply; }
    void setPage(const QByteArray& path, const QByteArray& body,
        const QByteArray& contentType = QByteArrayLiteral("text/html; charset=utf-8"));

    const QList<Request>& requests() const { return m_requests; }
    // Requests for one path with one method, in the order they came.
    QList<Request> requestsTo(const QByteArray& path, const QByteArray& method = QByteArrayLiteral("GET")) const;
    void clearRequests() { m_requests.clear(); }

    // Every connection accepted so far, in order, and how many are still open.
    const QList<Connection>& connections() const { return m_connections; }
    int openConnections() const;

    // The value of a field of an application/x-www-form-urlencoded body.
    static std::optional<QString> formValue(const QByteArray& body, const QString& name);
    // A loopback port on which nobody listens: connections are refused.
    static quint16 unusedPort();

Q_SIGNALS:
    // Emitted when a request is complete, before it is answered.
    void requestReceived(int index);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    Reply replyFor(const Request& request);
    void answer(QTcpSocket* socket, const Reply& reply);
    void pump(QTcpSocket* socket);
    void onDisconnected(QTcpSocket* socket);

    // What is still to go out on one connection.
    struct Outgoing {
        int connection = -1;
        QByteArray body;
        qint64 bodyTotal = 0; // bytes of body to send, body repeated
        qint64 bodyQueued = 0;
        qint64 total = -1; // head and body; -1: never ends
        bool serverClosing = false;
        QTimer* drip = nullptr;
    };

    QTcpServer m_server;
    QHash<QTcpSocket*, Outgoing> m_outgoing;
    QList<Connection> m_connections;
    QList<Request> m_requests;
    QList<Reply> m_queue;
    Responder m_responder;
    QHash<QByteArray, Reply> m_pages;
    std::optional<Reply> m_default;
};
