/*
 * Converts plain text to the escaped, bracketed stream the Apertium programs read, and converts it
 * back, each in a single pass over the bytes. Deformatting moves blank runs longer than
 * kLongestBlankInStream into longBlanks and leaves numbered references in their place.
 * Reformatting needs that same list to restore them, so both calls must work on the same stream.
 */
#include "PlainTextFormat.h"

namespace {

// '~' counts as a blank like space, tab, CR and LF, so it goes inside brackets instead of being
// escaped.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '~'; }

bool isMarkup(char c)
{
    switch (c) {
    case '\\':
    case '<':
    case '>':
    case '[':
    case ']':
    case '^':
    case '$':
    case '@':
    case '/':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

constexpr QByteArrayView kSentenceEnd = ".[]";

} // namespace

vexa::ApertiumStream vexa::deformatPlainText(QByteArrayView text)
{
    ApertiumStream stream;
    QByteArray& out = stream.text;
    // Leaves about one eighth extra, plus 8 bytes, for escapes and brackets; the array still grows
    // past this when needed.
    out.reserve(text.size() + text.size() / 8 + 8);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = text[i];
        if (isBlank(c)) {
            qsizetype j = i;
            while (j < n && isBlank(text[j]))
                ++j;
            const QByteArrayView run = text.sliced(i, j - i);
            const bool last = j == n;
            // Example: "a\n\nb" becomes "a.[][\n\n]b.[]". The run holds an empty line, and the
            // final ".[]" comes from the end of the loop.
            if (last || run.contains("\n\n") || run.contains("\r\n\r\n"))
                out += kSentenceEnd;
            // A lone space stays bare, but two spaces become "[  ]".
            if (run == " ") {
                out += ' ';
            } else if (run.size() > kLongestBlankInStream) {
                // References count from 0 in order of appearance: the first run of 9000 blanks
                // becomes "[@0]".
                out += "[@" + QByteArray::number(stream.longBlanks.size()) + ']';
                stream.longBlanks.append(run.toByteArray());
            } else {
                out += '[';
                out += run;
                out += ']';
            }
            // Returning here gives a text that ends in blanks one sentence end, placed before
            // them: "a " becomes "a.[] ". No second one is added after the loop.
            if (last)
                return stream;
            i = j;
            continue;
        }
        // A NUL ends a blank run like any other byte, and leaves nothing.
        if (c != '\0') {
            if (isMarkup(c))
                out += '\\';
            out += c;
        }
        ++i;
    }
    // Reached only when the text does not end in blanks; an empty text yields just ".[]".
    out += kSentenceEnd;
    return stream;
}

QByteArray vexa::reformatPlainText(QByteArrayView stream, const QList<QByteArray>& longBlanks)
{
    QByteArray out;
    out.reserve(stream.size());
    const qsizetype n = stream.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = stream[i];
        if (c == '.' && stream.sliced(i).startsWith(kSentenceEnd)) {
            i += kSentenceEnd.size();
        } else if (c == '\\' && i + 1 < n && isMarkup(stream[i + 1])) {
            out += stream[i + 1];
            i += 2;
        } else if (c == '[' && i + 2 < n && stream[i + 1] == '@') {
            const qsizetype close = stream.indexOf(']', i + 2);
            // For "[@" with no closing bracket or an empty name, only the '[' is skipped, and the
            // '@' and what follows are read as ordinary bytes.
            if (close < 0 || close == i + 2) {
                ++i; // a bracket alone
                continue;
            }
            const QByteArrayView name = stream.sliced(i + 2, close - i - 2);
            // Names of 10 or more characters are rejected, so `at` stays within qsizetype. A
            // non-digit also rejects the name. A rejected or out-of-range reference is consumed
            // and writes nothing. Example: "[@12]" writes longBlanks[12].
            bool ours = name.size() < 10;
            qsizetype at = 0;
            for (const char digit : name) {
                ours = ours && digit >= '0' && digit <= '9';
                at = at * 10 + (digit - '0');
            }
            if (ours && at < longBlanks.size())
                out += longBlanks.at(at);
            i = close + 1;
        } else {
            // The brackets left here are the wrappers of blank runs, so dropping them leaves the
            // run itself.
            if (c != '[' && c != ']' && c != '\0')
                out += c;
            ++i;
        }
    }
    return out;
}
