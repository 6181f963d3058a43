#pragma once

#include "HttpJob.h"
#include "RequestLimits.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

namespace vexa {

// One HttpJob run to its end with vexa::runJob, within `limits` and by `end`
// when that comes first; throws its failure, or ECancelled.
HttpReply exchangeHttp(QNetworkAccessManager& client, const QNetworkRequest& request, const QByteArray& verb,
    const QByteArray& body, const RequestLimits& limits, std::optional<QDeadlineTimer> end = std::nullopt);

// A GET of url through exchangeHttp, asking for `accept`.
HttpReply getHttp(QNetworkAccessManager& client, const QUrl& url, const QByteArray& accept, const RequestLimits& limits,
    std::optional<QDeadlineTimer> end = std::nullopt);

} // namespace vexa
