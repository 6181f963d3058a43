/*
 * Reads a dictd database and finds words without regard to case. readIndex() loads the whole
 * .index text and keeps, for each headword line, a Key holding the hash of its folded headword and
 * the byte where the line starts, sorted by hash. A lookup folds the word the same way, finds its
 * keys with equal_range in linesOf(), and reparses each line with lineAt(). It then compares the
 * folded headword again, because different words can share a hash, and reads the entry from the
 * DictzipFile. buildTranslationIndex() makes a second key list, from each translation back to its
 * entry's line, tied to the .index by IndexIdentity so setTranslationIndex() can refuse one built
 * from another version of the file.
 */
#include "DictdDatabase.h"

#include "Exception.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>

namespace {

// dictd's entries about the database itself, not words.
bool isMetaEntry(QByteArrayView headword)
{
    // Headwords with these prefixes describe the database; leaving them out of the keys means they
    // are never found as words.
    return headword.startsWith("00database") || headword.startsWith("00-database-");
}

// Capitals of the two-byte part of UTF-8 (Latin, Greek, Cyrillic) and of
// ASCII become small letters; anything else stays as it is. Each byte of the
// folded text goes to `put`.
template <typename Put> void fold(QByteArrayView utf8, Put put)
{
    const qsizetype n = utf8.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = quint8(utf8[i]);
        if (c < 0x80) {
            put(c >= 'A' && c <= 'Z' ? quint8(c + ('a' - 'A')) : c);
        } else if ((c & 0xe0) == 0xc0 && i + 1 < n && (quint8(utf8[i + 1]) & 0xc0) == 0x80) {
            const char32_t point = ((c & 0x1fu) << 6) | (quint8(utf8[i + 1]) & 0x3fu);
            char32_t lower = QChar::toLower(point);
            // A lower case that would fall into ASCII or need three bytes would change the length,
            // so the letter stays as it is then; one byte out for each byte in, so "É" becomes C3
            // A9.
            if (lower < 0x80 || lower > 0x7ff)
                lower = point;
            put(quint8(0xc0 | (lower >> 6)));
            put(quint8(0x80 | (lower & 0x3f)));
            ++i;
        } else {
            // Lead bytes of longer sequences, stray continuation bytes and broken pairs pass
            // unchanged.
            put(c);
        }
    }
}

// FNV-1a of the folded text, made without a copy of it.
quint64 foldedHash(QByteArrayView utf8)
{
    quint64 h = 14695981039346656037ULL;
    // Hashing the bytes fold() emits gives the same value as hashing folded(utf8), so readIndex()
    // keys headwords without building folded copies.
    fold(utf8, [&h](quint8 c) {
        h ^= c;
        h *= 1099511628211ULL;
    });
    return h;
}

QByteArray folded(QByteArrayView utf8)
{
    QByteArray out;
    out.reserve(utf8.size());
    fold(utf8, [&out](quint8 c) { out += char(c); });
    return out;
}

} // namespace

qint64 vexa::dictdNumber(QByteArrayView digits)
{
    // Digits run most significant first, A to Z for 0 to 25, a to z for 26 to 51, 0 to 9 for 52 to
    // 61, then + and /: "Bc" is 1 × 64 + 28 = 92. Ten digits make at most 60 bits, so value * 64
    // never overflows qint64.
    if (digits.isEmpty() || digits.size() > 10)
        return -1;
    qint64 value = 0;
    for (const char c : digits) {
        int d;
        if (c >= 'A' && c <= 'Z')
            d = c - 'A';
        else if (c >= 'a' && c <= 'z')
            d = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            d = c - '0' + 52;
        else if (c == '+')
            d = 62;
        else if (c == '/')
            d = 63;
        else
            return -1;
        value = value * 64 + d;
    }
    return value;
}

QByteArray vexa::dictdFolded(const QString& word)
{
    // NFC first turns "e" plus a combining accent into the single two-byte "é" that fold() can
    // lower; blanks are then collapsed so that spacing does not matter.
    return folded(vexa::collapsedBlanks(word.normalized(QString::NormalizationForm_C)).toUtf8());
}

DictdDatabase::DictdDatabase(const QString& indexPath, const QString& dataPath)
    : m_indexPath(indexPath)
    , m_dataPath(dataPath)
    , m_data(dataPath)
{
    // The index is read whole here, so a damaged file throws before the object exists.
    m_indexIdentity = readIndex(indexPath, m_index, m_headwords);
}

