/*
 * Percent-escaping in both directions, one UTF-16 code unit at a time, with three small helpers.
 * The decoder turns "+" into a blank and each "%hh" into one code unit of that value, and throws
 * on a bad escape. The encoder passes ASCII letters, digits and "-._", writes a blank as "+" or
 * "%20", and escapes other Latin-1 code units as one "%HH". Anything above Latin-1 becomes the
 * escapes of its UTF-8 octets.
 */
#include "UrlEscaping.h"

#include "Exception.h"

namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, so the decoder can reject
// a bad escape with one test.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

void appendEscape(QString& out, unsigned value)
{
    static const char digits[] = "0123456789ABCDEF";
    out += QLatin1Char('%');
    out += QLatin1Char(digits[(value >> 4) & 0xF]);
    out += QLatin1Char(digits[value & 0xF]);
}

bool isUnreserved(char16_t u)
{
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'.'
        || u == u'_';
}

} // namespace

QString UrlDecodeText(const QString& text)
{
    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    const QChar* s = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('%')) {
            // Both digits must lie before the end. For "%4" at the end of the text, i + 2 == n, so
            // both values are -1 and the call throws. For "%41" with n = 3, hi = 4 and lo = 1,
            // which gives 'A'.
            const int hi = i + 2 < n ? hexValue(s[i + 1]) : -1;
            const int lo = i + 2 < n ? hexValue(s[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                throw EConvertError(QStringLiteral("Invalid hex digit in URL"));
            // The result is one code unit from 0 to 255, so "%C3%A9" gives two Latin-1 characters
            // rather than one UTF-8 character.
            result += QChar(char16_t(hi * 16 + lo));
            // Skips the two digits; the loop's own ++i then moves past the escape.
            i += 2;
        } else if (c == QLatin1Char('+')) {
            result += QLatin1Char(' ');
        } else {
            result += c;
        }
    }
    return result;
}

QString UrlEncodeText(const QString& text, bool spaceAsPlus)
{
    QString result;
    // This is room for every unit escaped once; a character beyond Latin-1 can need up to nine or
    // twelve characters, and the string grows for them.
    result.reserve(text.size() * 3);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (isUnreserved(u)) {
            result += QChar(u);
        } else if (u == u' ') {
            if (spaceAsPlus)
                result += QLatin1Char('+');
            else
                result += QLatin1String("%20");
        } else if (u <= 0xFF) {
            // "~" (0x7E) gives "%7E" and "é" (0xE9) gives "%E9".
            appendEscape(result, u);
        } else {
            // Beyond Latin-1 there is no one-octet form: send the UTF-8 octets,
            // of the whole code point when a surrogate pair is complete.
            const qsizetype len = (QChar::isHighSurrogate(u) && i + 1 < n && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
            // A lone surrogate has no UTF-8 form, so it is sent as U+FFFD, whose octets are
            // "%EF%BF%BD".
            const QString unit
                = (len == 1 && QChar::isSurrogate(u)) ? QString(QChar::ReplacementCharacter) : text.mid(i, len);
            const QByteArray utf8 = unit.toUtf8();
            for (const char octet : utf8)
                appendEscape(result, static_cast<unsigned char>(octet));
            // After a complete pair, this skips the low surrogate just sent.
            i += len - 1;
        }
    }
    return result;
}
