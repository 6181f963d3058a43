#pragma once

#include "SpellWords.h"

#include <QHash>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <memory>

class Hunspell;
class IgnoredWords;

// One Hunspell dictionary, spoken to in UTF-16: words go to it and come back
// in the dictionary's own charset. Verdicts are remembered, so a word is
// looked up once. Not thread-safe: one thread at a time.
class SpellDictionary final {
public:
    // Throws Exception when a file is missing or unreadable or the charset is
    // one we cannot convert to.
    SpellDictionary(const QString& affPath, const QString& dicPath);
    ~SpellDictionary();
    SpellDictionary(const SpellDictionary&) = delete;
    SpellDictionary& operator=(const SpellDictionary&) = delete;

    bool isCorrect(const QString& word);
    // At most max replacements for a word, best first, never the word itself.
    QStringList suggestions(const QString& word, int max);
    // The base forms of an inflected word ("corrieron" -> "correr"), the word
    // itself among them when it is one; empty for a word it does not know.
    QStringList stems(const QString& word);
    // The dictionary's charset as its .aff file names it ("UTF-8", "ISO8859-1").
    QString encoding() const { return m_encoding; }

private:
    // The word in the dictionary's charset; false when it has a character
    // that the charset lacks.
    bool encode(const QString& word, std::string& out);
    bool lookUp(const QString& word);

    std::unique_ptr<Hunspell> m_hunspell;
    QString m_encoding;
    QStringEncoder m_encoder;
    QStringDecoder m_decoder;
    QHash<QString, bool> m_verdicts;
};

namespace vexa {

// The words of a text that the dictionary does not know and that are not
// ignored: what the text boxes mark and what a check of a text lists.
QList<SpellWord> misspeltWords(SpellDictionary& dictionary, QStringView text, const IgnoredWords* ignored);

} // namespace vexa
