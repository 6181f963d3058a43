#include "TextSpans.h"

namespace {

qsizetype unitBytes(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    // A pair of surrogates is one character of four bytes, counted on its
    // first half; Qt sends a lone one as "?".
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
        return 4;
    if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(text[i - 1].unicode()))
        return 0;
    if (QChar::isSurrogate(c))
        return 1;
    return 3;
}

bool isBlank(QStringView text) { return text.trimmed().isEmpty(); }

bool endsSentence(QChar c) { return c == u'.' || c == u'!' || c == u'?' || c == u'…' || c == u':' || c == u';'; }

// Where a paragraph too long for one request is cut, at most `maxBytes`
// after `from`: at a blank after a sentence's end, else at a blank, else as
// far as fits.
qsizetype cutOf(QStringView text, qsizetype from, qsizetype to, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype fits = from;
    while (fits < to) {
        const qsizetype b = unitBytes(text, fits);
        if (bytes + b > maxBytes)
            break;
        bytes += b;
        // A pair goes whole or not at all.
        fits += b == 4 ? 2 : 1;
    }
    if (fits >= to)
        return to;
    qsizetype atBlank = -1;
    for (qsizetype i = fits; i > from; --i) {
        const QChar left = text[i - 1];
        const bool blankRight = text[i].isSpace();
        if (!left.isSpace() && !blankRight)
            continue;
        if ((blankRight && endsSentence(left)) || (left.isSpace() && i - 2 >= from && endsSentence(text[i - 2])))
            return i;
        if (atBlank < 0)
            atBlank = i;
    }
    if (atBlank > from)
        return atBlank;
    // Not even one character fits: it goes alone.
    return fits > from ? fits : from + (unitBytes(text, from) == 4 ? 2 : 1);
}

} // namespace

namespace vexa {

qsizetype utf8Size(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes += unitBytes(text, i);
    return bytes;
}

QList<TextSpan> splitAtParagraphs(const QString& text, qsizetype maxBytes)
{
    QList<TextSpan> spans;
    const QStringView view(text);
    const auto add = [&](qsizetype from, qsizetype to) {
        if (to > from && !isBlank(view.sliced(from, to - from)))
            spans << TextSpan { from, to - from };
    };
    qsizetype start = 0; // of the stretch being gathered
    qsizetype bytes = 0;
    qsizetype paragraph = 0;
    while (paragraph < text.size()) {
        const qsizetype lineBreak = text.indexOf(u'\n', paragraph);
        const qsizetype end = lineBreak < 0 ? text.size() : lineBreak + 1;
        const qsizetype size = utf8Size(view.sliced(paragraph, end - paragraph));
        if (bytes + size > maxBytes) {
            add(start, paragraph);
            start = paragraph;
            bytes = 0;
        }
        if (size > maxBytes) {
            qsizetype from = paragraph;
            while (from < end) {
                const qsizetype cut = cutOf(view, from, end, maxBytes);
                add(from, cut);
                from = cut;
            }
            start = end;
        } else {
            bytes += size;
        }
        paragraph = end;
    }
    add(start, text.size());
    return spans;
}

} // namespace vexa
