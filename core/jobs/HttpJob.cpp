#include "HttpJob.h"

#include "Exception.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <algorithm>

namespace {

constexpr qint64 kReadWindow = 1 << 20;

QString statusLine(const QNetworkReply& reply, int status)
{
    const QString reason
        = QString::fromLatin1(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    QString line = QStringLiteral("HTTP/1.1 %1").arg(status);
    if (!reason.isEmpty())
        line += QLatin1Char(' ') + reason;
    return line;
}

Exception connectionError(const QNetworkReply& reply, bool headersArrived)
{
    const QString host = reply.url().host();
    const auto broken = [](const QString& message) { return Exception(message, FailureKind::Connection); };
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return broken(QStringLiteral("Conexión rechazada por %1").arg(host));
    case QNetworkReply::RemoteHostClosedError:
        if (headersArrived)
            return broken(QStringLiteral("La respuesta de %1 llegó incompleta").arg(host));
        return broken(vexa::closedBeforeAnswerMessage(host));
    case QNetworkReply::HostNotFoundError:
        return broken(QStringLiteral("No se encuentra el servidor %1").arg(host));
    case QNetworkReply::TimeoutError:
        return broken(QStringLiteral("Se agotó el tiempo de espera de la conexión con %1").arg(host));
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return Exception(
            QStringLiteral("Dirección no válida: \"%1\"").arg(reply.url().toString()), FailureKind::InvalidAddress);
    default:
        break;
    }
    // Qt reports a body that does not inflate with an empty detail.
    if (headersArrived && !reply.rawHeader("Content-Encoding").isEmpty()
        && (reply.error() == QNetworkReply::ProtocolFailure || reply.error() == QNetworkReply::UnknownContentError))
        return Exception(
            QStringLiteral("Error de conexión: la respuesta comprimida no es válida"), FailureKind::InvalidReply);
    QString detail = reply.errorString().trimmed();
    while (detail.endsWith(QLatin1Char(':')))
        detail.chop(1);
    if (detail.isEmpty())
        return broken(QStringLiteral("Error de conexión con %1").arg(host));
    return broken(QStringLiteral("Error de conexión: %1").arg(detail));
}

} // namespace

void HttpJob::ReplyHandle::reset()
{
    if (!reply)
        return;
    QNetworkReply* r = reply;
    reply = nullptr;
    // Only our own connections: Qt's reply reaches its network thread
    // through signals of its own, the abort too.
    QObject::disconnect(r, nullptr, owner, nullptr);
    if (!r->isFinished())
        r->abort();
    r->deleteLater();
}

HttpJob::HttpJob(QNetworkAccessManager& client, const QNetworkRequest& request, const QByteArray& verb,
    const QByteArray& body, QObject* parent)
    : Job(parent)
    , m_client(client)
    , m_request(request)
    , m_verb(verb)
    , m_body(body)
{
}

HttpJob::~HttpJob() = default;

std::unique_ptr<HttpJob> HttpJob::get(QNetworkAccessManager& client, const QUrl& url, const QByteArray& accept)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", accept);
    return std::make_unique<HttpJob>(client, request, QByteArrayLiteral("GET"));
}

QString HttpJob::peerName() const { return m_request.url().host(); }

void HttpJob::run()
{
    QNetworkRequest request = m_request;
    // HTTP/1.1 only, and a redirect is an answer of its own: its status line
    // is the error, never a request to somewhere else.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply* reply = m_verb == "GET" ? m_client.get(request)
        : m_verb == "POST"                 ? m_client.post(request, m_body)
                                           : m_client.sendCustomRequest(request, m_verb, m_body);
    m_reply.reply = reply;
    m_reply.owner = this;
    // Qt's network thread stops reading once this much waits for us, so a
    // fast server cannot fill memory beyond the cap before we see the size.
    // The thread may not have its side of the reply yet and then drops the
    // setting (a form post starts at once): it is given again with the headers.
    m_readWindow = std::min<qint64>(limits().maxBodyBytes + 1, kReadWindow);
    reply->setReadBufferSize(m_readWindow);
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        if (!m_receiving && total > 0)
            setProgress(sent, total);
        else
            madeProgress();
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpJob::onMetaDataChanged);
    connect(reply, &QNetworkReply::readyRead, this, &HttpJob::take);
    connect(reply, &QNetworkReply::downloadProgress, this, [this] { madeProgress(); });
    connect(reply, &QNetworkReply::finished, this, &HttpJob::onFinished);
    if (reply->isFinished())
        onFinished();
}

void HttpJob::release()
{
    m_reply.reset();
    m_result = HttpReply();
}

void HttpJob::onMetaDataChanged()
{
    QNetworkReply* reply = m_reply.reply;
    reply->setReadBufferSize(m_readWindow);
    m_receiving = true;
    // A plain body whose announced size passes the cap ends before it
    // comes; one that fits gets its room at once rather than by doubling.
    bool known = false;
    const qint64 length = reply->rawHeader("Content-Encoding").isEmpty()
        ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known)
        : -1;
    if (known) {
        if (!withinCap(length))
            return;
        m_announced = length;
        if (length > m_result.body.size())
            m_result.body.reserve(length);
    }
    reportDownload();
}

void HttpJob::take()
{
    QNetworkReply* reply = m_reply.reply;
    if (!reply || !isRunning())
        return;
    const qint64 available = reply->bytesAvailable();
    if (available <= 0)
        return;
    if (!withinCap(m_result.body.size() + available))
        return;
    m_result.body += reply->read(available);
    reportDownload();
}

void HttpJob::reportDownload() { setProgress(m_result.body.size(), m_announced); }

bool HttpJob::withinCap(qint64 bytes)
{
    if (bytes <= limits().maxBodyBytes)
        return true;
    // An unsuccessful reply says so even when its body is too large.
    if (!failedOnStatus())
        withinSizeCap(bytes);
    return false;
}

bool HttpJob::failedOnStatus()
{
    const QNetworkReply& reply = *m_reply.reply;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return false;
    const int code = status.toInt();
    if (code >= 200 && code <= 299)
        return false;
    QString message = statusLine(reply, code);
    const QByteArray location = reply.rawHeader("Location");
    if (code >= 300 && code <= 399 && !location.isEmpty()) {
        const QUrl target = reply.url().resolved(QUrl::fromEncoded(location));
        message += QStringLiteral(": %1 responde con una redirección a %2; cambie la URL en la página Configurar.")
                       .arg(reply.url().host(), target.toString());
    }
    fail(Exception(message, FailureKind::HttpStatus, code));
    return true;
}

void HttpJob::onFinished()
{
    if (!isRunning() || !m_reply.reply)
        return;
    if (failedOnStatus())
        return;
    QNetworkReply& reply = *m_reply.reply;
    if (reply.error() != QNetworkReply::NoError) {
        fail(connectionError(reply, reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()));
        return;
    }
    take();
    if (!isRunning())
        return;
    m_result.contentType = QString::fromLatin1(reply.rawHeader("Content-Type"));
    m_reply.reset();
    succeed();
}
