/*
 * Reads a MyThes thesaurus. The whole .idx is held in memory and scanned once for where each
 * "word|offset" line starts, so a look-up is a binary search over those starts, then a read of
 * only that word's entries from the .dat. lookUp normalises the word, lookUpExactly encodes it
 * into the file's charset, offsetsOf finds every offset the index gives it, and readEntry parses
 * each entry and merges its senses into one list. The encoder, decoder and .dat position are
 * shared state that every look-up changes. Damage found while reading throws through damaged(),
 * which names the .dat.
 */
#include "Thesaurus.h"

#include "Exception.h"

#include <algorithm>
#include <cstring>

namespace {

// Byte by byte, as the .idx is sorted.
int compareBytes(QByteArrayView a, QByteArrayView b)
{
    // Compares the shared prefix with memcmp, which orders bytes as unsigned values, and only then
    // puts the shorter first: "casa" comes before "casas" because their first four bytes match.
    const qsizetype common = std::min(a.size(), b.size());
    const int c = common ? std::memcmp(a.data(), b.data(), size_t(common)) : 0;
    return c != 0 ? c : (a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0);
}

QByteArrayView withoutLineEnd(QByteArrayView line)
{
    // Removes a whole run of trailing '\n' and '\r', so "\r\n" lines parse like '\n' lines.
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    return line;
}

} // namespace

// Leading "[...]" groups and trailing "(...)" groups become marks, the leading ones first: "[gos]
// llebrer (col.)" gives the word "llebrer" and the mark "gos, col.". A '[' with no ']' or a ')'
// with no '(' ends the peeling and stays in the word, and empty groups add no mark.
Synonym vexa::synonymOf(QStringView written)
{
    Synonym s;
    QStringView rest = written.trimmed();
    QStringList marks;
    while (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0)
            break;
        marks << rest.mid(1, close - 1).trimmed().toString();
        rest = rest.mid(close + 1).trimmed();
    }
    QStringList trailing;
    while (rest.endsWith(u')')) {
        const qsizetype open = rest.lastIndexOf(u'(');
        if (open < 0)
            break;
        // The groups are read from the end, so prepending keeps them in written order; the slice
        // leaves out both parentheses.
        trailing.prepend(rest.mid(open + 1, rest.size() - open - 2).trimmed().toString());
        rest = rest.left(open).trimmed();
    }
    s.word = rest.toString();
    marks += trailing;
    marks.removeAll(QString());
    s.mark = marks.join(QStringLiteral(", "));
    return s;
}

// Only letters count. Two or more letters, all capitals, give the synonym in capitals; otherwise a
// capital first letter capitalises the synonym's first letter. So "A" gives "Vivienda", not
// "VIVIENDA", and a word with no letters leaves the synonym unchanged.
QString vexa::inCaseOf(const QString& synonym, const QString& replaced)
{
    int letters = 0;
    bool allCapitals = true;
    for (const QChar c : replaced) {
        if (!c.isLetter())
            continue;
        ++letters;
        allCapitals = allCapitals && c.isUpper();
    }
    if (letters > 1 && allCapitals)
        return synonym.toUpper();
    const auto first = std::find_if(replaced.cbegin(), replaced.cend(), [](QChar c) { return c.isLetter(); });
    if (first == replaced.cend() || !first->isUpper())
        return synonym;
    QString capitalised = synonym;
    for (QChar& c : capitalised) {
        if (c.isLetter()) {
            c = c.toUpper();
            break;
        }
    }
    return capitalised;
}

