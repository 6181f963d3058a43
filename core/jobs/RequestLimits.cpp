/*
 * Formats durations and sizes for the error messages.
 */
#include "RequestLimits.h"

namespace vexa {

QString secondsText(std::chrono::milliseconds duration)
{
    // 200 ms gives "0.2".
    return QString::number(std::chrono::duration<double>(duration).count());
}

QString sizeText(qint64 bytes)
{
    // Only exact multiples take a unit: 16777216 gives "16 MB", 1536 gives "1536 bytes".
    if (bytes >= (qint64(1) << 20) && bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(bytes >> 10);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString sizeCapMessage(const QString& peer, qint64 maxBytes)
{
    return QStringLiteral("La respuesta de %1 supera el límite de %2").arg(peer, sizeText(maxBytes));
}

} // namespace vexa
