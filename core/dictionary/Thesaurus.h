#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringConverter>
#include <vector>

// A synonym as a thesaurus writes it: the words, and what it says of them
// ("NoRAE", "generic term", "ugs.").
struct Synonym {
    QString word;
    QString mark;
    friend bool operator==(const Synonym&, const Synonym&) = default;
};

// One sense of a word: its part of speech when the thesaurus gives one
// ("noun", "Nom"), and its synonyms in the thesaurus' order.
struct SynonymSense {
    QString partOfSpeech;
    QList<Synonym> synonyms;
    friend bool operator==(const SynonymSense&, const SynonymSense&) = default;
};

// A MyThes thesaurus (.idx and .dat), spoken to in UTF-16 whatever its
// charset. Throws Exception when a file cannot be read or its charset is
// unknown, and from a look-up whose entry is damaged. Not thread-safe: one
// thread at a time.
class Thesaurus final {
public:
    Thesaurus(const QString& idxPath, const QString& datPath);
    Thesaurus(const Thesaurus&) = delete;
    Thesaurus& operator=(const Thesaurus&) = delete;

    // The senses of a word or phrase; a capitalised word not found as written
    // is looked up in small letters.
    QList<SynonymSense> lookUp(const QString& word);
    QString encoding() const { return m_encoding; }

private:
    QList<SynonymSense> lookUpExactly(const QString& word);
    // Where the entries of `word` start in the .dat (some words have two);
    // -1 for a line that says no place.
    QList<qint64> offsetsOf(QByteArrayView word) const;
    // Adds the senses of the entry at `offset` that `senses` lacks.
    void readEntry(qint64 offset, const QString& word, QList<SynonymSense>& senses);
    [[noreturn]] void damaged(const QString& why) const;

    QString m_datPath;
    QByteArray m_index;
    // Where each "word|offset" line starts in m_index, in the file's order.
    std::vector<quint32> m_lines;
    QFile m_data;
    QString m_encoding;
    QStringEncoder m_encoder;
    QStringDecoder m_decoder;
};

namespace vexa {

// Past these an entry is damage: the thesauri of Debian 12 give a word at
// most 1,290 senses (Danish "side") in at most 35 KB (Danish "mand").
constexpr int kMostThesaurusSenses = 10000;
constexpr qint64 kLongestThesaurusEntry = 1 << 20;

// "score (generic term)" -> "score" and "generic term"; "[gos] llebrer" ->
// "llebrer" and "gos".
Synonym synonymOf(QStringView written);
// A synonym written as the word it replaces is: "vivienda" for "Casa" is
// "Vivienda", for "CASA" "VIVIENDA"; otherwise as the thesaurus writes it.
QString inCaseOf(const QString& synonym, const QString& replaced);

} // namespace vexa
