#include "TextSplit.h"

#include <algorithm>
#include <optional>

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

bool pairAt(QStringView text, qsizetype i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
}

// The code units of the character at `i`.
qsizetype unitsAt(QStringView text, qsizetype i) { return pairAt(text, i) ? 2 : 1; }

qsizetype bytesAt(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (pairAt(text, i))
        return 4;
    // Qt sends a lone surrogate as "?".
    if (QChar::isSurrogate(c))
        return 1;
    return 3;
}

// How far a stretch from `from` may reach before `to`: whole characters,
// and never less than one, whatever the bound.
qsizetype reachOf(QStringView text, qsizetype from, qsizetype to, qsizetype maxBytes)
{
    qsizetype at = from;
    qsizetype bytes = 0;
    while (at < to && bytes + bytesAt(text, at) <= maxBytes) {
        bytes += bytesAt(text, at);
        at += unitsAt(text, at);
    }
    return at > from ? at : std::min(to, from + unitsAt(text, from));
}

// A run of blanks between two words.
struct Run {
    qsizetype start = 0;
    qsizetype end = 0;
};

// The stretch ends before `end`; the next one starts at `next`.
struct Cut {
    qsizetype end = 0;
    qsizetype next = 0;
};

// Where a stretch from `start` ends: at the last run of blanks in reach that
// holds a paragraph's end, else the last after a sentence, else the last;
// with none, as far as it reaches. For `spans` the stretch keeps the blanks
// that fit after it, a paragraph's line break only when it fits, and the
// next one starts after the run's last line break (its indent stays with
// it); otherwise blanks belong to neither.
Cut cutOf(QStringView text, qsizetype start, qsizetype end, qsizetype maxBytes, bool spans)
{
    const qsizetype reach = reachOf(text, start, end, maxBytes);
    if (reach == end)
        return { end, end };
    const auto paragraphEnd = [&](const Run& run) {
        for (qsizetype i = run.start; i < run.end; ++i) {
            if (spans ? text[i] == u'\n' : isLineBreak(text[i]))
                return !spans || i < reach;
        }
        return false;
    };
    std::optional<Run> found[3]; // a paragraph's end, a sentence's, any
    for (qsizetype i = reach; i > start; --i) {
        if (!isBlank(text[i]) || isBlank(text[i - 1]))
            continue;
        Run run { i, i };
        while (run.end < end && isBlank(text[run.end]))
            ++run.end;
        if (paragraphEnd(run)) {
            found[0] = run;
            break;
        }
        if (!found[1] && endsSentence(text, i))
            found[1] = run;
        if (!found[2])
            found[2] = run;
    }
    const auto best = std::find_if(std::begin(found), std::end(found), [](const auto& f) { return f.has_value(); });
    if (best == std::end(found))
        return { reach, reach };
    const Run run = **best;
    if (!spans)
        return { run.start, run.end };

    qsizetype firstBreak = -1;
    qsizetype lastNewlineInReach = -1;
    qsizetype lastBreak = -1;
    for (qsizetype i = run.start; i < run.end; ++i) {
        if (!isLineBreak(text[i]))
            continue;
        if (firstBreak < 0)
            firstBreak = i;
        if (text[i] == u'\n' && i < reach)
            lastNewlineInReach = i;
        lastBreak = i;
    }
    const qsizetype stretchEnd
        = lastNewlineInReach >= 0 ? lastNewlineInReach + 1 : std::min(reach, firstBreak >= 0 ? firstBreak : run.end);
    return { stretchEnd, lastBreak >= 0 ? lastBreak + 1 : run.end };
}

} // namespace

QString TextPieces::joined(const QStringList& translated) const
{
    QString text = gaps.value(0);
    for (qsizetype i = 0; i < translated.size(); ++i)
        text += translated.at(i) + gaps.value(i + 1);
    return text;
}

namespace vexa {

qsizetype utf8Size(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); i += unitsAt(text, i))
        bytes += bytesAt(text, i);
    return bytes;
}

TextPieces splitText(const QString& text, qsizetype maxBytes)
{
    const QStringView all(text);
    qsizetype begin = 0;
    qsizetype end = all.size();
    while (begin < end && isBlank(all[begin]))
        ++begin;
    while (end > begin && isBlank(all[end - 1]))
        --end;

    TextPieces result;
    result.gaps.append(all.left(begin).toString());
    for (qsizetype start = begin; start < end;) {
        const Cut cut = cutOf(all, start, end, maxBytes, false);
        result.pieces.append(all.sliced(start, cut.end - start).toString());
        if (cut.end < end)
            result.gaps.append(all.sliced(cut.end, cut.next - cut.end).toString());
        start = cut.next;
    }
    if (begin < end)
        result.gaps.append(all.sliced(end).toString());
    return result;
}

QList<TextSpan> splitAtParagraphs(const QString& text, qsizetype maxBytes)
{
    QList<TextSpan> spans;
    const QStringView all(text);
    for (qsizetype start = 0; start < all.size();) {
        const Cut cut = cutOf(all, start, all.size(), maxBytes, true);
        if (!all.sliced(start, cut.end - start).trimmed().isEmpty())
            spans << TextSpan { start, cut.end - start };
        start = cut.next;
    }
    return spans;
}

} // namespace vexa
