/*
 * Builds the POST of a form body with a URL-encoded content type, an Accept header and a fixed
 * User-Agent, and returns it as an HttpJob owned by the caller.
 */
#include "FormPost.h"

#include <QNetworkRequest>
#include <QUrl>

std::unique_ptr<HttpJob> vexa::postForm(QNetworkAccessManager& client, const QString& url, const QByteArray& body)
{
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    return std::make_unique<HttpJob>(client, request, QByteArrayLiteral("POST"), body);
}