DictdDatabase::IndexIdentity DictdDatabase::readIndex(
    const QString& path, QByteArray& bytes, std::vector<Key>& headwords)
{
    QFile index(path);
    if (!index.open(QIODevice::ReadOnly))
        throw Exception(vexa::unreadableFileMessage(path));
    IndexIdentity identity;
    // Modification time, size and a hash of the contents together tell this version of the file
    // apart for setTranslationIndex().
    identity.modified = index.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
    bytes = index.readAll();
    if (index.error() != QFileDevice::NoError)
        throw Exception(vexa::unreadableFileMessage(path));
    identity.size = bytes.size();
    identity.hash = qHash(QByteArrayView(bytes));

    int lineNumber = 0;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        // The last line may lack its newline.
        if (end < 0)
            end = bytes.size();
        ++lineNumber;
        const QByteArrayView line(bytes.constData() + start, end - start);
        if (!line.trimmed().isEmpty()) {
            // An entry line is headword, tab, offset, tab, length, and may have a further field
            // after a third tab.
            const qsizetype tab1 = line.indexOf('\t');
            const qsizetype tab2 = tab1 < 0 ? -1 : line.indexOf('\t', tab1 + 1);
            qsizetype tab3 = tab2 < 0 ? -1 : line.indexOf('\t', tab2 + 1);
            if (tab3 < 0)
                tab3 = line.size();
            const qint64 length = tab2 < 0 ? -1 : vexa::dictdNumber(line.sliced(tab2 + 1, tab3 - tab2 - 1));
            // With fewer than two tabs the length is already -1, so the offset field is never
            // sliced from a missing tab; both numbers must parse.
            if (length < 0 || vexa::dictdNumber(line.sliced(tab1 + 1, tab2 - tab1 - 1)) < 0)
                throw Exception(vexa::damagedFileMessage(
                    path, QStringLiteral("la línea %1 no es una entrada de dictd").arg(lineNumber)));
            if (length > vexa::kLongestDictdEntry)
                throw Exception(vexa::damagedFileMessage(path,
                    QStringLiteral("la línea %1 da a su entrada %2 bytes, y ninguna entrada de diccionario pasa de %3")
                        .arg(lineNumber)
                        .arg(length)
                        .arg(vexa::kLongestDictdEntry)));
            // Some indexes hold headwords with blanks around them, or none.
            const QByteArrayView headword = line.first(tab1).trimmed();
            if (!headword.isEmpty() && !isMetaEntry(headword))
                headwords.push_back({ foldedHash(headword), quint32(start) });
        }
        start = end + 1;
    }
    // Key's operator< compares only the hash, so equal_range() in linesOf() gathers every line
    // with one hash.
    std::sort(headwords.begin(), headwords.end());
    return identity;
}

DictdDatabase::Line DictdDatabase::lineAt(const QByteArray& index, quint32 start)
{
    // Keys come from this index, but one that did not would point anywhere.
    if (start >= quint32(index.size()) || (start > 0 && index.at(start - 1) != '\n'))
        return {};
    qsizetype end = index.indexOf('\n', start);
    if (end < 0)
        end = index.size();
    const QByteArrayView line(index.constData() + start, end - start);
    const qsizetype tab1 = line.indexOf('\t');
    const qsizetype tab2 = tab1 < 0 ? -1 : line.indexOf('\t', tab1 + 1);
    // Fewer than two tabs is no entry line.
    if (tab2 < 0)
        return {};
    qsizetype tab3 = line.indexOf('\t', tab2 + 1);
    if (tab3 < 0)
        tab3 = line.size();
    const Line read { line.first(tab1).trimmed(), vexa::dictdNumber(line.sliced(tab1 + 1, tab2 - tab1 - 1)),
        vexa::dictdNumber(line.sliced(tab2 + 1, tab3 - tab2 - 1)) };
    // A number that does not parse gives the empty Line, whose empty headword callers skip.
    return read.offset < 0 || read.length < 0 ? Line() : read;
}

