#include "BilingualEntry.h"

// The entry is read by one set of templates, for the page (UTF-16) and for
// the index of translations (the dictionary's own UTF-8 bytes, without a
// string made for each part): both find the same terms, because every sign
// that counts is ASCII.
namespace {

char32_t at(QStringView v, qsizetype i) { return v[i].unicode(); }
char32_t at(QByteArrayView v, qsizetype i) { return quint8(v[i]); }

// How many units the blank at i takes: ASCII white space and the no-break space.
qsizetype blankAt(QStringView v, qsizetype i)
{
    const char16_t c = v[i].unicode();
    return (c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0xa0) ? 1 : 0;
}
qsizetype blankAt(QByteArrayView v, qsizetype i)
{
    const auto c = quint8(v[i]);
    if (c == ' ' || (c >= '\t' && c <= '\r'))
        return 1;
    return (c == 0xc2 && i + 1 < v.size() && quint8(v[i + 1]) == 0xa0) ? 2 : 0;
}

template <typename View> View trimmed(View v)
{
    qsizetype from = 0;
    qsizetype to = v.size();
    while (from < to) {
        const qsizetype n = blankAt(v, from);
        if (!n)
            break;
        from += n;
    }
    // A trailing no-break space: its second unit ends the text.
    while (to > from && (blankAt(v, to - 1) == 1 || (to - 2 >= from && blankAt(v, to - 2) == 2)))
        to -= blankAt(v, to - 1) == 1 ? 1 : 2;
    return v.sliced(from, to - from);
}

bool isDigit(char32_t c) { return c >= u'0' && c <= u'9'; }

// "1. correr" and " 3." start a sense; "60.ª, 60.º" is a translation.
template <typename View> bool startsSense(View line, View* rest)
{
    qsizetype i = 0;
    while (i < line.size() && blankAt(line, i))
        i += blankAt(line, i);
    const qsizetype digits = i;
    while (i < line.size() && isDigit(at(line, i)))
        ++i;
    if (i == digits || i >= line.size() || at(line, i) != u'.')
        return false;
    ++i;
    if (i < line.size() && !blankAt(line, i))
        return false;
    *rest = trimmed(line.sliced(i));
    return true;
}

// Some entries end a line of translations with the next sense's number
// ("casa 2."), which belongs to no translation.
template <typename View> View withoutStrayNumber(View line)
{
    const qsizetype end = line.size();
    if (end == 0 || at(line, end - 1) != u'.')
        return line;
    qsizetype i = end - 1;
    while (i > 0 && isDigit(at(line, i - 1)))
        --i;
    if (i == end - 1 || i == 0 || !blankAt(line, i - 1))
        return line;
    return trimmed(line.first(i));
}

char32_t closerOf(char32_t c)
{
    switch (c) {
    case u'(':
        return u')';
    case u'<':
        return u'>';
    case u'[':
        return u']';
    default:
        return 0;
    }
}

template <typename View> qsizetype indexOf(View v, char32_t c, qsizetype from)
{
    for (qsizetype i = from; i < v.size(); ++i) {
        if (at(v, i) == c)
            return i;
    }
    return -1;
}

// Calls term(start, length) for each run outside brackets and remark(start,
// length) for the inside of each bracket pair of a part.
template <typename View, typename Term, typename Remark> void splitPart(View part, Term term, Remark remark)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < part.size(); ++i) {
        const char32_t closer = closerOf(at(part, i));
        const qsizetype close = closer ? indexOf(part, closer, i + 1) : -1;
        if (close < 0)
            continue;
        term(from, i - from);
        remark(i + 1, close - i - 1);
        i = close;
        from = close + 1;
    }
    term(from, part.size() - from);
}

// "race, run (fast); dash": calls onPart for each piece between the commas
// and semicolons that stand outside brackets.
template <typename View, typename F> void forEachPart(View line, F onPart)
{
    int depth = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char32_t c = at(line, i);
        if (closerOf(c)) {
            ++depth;
        } else if ((c == u')' || c == u'>' || c == u']') && depth > 0) {
            --depth;
        } else if ((c == u',' || c == u';') && depth == 0) {
            onPart(line.sliced(from, i - from));
            from = i + 1;
        }
    }
    onPart(line.sliced(from));
}

