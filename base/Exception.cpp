#include "Exception.h"

Exception::Exception(const QString& message, FailureKind kind, int code)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_code(code)
{
}

QString Exception::message() const { return QString::fromUtf8(what()); }

ECancelled::ECancelled()
    : Exception(QStringLiteral("Cancelado"), FailureKind::Cancelled)
{
}
