#pragma once

#include "HttpJob.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QNetworkAccessManager;

namespace vexa {

// The exchange that posts one form as the web translator expects it: its
// reply is the body with its Content-Type.
std::unique_ptr<HttpJob> postForm(QNetworkAccessManager& client, const QString& url, const QByteArray& body);

} // namespace vexa
