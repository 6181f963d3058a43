#pragma once

#include <QList>
#include <QString>
#include <QStringConverter>
#include <memory>

class MyThes;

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
};

// A MyThes thesaurus (.idx and .dat), spoken to in UTF-16 whatever its
// charset. Throws Exception when a file cannot be read or its charset is
// unknown. Not thread-safe: one thread at a time.
class Thesaurus final {
public:
    Thesaurus(const QString& idxPath, const QString& datPath);
    ~Thesaurus();
    Thesaurus(const Thesaurus&) = delete;
    Thesaurus& operator=(const Thesaurus&) = delete;

    // The senses of a word or phrase; a capitalised word not found as written
    // is looked up in small letters.
    QList<SynonymSense> lookUp(const QString& word);
    QString encoding() const { return m_encoding; }

private:
    QList<SynonymSense> lookUpExactly(const QString& word);

    std::unique_ptr<MyThes> m_thesaurus;
    QString m_encoding;
    QStringEncoder m_encoder;
    QStringDecoder m_decoder;
};

namespace vexa {

// "score (generic term)" -> "score" and "generic term"; "[gos] llebrer" ->
// "llebrer" and "gos".
Synonym synonymOf(QStringView written);
// A synonym written as the word it replaces is: "vivienda" for "Casa" is
// "Vivienda", for "CASA" "VIVIENDA"; otherwise as the thesaurus writes it.
QString inCaseOf(const QString& synonym, const QString& replaced);

} // namespace vexa
