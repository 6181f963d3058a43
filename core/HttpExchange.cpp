#include "HttpExchange.h"

#include "Exception.h"
#include "InputFreeWait.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>

namespace {

constexpr qint64 kReadWindow = 1 << 20;

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const
    {
        reply->disconnect();
        if (!reply->isFinished())
            reply->abort();
        delete reply;
    }
};

QString statusLine(const QNetworkReply& reply, int status)
{
    const QString reason
        = QString::fromLatin1(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    QString line = QStringLiteral("HTTP/1.1 %1").arg(status);
    if (!reason.isEmpty())
        line += QLatin1Char(' ') + reason;
    return line;
}

QString connectionError(const QNetworkReply& reply, bool headersArrived, std::chrono::milliseconds stallLimit)
{
    const QString host = reply.url().host();
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Conexión rechazada por %1").arg(host);
    case QNetworkReply::RemoteHostClosedError:
        if (headersArrived)
            return QStringLiteral("La respuesta de %1 llegó incompleta").arg(host);
        return QStringLiteral("%1 cerró la conexión antes de responder").arg(host);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("No se encuentra el servidor %1").arg(host);
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Se agotó el tiempo de espera de la conexión con %1").arg(host);
    case QNetworkReply::OperationCanceledError:
        // Our own aborts are told apart by the caller; what is left is the
        // transfer time limit.
        return QStringLiteral("%1 no respondió en %2 segundos").arg(host, vexa::secondsText(stallLimit));
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return QStringLiteral("Dirección no válida: \"%1\"").arg(reply.url().toString());
    default:
        break;
    }
    // Qt reports a body that does not inflate with an empty detail.
    if (headersArrived && !reply.rawHeader("Content-Encoding").isEmpty()
        && (reply.error() == QNetworkReply::ProtocolFailure || reply.error() == QNetworkReply::UnknownContentError))
        return QStringLiteral("Error de conexión: la respuesta comprimida no es válida");
    QString detail = reply.errorString().trimmed();
    while (detail.endsWith(QLatin1Char(':')))
        detail.chop(1);
    if (detail.isEmpty())
        return QStringLiteral("Error de conexión con %1").arg(host);
    return QStringLiteral("Error de conexión: %1").arg(detail);
}

} // namespace

namespace vexa {

HttpReply exchangeHttp(QNetworkAccessManager& client, QNetworkRequest request, const QByteArray& verb,
    const QByteArray& body, const RequestLimits& limits, std::optional<QDeadlineTimer> end)
{
    request.setTransferTimeout(int(limits.stall.count()));
    // HTTP/1.1 only, and a redirect is an answer of its own: its status line
    // is the error, never a request to somewhere else.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QDeadlineTimer deadline(limits.deadline);
    if (end && *end < deadline)
        deadline = *end;

    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(verb == "GET" ? client.get(request)
            : verb == "POST"                                               ? client.post(request, body)
                             : client.sendCustomRequest(request, verb, body));
    // Qt's network thread stops reading once this much waits for us, so a
    // fast server cannot fill memory beyond the cap before we see the size.
    // The thread may not have its side of the reply yet and then drops the
    // setting (a form post starts at once): it is given again with the headers.
    const qint64 readWindow = std::min<qint64>(limits.maxBodyBytes + 1, kReadWindow);
    reply->setReadBufferSize(readWindow);
    QByteArray received;
    bool tooLarge = false;
    bool overdue = false;
    QEventLoop loop;
    const auto take = [&] {
        if (tooLarge)
            return;
        const qint64 available = reply->bytesAvailable();
        if (available <= 0)
            return;
        if (received.size() + available > limits.maxBodyBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        received += reply->read(available);
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        reply->setReadBufferSize(readWindow);
        // A plain body whose announced size passes the cap ends before it
        // comes; one that fits gets its room at once rather than by doubling.
        if (!reply->rawHeader("Content-Encoding").isEmpty())
            return;
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (!known)
            return;
        if (length > limits.maxBodyBytes) {
            tooLarge = true;
            reply->abort();
        } else if (length > received.size()) {
            received.reserve(length);
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        overdue = true;
        reply->abort();
    });
    timer.start(std::chrono::milliseconds(deadline.remainingTime()));
    if (!reply->isFinished())
        waitWithoutInput(loop);
    timer.stop();

    const QString host = reply->url().host();
    if (!reply->isFinished())
        throw Exception(QStringLiteral("La petición a %1 se interrumpió").arg(host));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        throw Exception(statusLine(*reply, status.toInt()));
    if (overdue)
        throw Exception(QStringLiteral("%1 tardó más de %2 segundos en responder")
                            .arg(host, secondsText(std::chrono::milliseconds(limits.deadline))));
    const auto throwIfTooLarge = [&] {
        if (tooLarge)
            throw Exception(
                QStringLiteral("La respuesta de %1 supera el límite de %2").arg(host, sizeText(limits.maxBodyBytes)));
    };
    throwIfTooLarge();
    if (reply->error() != QNetworkReply::NoError)
        throw Exception(connectionError(*reply, status.isValid(), limits.stall));
    take();
    throwIfTooLarge();
    return { received, QString::fromLatin1(reply->rawHeader("Content-Type")) };
}

HttpReply getHttp(QNetworkAccessManager& client, const QUrl& url, const QByteArray& accept, const RequestLimits& limits,
    std::optional<QDeadlineTimer> end)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", accept);
    return exchangeHttp(client, request, QByteArrayLiteral("GET"), {}, limits, end);
}

} // namespace vexa