Thesaurus::Thesaurus(const QString& idxPath, const QString& datPath)
    : m_datPath(datPath)
    , m_data(datPath)
{
    QFile index(idxPath);
    if (!index.open(QIODevice::ReadOnly) || (m_index = index.readAll()).isEmpty())
        throw Exception(vexa::unreadableFileMessage(idxPath));
    if (!m_data.open(QIODevice::ReadOnly) || m_data.size() == 0)
        throw Exception(vexa::unreadableFileMessage(datPath));

    // The charset, the number of entries, then a "word|offset" line for each.
    qsizetype end = m_index.indexOf('\n');
    if (end < 0)
        end = m_index.size();
    m_encoding = QString::fromLatin1(withoutLineEnd(QByteArrayView(m_index).first(end)).trimmed());
    const QByteArray name = m_encoding.toLatin1();
    m_encoder = QStringEncoder(name.constData(), QStringConverter::Flag::Stateless);
    m_decoder = QStringDecoder(name.constData(), QStringConverter::Flag::Stateless);
    if (m_encoding.isEmpty() || !m_encoder.isValid() || !m_decoder.isValid())
        throw Exception(QStringLiteral("juego de caracteres desconocido «%1» en %2").arg(m_encoding, idxPath));
    // Skips the second line, the count of entries, which is not used.
    end = m_index.indexOf('\n', end + 1);
    for (qsizetype start = end < 0 ? m_index.size() : end + 1; start < m_index.size(); start = end + 1) {
        end = m_index.indexOf('\n', start);
        if (end < 0)
            end = m_index.size();
        // Only lines holding '|' are kept, so a blank last line is not.
        if (QByteArrayView(m_index).sliced(start, end - start).contains('|'))
            m_lines.push_back(quint32(start));
    }
}

void Thesaurus::damaged(const QString& why) const { throw Exception(vexa::damagedFileMessage(m_datPath, why)); }

QList<qint64> Thesaurus::offsetsOf(QByteArrayView word) const
{
    const auto wordAt = [this](quint32 start) {
        const QByteArrayView rest = QByteArrayView(m_index).sliced(start);
        return rest.first(rest.indexOf('|'));
    };
    QList<qint64> offsets;
    // lower_bound needs m_lines in compareBytes order, which holds when the .idx is sorted byte by
    // byte. The loop then takes every following line with the same word.
    auto it = std::lower_bound(m_lines.cbegin(), m_lines.cend(), word,
        [&](quint32 start, QByteArrayView w) { return compareBytes(wordAt(start), w) < 0; });
    for (; it != m_lines.cend() && compareBytes(wordAt(*it), word) == 0; ++it) {
        // Skips "word|". Text that is not a number, or is a negative one, gives -1, and readEntry
        // throws on it.
        const QByteArrayView rest = QByteArrayView(m_index).sliced(*it + word.size() + 1);
        const qsizetype end = rest.indexOf('\n');
        bool ok = false;
        const qint64 offset = (end < 0 ? rest : rest.first(end)).trimmed().toLongLong(&ok);
        offsets << (ok && offset >= 0 ? offset : -1);
    }
    return offsets;
}

QList<SynonymSense> Thesaurus::lookUp(const QString& word)
{
    // NFC lets composed and decomposed accents match the same index bytes, and simplified()
    // collapses spaces inside a phrase.
    const QString w = word.normalized(QString::NormalizationForm_C).simplified();
    QList<SynonymSense> senses = lookUpExactly(w);
    if (senses.isEmpty() && w != w.toLower())
        senses = lookUpExactly(w.toLower());
    return senses;
}

QList<SynonymSense> Thesaurus::lookUpExactly(const QString& word)
{
    QList<SynonymSense> senses;
    const QByteArray bytes = m_encoder.encode(word);
    // A word the charset cannot encode gives no senses; resetting the encoder's state keeps it
    // from affecting the next look-up.
    if (m_encoder.hasError()) {
        m_encoder.resetState();
        return senses;
    }
    if (bytes.isEmpty() || bytes.contains('|'))
        return senses;
    for (const qint64 offset : offsetsOf(bytes))
        readEntry(offset, word, senses);
    return senses;
}

