#pragma once

#include "BilingualEntry.h"
#include "DictzipFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

// One dictd database: its .index (headword, offset and length of the entry,
// numbers in dictd's base64) and its .dict.dz text. Words are found whatever
// their case. It can also be read backwards, from the translations to the
// headwords, once indexTranslations() has run. Throws Exception naming the
// file for anything it cannot read.
class DictdDatabase final {
public:
    DictdDatabase(const QString& indexPath, const QString& dataPath);
    DictdDatabase(const DictdDatabase&) = delete;
    DictdDatabase& operator=(const DictdDatabase&) = delete;

    // The texts of the entries of `word`, in the index's order.
    QList<QByteArray> entryTexts(const QString& word);
    // The same entries, read as FreeDict writes them.
    QList<BilingualEntry> lookUp(const QString& word);

    struct Key {
        quint64 hash;
        quint32 line; // where its line starts in the index
        bool operator<(const Key& other) const { return hash < other.hash; }
    };
    // What tells one version of an .index file from another.
    struct IndexIdentity {
        qint64 size = -1;
        qint64 modified = 0; // ms since the epoch
        size_t hash = 0; // of the contents
        friend bool operator==(const IndexIdentity&, const IndexIdentity&) = default;
    };
    // The translations of every entry, as keys to the entries' lines.
    struct TranslationIndex {
        std::vector<Key> keys;
        IndexIdentity index; // of the .index file it was made from
    };
    // Reads every entry of the files once to index their translations: the
    // slow part. Uses no database object, so it runs in any thread; it gives
    // up, with an empty index, once `stop` is set.
    static TranslationIndex buildTranslationIndex(
        const QString& indexPath, const QString& dataPath, const std::atomic<bool>* stop = nullptr);
    // Takes an index made from this database's files; false, taking nothing,
    // for one made from another version of the .index file.
    bool setTranslationIndex(TranslationIndex index);
    void indexTranslations() { setTranslationIndex(buildTranslationIndex(m_indexPath, m_dataPath)); }
    bool hasTranslationIndex() const { return m_translationsIndexed; }
    // The headwords that one of whose translations is `term`, whatever its
    // case; empty until the translations are indexed.
    QStringList headwordsTranslatedAs(const QString& term) const;

    qsizetype headwordCount() const { return qsizetype(m_headwords.size()); }
    // What its indexes take in memory.
    qsizetype memoryBytes() const;

private:
    struct Line {
        QByteArrayView headword; // empty when `start` is no entry's line
        qint64 offset = 0;
        qint64 length = 0;
    };
    // Reads an index file into `bytes` and its headwords' keys, sorted.
    static IndexIdentity readIndex(const QString& path, QByteArray& bytes, std::vector<Key>& headwords);
    static Line lineAt(const QByteArray& index, quint32 start);
    std::vector<quint32> linesOf(const std::vector<Key>& keys, const QByteArray& folded) const;

    QString m_indexPath;
    QString m_dataPath;
    QByteArray m_index;
    IndexIdentity m_indexIdentity;
    std::vector<Key> m_headwords;
    std::vector<Key> m_translations;
    bool m_translationsIndexed = false;
    DictzipFile m_data;
};

namespace vexa {

// Past this an entry's length is damage: FreeDict's longest are a few KB.
constexpr qint64 kLongestDictdEntry = 1 << 20;

// A dictd base64 number ("EGh" is 16 417); -1 for anything else.
qint64 dictdNumber(QByteArrayView digits);
// A word as the databases compare it: composed characters, single blanks,
// capitals of the Latin alphabets as small letters, in UTF-8.
QByteArray dictdFolded(const QString& word);

} // namespace vexa
