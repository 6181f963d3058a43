#include "TextPieces.h"

#include <algorithm>

namespace {

bool isBlank(QChar c) { return c.isSpace(); }

bool isLineBreak(QChar c) { return c == u'\n' || c == u'\r'; }

bool endsSentence(QStringView text, qsizetype at)
{
    // Closing quotes and brackets may follow the sign.
    while (at > 0 && QStringView(u"\"')]»”’").contains(text[at - 1]))
        --at;
    return at > 0 && QStringView(u".!?…").contains(text[at - 1]);
}

qsizetype utf8Size(QChar c)
{
    if (c.unicode() < 0x80)
        return 1;
    if (c.unicode() < 0x800 || c.isSurrogate()) // a pair is four bytes, two each
        return 2;
    return 3;
}

} // namespace

QString TextPieces::joined(const QStringList& translated) const
{
    QString text = gaps.value(0);
    for (qsizetype i = 0; i < translated.size(); ++i)
        text += translated.at(i) + gaps.value(i + 1);
    return text;
}

TextPieces vexa::splitText(const QString& text, qsizetype maxBytes)
{
    const QStringView all(text);
    qsizetype begin = 0;
    qsizetype end = all.size();
    while (begin < end && isBlank(all[begin]))
        ++begin;
    while (end > begin && isBlank(all[end - 1]))
        --end;

    TextPieces result;
    if (begin == end) {
        result.gaps.append(text);
        return result;
    }
    result.gaps.append(all.left(begin).toString());
    qsizetype start = begin;
    while (start < end) {
        // How far a piece from `start` may reach, whole characters only.
        qsizetype reach = start;
        qsizetype bytes = 0;
        while (reach < end && bytes + utf8Size(all[reach]) <= maxBytes) {
            bytes += utf8Size(all[reach]);
            ++reach;
        }
        if (reach < end && all[reach].isLowSurrogate() && reach > start + 1)
            --reach;
        // Never less than a character, whatever the bound.
        if (reach == start)
            reach = std::min(end, start + (all[start].isHighSurrogate() ? 2 : 1));
        if (reach == end) {
            result.pieces.append(all.sliced(start, end - start).toString());
            break;
        }
        // The last run of blanks in reach that holds a line break, else the
        // last after a sentence, else the last; it must leave a piece before it.
        qsizetype cut[3] = { -1, -1, -1 };
        for (qsizetype i = reach; i > start; --i) {
            if (!isBlank(all[i]) || isBlank(all[i - 1]))
                continue;
            // A run of blanks starts at i.
            qsizetype runEnd = i;
            bool lineBreak = false;
            for (; runEnd < end && isBlank(all[runEnd]); ++runEnd)
                lineBreak = lineBreak || isLineBreak(all[runEnd]);
            if (lineBreak && cut[0] < 0)
                cut[0] = i;
            if (endsSentence(all, i) && cut[1] < 0)
                cut[1] = i;
            if (cut[2] < 0)
                cut[2] = i;
            if (cut[0] >= 0)
                break;
        }
        qsizetype pieceEnd = reach;
        for (const qsizetype c : cut) {
            if (c >= 0) {
                pieceEnd = c;
                break;
            }
        }
        qsizetype next = pieceEnd;
        while (next < end && isBlank(all[next]))
            ++next;
        result.pieces.append(all.sliced(start, pieceEnd - start).toString());
        result.gaps.append(all.sliced(pieceEnd, next - pieceEnd).toString());
        start = next;
    }
    result.gaps.append(all.sliced(end).toString());
    return result;
}