std::vector<quint32> DictdDatabase::linesOf(const std::vector<Key>& keys, const QByteArray& foldedWord) const
{
    std::vector<quint32> lines;
    // The search compares only hashes; the 0 given as line plays no part.
    const auto [from, to] = std::equal_range(keys.begin(), keys.end(), Key { foldedHash(foldedWord), 0 });
    for (auto it = from; it != to; ++it)
        lines.push_back(it->line);
    // Sorting by start gives the index's own order, which entryTexts() promises.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

QList<QByteArray> DictdDatabase::entryTexts(const QString& word)
{
    const QByteArray key = vexa::dictdFolded(word);
    QList<QByteArray> texts;
    if (key.isEmpty())
        return texts;
    for (const quint32 start : linesOf(m_headwords, key)) {
        const Line line = lineAt(m_index, start);
        // Equal hashes could still be different words, so the folded headword must match the key
        // exactly.
        if (!line.headword.isEmpty() && folded(line.headword) == key)
            texts << m_data.read(line.offset, line.length);
    }
    return texts;
}

QList<BilingualEntry> DictdDatabase::lookUp(const QString& word)
{
    QList<BilingualEntry> entries;
    const QByteArray key = vexa::dictdFolded(word);
    if (key.isEmpty())
        return entries;
    for (const quint32 start : linesOf(m_headwords, key)) {
        const Line line = lineAt(m_index, start);
        if (line.headword.isEmpty() || folded(line.headword) != key)
            continue;
        const QByteArray text = m_data.read(line.offset, line.length);
        entries << vexa::parseBilingualEntry(QString::fromUtf8(line.headword), QString::fromUtf8(text));
    }
    return entries;
}

DictdDatabase::TranslationIndex DictdDatabase::buildTranslationIndex(
    const QString& indexPath, const QString& dataPath, const std::atomic<bool>* stop)
{
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    QByteArray index;
    std::vector<Key> headwords;
    TranslationIndex result;
    result.index = readIndex(indexPath, index, headwords);
    DictzipFile data(dataPath);

    // In the order of the text, so that each chunk inflates once.
    std::vector<std::pair<Line, quint32>> entries;
    entries.reserve(headwords.size());
    for (const Key& headword : headwords)
        entries.emplace_back(lineAt(index, headword.line), headword.line);
    std::sort(
        entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first.offset < b.first.offset; });

    std::vector<Key>& keys = result.keys;
    keys.reserve(headwords.size() * 2);
    for (const auto& [line, start] : entries) {
        if (stopped())
            return {};
        // Read as the page reads it, so that what the page links finds it.
        const QString text = QString::fromUtf8(data.read(line.offset, line.length));
        for (const BilingualSense& sense : vexa::parseBilingualEntry(QString(), text).senses) {
            for (const BilingualTerm& t : sense.translations) {
                if (!t.term.isEmpty())
                    keys.push_back({ foldedHash(vexa::dictdFolded(t.term)), start });
            }
        }
    }
    // Unlike Key's operator<, this order also compares lines, so unique() can remove a term listed
    // twice in one entry.
    std::sort(keys.begin(), keys.end(),
        [](const Key& a, const Key& b) { return a.hash < b.hash || (a.hash == b.hash && a.line < b.line); });
    keys.erase(std::unique(keys.begin(), keys.end(),
                   [](const Key& a, const Key& b) { return a.hash == b.hash && a.line == b.line; }),
        keys.end());
    // The reservation guessed two terms per entry; unused room is given back.
    keys.shrink_to_fit();
    return result;
}

bool DictdDatabase::setTranslationIndex(TranslationIndex index)
{
    // An index made from another version of the file would point anywhere.
    if (!(index.index == m_indexIdentity))
        return false;
    m_translations = std::move(index.keys);
    // From here on headwordsTranslatedAs() answers instead of returning nothing.
    m_translationsIndexed = true;
    return true;
}

QStringList DictdDatabase::headwordsTranslatedAs(const QString& term) const
{
    QStringList headwords;
    const QByteArray key = vexa::dictdFolded(term);
    if (key.isEmpty() || !m_translationsIndexed)
        return headwords;
    // seen holds folded headwords, so entries for one word written in different case appear once,
    // in index order.
    QList<QByteArray> seen;
    for (const quint32 start : linesOf(m_translations, key)) {
        const QByteArrayView headword = lineAt(m_index, start).headword;
        if (headword.isEmpty())
            continue;
        const QByteArray f = folded(headword);
        if (seen.contains(f))
            continue;
        seen << f;
        headwords << QString::fromUtf8(headword);
    }
    return headwords;
}

qsizetype DictdDatabase::memoryBytes() const
{
    // Counts the index text and both key vectors by their capacity; the .dict.dz data is not
    // included.
    return m_index.capacity() + qsizetype((m_headwords.capacity() + m_translations.capacity()) * sizeof(Key));
}
