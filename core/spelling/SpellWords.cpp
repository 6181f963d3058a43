#include "SpellWords.h"

namespace {

// One code point of a UTF-16 text and the units it takes.
struct CodePoint {
    char32_t value;
    qsizetype size;
};

CodePoint codePointAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return { QChar::surrogateToUcs4(c, text[i + 1]), 2 };
    return { c.unicode(), 1 };
}

bool isWordLetter(char32_t c) { return QChar::isLetter(c) || QChar::isMark(c); }

bool isDigit(char32_t c) { return QChar::isDigit(c) || QChar::category(c) == QChar::Number_Other; }

bool isWordJoiner(char32_t c) { return c == u'\'' || c == u'’' || c == u'-' || c == u'·'; }

// Marks between a number and what follows it: 1.º, 1,5km, 10:30h, 2-3.
bool isNumberJoiner(char32_t c) { return c == u'.' || c == u',' || c == u':' || c == u'-' || c == u'/'; }

bool startsWithInsensitive(QStringView text, QLatin1StringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// A web address (with a scheme or starting with www.) or an e-mail address
// (name@host.domain), quotes and brackets around it aside.
bool isAddress(QStringView chunk)
{
    qsizetype first = 0;
    while (first < chunk.size() && !chunk[first].isLetterOrNumber())
        ++first;
    const QStringView body = chunk.mid(first);
    if (body.contains(u"://") || startsWithInsensitive(body, QLatin1StringView("www."))
        || startsWithInsensitive(body, QLatin1StringView("mailto:")))
        return true;
    const qsizetype at = body.indexOf(u'@');
    if (at <= 0)
        return false;
    const qsizetype dot = body.indexOf(u'.', at + 2);
    return dot > 0 && dot + 1 < body.size() && body[dot + 1].isLetterOrNumber();
}

// Appends the words of a chunk without blanks that is not an address.
void appendWords(QStringView text, qsizetype from, qsizetype to, QList<SpellWord>& words)
{
    qsizetype i = from;
    while (i < to) {
        CodePoint c = codePointAt(text, i);
        if (!isWordLetter(c.value) && !isDigit(c.value)) {
            i += c.size;
            continue;
        }
        // One token: letters, marks and digits, across single joiners.
        const qsizetype start = i;
        bool hasDigit = false;
        qsizetype end = i;
        while (i < to) {
            c = codePointAt(text, i);
            if (isWordLetter(c.value) || isDigit(c.value)) {
                hasDigit = hasDigit || isDigit(c.value);
                i += c.size;
                end = i;
                continue;
            }
            if (i + c.size >= to)
                break;
            const CodePoint next = codePointAt(text, i + c.size);
            const char32_t previous = text[i - 1].unicode();
            const bool nextInWord = isWordLetter(next.value) || isDigit(next.value);
            const bool joinsWords = isWordJoiner(c.value) && nextInWord;
            const bool joinsNumber
                = isNumberJoiner(c.value) && nextInWord && (isDigit(previous) || isDigit(next.value));
            if (!joinsWords && !joinsNumber)
                break;
            hasDigit = hasDigit || joinsNumber;
            i += c.size;
        }
        if (!hasDigit)
            words.append({ start, end - start });
        i = qMax(i, end);
    }
}

} // namespace

QList<SpellWord> vexa::spellWords(QStringView text)
{
    QList<SpellWord> words;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        while (i < size && text[i].isSpace())
            ++i;
        const qsizetype chunkStart = i;
        while (i < size && !text[i].isSpace())
            ++i;
        if (i > chunkStart && !isAddress(text.mid(chunkStart, i - chunkStart)))
            appendWords(text, chunkStart, i, words);
    }
    return words;
}
