#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <utility>

class QTcpSocket;

// A stand-in web server on 127.0.0.1 for tests: it records every request
// as received and answers each with the next queued reply, the default reply
// when none is queued. A reply may also stay silent or drop the connection.
class LoopbackHttpServer final : public QObject {
    Q_OBJECT
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray version;
        Headers headers;
        QByteArray body;

        // The value of the first header of that name (any case); null if none.
        QByteArray header(const QByteArray& name) const;
    };

    struct Reply {
        enum class Mode { Answer, Silent, Drop };
        QByteArray statusLine = "HTTP/1.1 200 OK";
        Headers headers; // Content-Length and Connection: close are added
        QByteArray body;
        Mode mode = Mode::Answer;
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString& path = QStringLiteral("/")) const;

    void enqueue(const Reply& reply) { m_queue.append(reply); }
    void setDefaultReply(const Reply& reply) { m_default = reply; }
    const QList<Request>& requests() const { return m_requests; }

    // A loopback port on which nobody listens: connections are refused.
    static quint16 unusedPort();

Q_SIGNALS:
    // Emitted when a request is complete, before it is answered.
    void requestReceived(int index);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Reply& reply);

    QTcpServer m_server;
    QList<Request> m_requests;
    QList<Reply> m_queue;
    Reply m_default;
};