void Thesaurus::readEntry(qint64 offset, const QString& word, QList<SynonymSense>& senses)
{
    if (offset < 0 || offset >= m_data.size() || !m_data.seek(offset))
        damaged(QStringLiteral("el índice pone la entrada de «%1» fuera del archivo").arg(word));

    // "word|count", then a line for each sense. Read a little at a time,
    // never more than an entry can hold.
    QByteArray entry;
    bool atEnd = false;
    // Gives the end of the line that starts at `from`, reading until a newline appears. Each read
    // takes as much as is already held, but at least 4096 bytes, so the buffer grows to 4096,
    // 8192, then 16384 bytes, and never past kLongestThesaurusEntry + 1. Holding more than the
    // limit with no line end throws. At the end of the file a last line with no newline is
    // accepted, but a line that would start past the data throws.
    const auto lineEnd = [&](qsizetype from) {
        for (;;) {
            const qsizetype newline = entry.indexOf('\n', from);
            if (newline >= 0)
                return newline;
            if (atEnd) {
                if (from >= entry.size())
                    damaged(QStringLiteral("el archivo acaba dentro de la entrada de «%1»").arg(word));
                return entry.size();
            }
            if (entry.size() > vexa::kLongestThesaurusEntry)
                damaged(
                    QStringLiteral("la entrada de «%1» pasa de %2 bytes").arg(word).arg(vexa::kLongestThesaurusEntry));
            const QByteArray more = m_data.read(std::min<qint64>(
                std::max<qsizetype>(entry.size(), 4096), vexa::kLongestThesaurusEntry + 1 - entry.size()));
            atEnd = more.isEmpty();
            entry += more;
        }
    };
    qsizetype end = lineEnd(0);
    const QByteArrayView header = withoutLineEnd(QByteArrayView(entry).first(end));
    const qsizetype bar = header.indexOf('|');
    bool ok = false;
    const qint64 count = bar < 0 ? -1 : header.sliced(bar + 1).trimmed().toLongLong(&ok);
    if (!ok || count < 0)
        damaged(QStringLiteral("la entrada de «%1» no dice cuántos sentidos tiene").arg(word));
    // senses already holds what earlier entries of the word gave, so the cap covers all of its
    // entries together.
    if (senses.size() + count > vexa::kMostThesaurusSenses)
        damaged(QStringLiteral("la entrada de «%1» dice tener %2 sentidos, y ningún diccionario de sinónimos pasa "
                               "de %3")
                    .arg(word)
                    .arg(senses.size() + count)
                    .arg(vexa::kMostThesaurusSenses));

    for (qint64 i = 0; i < count; ++i) {
        const qsizetype from = end + 1;
        end = lineEnd(from);
        const QString line = m_decoder.decode(withoutLineEnd(QByteArrayView(entry).sliced(from, end - from)));
        // A line that does not decode cleanly is still used; the reset clears the error before the
        // next line.
        if (m_decoder.hasError())
            m_decoder.resetState();
        // "(noun)|dwelling|home": the part of speech, then the synonyms.
        const QStringList fields = line.split(u'|');
        SynonymSense sense;
        QString partOfSpeech = fields.first().trimmed();
        // "(noun)" becomes "noun", and "-" leaves the part of speech empty.
        if (partOfSpeech.startsWith(u'(') && partOfSpeech.endsWith(u')'))
            partOfSpeech = partOfSpeech.mid(1, partOfSpeech.size() - 2).trimmed();
        if (partOfSpeech != QLatin1String("-"))
            sense.partOfSpeech = partOfSpeech;
        for (qsizetype j = 1; j < fields.size(); ++j) {
            const Synonym s = vexa::synonymOf(fields.at(j));
            if ((!s.word.isEmpty() || !s.mark.isEmpty()) && !sense.synonyms.contains(s))
                sense.synonyms << s;
        }
        // Senses with no synonyms are dropped, and so are senses equal to one already held, such
        // as a repeat from the word's second entry.
        if (!sense.synonyms.isEmpty() && !senses.contains(sense))
            senses << sense;
    }
}
