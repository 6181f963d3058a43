/*
 * Builds the form posted to the web translator and turns its reply page back into text. The body
 * is decoded by its Content-Type charset, the result block is cut out, line-break tags become CR
 * LF and escapes are undone. translationOfReply runs decoding and extraction in that order and
 * frees the raw bytes between the two.
 */
#include "Translation.h"

#include "Exception.h"
#include "UrlEscaping.h"

#include <QStringDecoder>
#include <QUrl>

namespace {

const QLatin1String kResultStart("<div id=result_box dir=\"ltr\">");
const QLatin1String kResultEnd("</div>");

// ASCII letters only: no other character folds to one of the tag's letters.
bool matchesAt(QStringView text, qsizetype at, QLatin1String lowerPattern)
{
    // Also rejects a negative start, which occurs when a '<' lies fewer than `anchor` characters
    // into the text.
    if (at < 0 || at + lowerPattern.size() > text.size())
        return false;
    for (qsizetype k = 0; k < lowerPattern.size(); ++k) {
        char16_t c = text[at + k].unicode();
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        if (c != lowerPattern[k].unicode())
            return false;
    }
    return true;
}

// Replaces every occurrence of a pattern holding one "<", left to right, any
// letter case. One pass that builds a new string: QString::replace moves the
// tail once per batch of matches and turns quadratic on large pages.
QString replaceTag(const QString& text, QLatin1String lowerPattern, QLatin1String with)
{
    const QStringView view(text);
    // The offset of '<' in the pattern, e.g. 1 for " <br>". Each '<' found at lt is tried as the
    // pattern beginning at lt - anchor.
    const qsizetype anchor = lowerPattern.indexOf(QLatin1Char('<'));
    QString result;
    qsizetype from = 0;
    qsizetype scan = anchor;
    qsizetype lt;
    while ((lt = view.indexOf(u'<', scan)) >= 0) {
        const qsizetype start = lt - anchor;
        if (!matchesAt(view, start, lowerPattern)) {
            scan = lt + 1;
            continue;
        }
        // The result stays null until the first match, so a text without one is returned unchanged
        // and no new string is built.
        if (result.isNull())
            result.reserve(text.size());
        result.append(view.mid(from, start - from));
        result.append(with);
        from = start + lowerPattern.size();
        // The search resumes after the match, so matches never overlap. In " <br> <br> ", the
        // first pass replaces only the first tag, because the second tag's leading blank was
        // consumed; the "<br> " pass then takes the second.
        scan = from + anchor;
    }
    // A match always ends past index 0, so from == 0 means nothing matched.
    if (from == 0)
        return text;
    result.append(view.mid(from));
    return result;
}

} // namespace

QByteArray vexa::translationFormBody(const QString& sourceLanguage, const QString& targetLanguage, const QString& text)
{
    // "ie" has no pointer and takes utf8Name, so it is always sent. Empty values are skipped: an
    // empty text gives "sl=en&tl=es&ie=UTF-8".
    const std::pair<const char*, const QString*> fields[] = {
        { "sl", &sourceLanguage },
        { "tl", &targetLanguage },
        { "ie", nullptr },
        { "text", &text },
    };
    static const QString utf8Name = QStringLiteral("UTF-8");
    QByteArray body;
    for (const auto& [name, value] : fields) {
        const QString& v = value ? *value : utf8Name;
        if (v.isEmpty())
            continue;
        if (!body.isEmpty())
            body += '&';
        body += name;
        body += '=';
        body += QUrl::toPercentEncoding(v);
    }
    return body;
}

QString vexa::charsetOfContentType(const QString& contentType)
{
    const auto params = QStringView(contentType).split(u';');
    // Starts at 1 because the first piece is the media type. Example: "text/html;
    // Charset=\"utf-8\"" gives "utf-8"; the name is compared without regard to case.
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QStringView param = params.at(i).trimmed();
        const qsizetype eq = param.indexOf(u'=');
        if (eq < 0 || param.left(eq).trimmed().compare(u"charset", Qt::CaseInsensitive) != 0)
            continue;
        QString value = param.mid(eq + 1).toString();
        // Quotes and white space are removed anywhere in the value, not only at its ends.
        value.removeIf([](QChar c) { return c == u'"' || c == u'\'' || c.isSpace(); });
        return value;
    }
    return {};
}

QString vexa::decodeReplyBody(const QByteArray& body, const QString& contentType)
{
    const QString charset = vexa::charsetOfContentType(contentType);
    if (!charset.isEmpty()) {
        // Stateless: a trailing incomplete character is kept as a replacement
        // character instead of vanishing.
        QStringDecoder decoder(charset.toLatin1().constData(), QStringDecoder::Flag::Stateless);
        // An unknown charset name makes the decoder invalid, and the body falls through to
        // Latin-1, which maps every byte.
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromLatin1(body);
}

QString vexa::extractTranslation(QString page)
{
    // Unlike the br tags, the start tag must match exactly, including letter case.
    const qsizetype start = page.indexOf(kResultStart);
    if (start < 0)
        throw Exception(
            QStringLiteral("La respuesta del servicio no contiene ninguna traducción"), FailureKind::InvalidReply);
    const qsizetype from = start + kResultStart.size();
    const qsizetype end = page.indexOf(kResultEnd, from);
    // A start tag without a closing tag gives an empty translation rather than an exception.
    if (end < 0)
        return {};

    QString text = std::move(page);
    // Truncating first keeps `end` valid, since removing the front would shift it.
    text.truncate(end);
    text.remove(0, from);
    // CRs are removed first, so every line break in the result comes from a br tag.
    text.removeIf([](QChar c) { return c == u'\r'; });
    // Order matters: a tag loses the blanks on both sides before one side.
    const QLatin1String crlf("\r\n");
    text = replaceTag(text, QLatin1String(" <br> "), crlf);
    text = replaceTag(text, QLatin1String("<br> "), crlf);
    text = replaceTag(text, QLatin1String(" <br>"), crlf);
    text = replaceTag(text, QLatin1String("<br>"), crlf);
    return UrlDecodeText(text);
}

QString vexa::translationOfReply(HttpReply reply)
{
    QString page = vexa::decodeReplyBody(reply.body, reply.contentType);
    // The reply was taken by value, so its bytes can be freed before extraction builds more
    // strings.
    reply.body = QByteArray();
    return vexa::extractTranslation(std::move(page));
}