// The lines after the headword's: the first line of a sense holds its
// translations, the others explain it.
template <typename View, typename Sense, typename Translations, typename Note>
void forEachLine(View text, Sense onSense, Translations onTranslations, Note onNote)
{
    bool senseHasTranslationLine = false;
    qsizetype start = indexOf(text, u'\n', 0);
    while (start >= 0 && start < text.size()) {
        ++start;
        qsizetype end = indexOf(text, u'\n', start);
        if (end < 0)
            end = text.size();
        const View raw = text.sliced(start, end - start);
        start = end;
        View rest;
        if (startsSense(raw, &rest)) {
            onSense();
            onTranslations(withoutStrayNumber(rest));
            senseHasTranslationLine = true;
            continue;
        }
        const View line = trimmed(raw);
        if (line.isEmpty())
            continue;
        if (!senseHasTranslationLine) {
            onTranslations(withoutStrayNumber(line));
            senseHasTranslationLine = true;
        } else {
            onNote(line);
        }
    }
}

// Blanks collapsed to one and trimmed, as the keys are compared.
QString collapsed(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (blankAt(QStringView(text), i)) {
            blank = true;
            continue;
        }
        if (blank && !out.isEmpty())
            out += u' ';
        blank = false;
        out += text[i];
    }
    return out;
}

BilingualTerm termOf(QStringView part)
{
    QString term;
    QStringList remarks;
    splitPart(
        part, [&](qsizetype from, qsizetype length) { term += part.sliced(from, length); },
        [&](qsizetype from, qsizetype length) {
            const QString remark = collapsed(part.sliced(from, length).toString());
            if (!remark.isEmpty())
                remarks << remark;
        });
    return { collapsed(term), remarks.join(QStringLiteral("; ")) };
}

} // namespace

QString vexa::collapsedBlanks(const QString& text) { return collapsed(text); }

BilingualEntry vexa::parseBilingualEntry(const QString& headword, QStringView text)
{
    BilingualEntry entry;
    entry.headword = headword;
    const qsizetype firstEnd = indexOf(text, u'\n', 0);
    const QStringView first = firstEnd < 0 ? text : text.first(firstEnd);
    const qsizetype open = first.lastIndexOf(u'<');
    const qsizetype close = first.lastIndexOf(u'>');
    if (open >= 0 && close > open)
        entry.partOfSpeech = collapsed(first.sliced(open + 1, close - open - 1).toString());

    BilingualSense sense;
    auto finish = [&] {
        if (!sense.translations.isEmpty())
            entry.senses << sense;
        sense = BilingualSense();
    };
    forEachLine(
        text, finish,
        [&](QStringView line) {
            forEachPart(line, [&](QStringView part) {
                const BilingualTerm t = termOf(part);
                if ((!t.term.isEmpty() || !t.remark.isEmpty()) && !sense.translations.contains(t))
                    sense.translations << t;
            });
        },
        [&](QStringView line) {
            while (line.startsWith(u'}'))
                line = trimmed(line.sliced(1));
            if (!line.isEmpty())
                sense.notes << line.toString();
        });
    finish();
    return entry;
}

void vexa::forEachTranslation(QByteArrayView text, const std::function<void(QByteArrayView term)>& onTerm)
{
    // Reused for every term: the index is made without a string per term.
    QByteArray term;
    forEachLine(
        text, [] {},
        [&](QByteArrayView line) {
            forEachPart(line, [&](QByteArrayView part) {
                term.resize(0);
                bool blank = false;
                splitPart(
                    part,
                    [&](qsizetype from, qsizetype length) {
                        for (qsizetype i = from; i < from + length;) {
                            if (const qsizetype n = blankAt(part, i)) {
                                blank = true;
                                i += n;
                                continue;
                            }
                            if (blank && !term.isEmpty())
                                term += ' ';
                            blank = false;
                            term += part[i++];
                        }
                    },
                    [](qsizetype, qsizetype) {});
                if (!term.isEmpty())
                    onTerm(term);
            });
        },
        [](QByteArrayView) {});
}
