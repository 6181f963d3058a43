#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>
#include <optional>

class QTcpServer;
class QTcpSocket;

// A web server on 127.0.0.1 for tests: it serves fixed pages by path, answers
// any POST with a fixed page and keeps every request it received, body and all.
class StandInWebServer final : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query exactly as sent
        QByteArray path; // target without its query
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit StandInWebServer(QObject* parent = nullptr);

    // Listens on a free port of 127.0.0.1; false when it cannot.
    bool listen();
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    void setPage(const QByteArray& path, const QByteArray& body,
        const QByteArray& contentType = QByteArrayLiteral("text/html; charset=utf-8"));

    QList<Request> requests() const { return m_requests; }
    // Requests for one path with one method, in the order they came.
    QList<Request> requestsTo(const QByteArray& path, const QByteArray& method = QByteArrayLiteral("GET")) const;
    void clearRequests() { m_requests.clear(); }

    // The value of a field of an application/x-www-form-urlencoded body.
    static std::optional<QString> formValue(const QByteArray& body, const QString& name);

signals:
    void requestReceived();

private:
    struct Page {
        QByteArray contentType;
        QByteArray body;
    };

    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);

    QTcpServer* m_server = nullptr;
    QHash<QByteArray, Page> m_pages;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Request> m_requests;
};
