#pragma once

#include "HttpJob.h"

#include <QByteArray>
#include <QString>

// The pure half of a translation request: the form that goes to the web
// translator and the text that is cut out of the page it returns.

namespace vexa {

// "sl=..&tl=..&ie=UTF-8&text=..": fields with an empty value are left out;
// values are UTF-8 with everything but ASCII letters, digits and "-._~"
// escaped as "%HH".
QByteArray translationFormBody(const QString& sourceLanguage, const QString& targetLanguage, const QString& text);

// The charset parameter of a Content-Type value, without quotes and blanks;
// empty when there is none.
QString charsetOfContentType(const QString& contentType);

// The reply body as text in the charset that its Content-Type names; a
// missing or unknown charset reads as ISO-8859-1.
QString decodeReplyBody(const QByteArray& body, const QString& contentType);

// The translation inside the result block of the page, line-break tags
// turned into CR LF and escapes undone. Throws Exception when the page has
// no result block and EConvertError for a bad escape.
// A page handed over as a temporary is cut down in place.
QString extractTranslation(QString page);

// The translation in the web translator's reply: the body decoded, let go,
// and the result cut out, so that a large reply is never held three times.
QString translationOfReply(HttpReply reply);

} // namespace vexa
