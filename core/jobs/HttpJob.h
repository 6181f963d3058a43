#pragma once

#include "Job.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

struct HttpReply {
    QByteArray body;
    QString contentType;
};

// One HTTP/1.1 exchange as a job. A redirect is an answer of its own, never
// a request to somewhere else; the body is read as it arrives and never held
// beyond the size cap. Progress: the body sent, then the body received, in
// bytes. Fails with the status line of an unsuccessful reply (and where a
// redirect points) and with a Spanish message naming the host for every
// other failure.
class HttpJob final : public Job {
    Q_OBJECT
public:
    HttpJob(QNetworkAccessManager& client, const QNetworkRequest& request, const QByteArray& verb,
        const QByteArray& body = {}, QObject* parent = nullptr);
    ~HttpJob() override;

    // A GET of `url` asking for `accept`.
    static std::unique_ptr<HttpJob> get(QNetworkAccessManager& client, const QUrl& url, const QByteArray& accept);

    // The answer of a job that succeeded.
    const HttpReply& reply() const { return m_result; }
    HttpReply takeReply() { return std::move(m_result); }

protected:
    void run() override;
    void release() override;
    QString peerName() const override;

private:
    void onMetaDataChanged();
    void take();
    void onFinished();
    // The reply's own failure (an unsuccessful status, a refused redirect),
    // which comes before any other.
    bool failedOnStatus();
    bool withinCap(qint64 bytes);
    void reportDownload();

    // Aborts a reply that is still running; the reply goes once its signal
    // has returned, since a job may end inside one.
    struct ReplyHandle {
        QPointer<QNetworkReply> reply;
        QObject* owner = nullptr;
        ~ReplyHandle() { reset(); }
        void reset();
    };

    QNetworkAccessManager& m_client;
    QNetworkRequest m_request;
    QByteArray m_verb;
    QByteArray m_body;
    ReplyHandle m_reply;
    qint64 m_readWindow = 0;
    qint64 m_announced = -1; // the body's announced length, when plain
    bool m_receiving = false; // the headers have come
    HttpReply m_result;
};
