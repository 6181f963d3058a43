#include "Exception.h"

Exception::Exception(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

QString Exception::message() const { return QString::fromUtf8(what()); }

ECancelled::ECancelled()
    : Exception(QStringLiteral("Cancelado"))
{
}
