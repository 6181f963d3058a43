#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>

// The bounds every translation request keeps, whichever engine answers it:
// no progress for `stall` ends it, and so does `deadline` after the start
// whatever arrives; a reply body may hold at most `maxBodyBytes`.
struct RequestLimits {
    std::chrono::milliseconds stall { 30000 };
    std::chrono::milliseconds deadline { 120000 };
    qint64 maxBodyBytes = qint64(16) << 20;
};

namespace vexa {

// "30", "0.2": seconds as the error messages give them.
QString secondsText(std::chrono::milliseconds duration);
// "16 MB", "64 KB", "1000 bytes".
QString sizeText(qint64 bytes);
// "La respuesta de Apertium supera el límite de 16 MB"
QString sizeCapMessage(const QString& peer, qint64 maxBytes);

} // namespace vexa
