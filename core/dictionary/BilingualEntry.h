#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

// One entry of a FreeDict bilingual dictionary, as its dictd text reads:
// a first line with the headword, its pronunciations and its part of speech,
// then the senses, numbered or not, each a line of translations and, in the
// newer dictionaries, lines that explain the sense in the headword's language.
struct BilingualTerm {
    QString term; // "zuziehen": what a link looks up
    QString remark; // "Vorhang usw.", "n, n": the brackets that came with it
    friend bool operator==(const BilingualTerm&, const BilingualTerm&) = default;
};

struct BilingualSense {
    QList<BilingualTerm> translations;
    QStringList notes;
};

struct BilingualEntry {
    QString headword; // the index's spelling
    QString partOfSpeech; // "v", "n, fem"; empty when the entry gives none
    QList<BilingualSense> senses; // only senses with a translation
};

namespace vexa {

// The entry of `headword` whose dictd text is `text`.
BilingualEntry parseBilingualEntry(const QString& headword, QStringView text);
// The terms of an entry's translations as parseBilingualEntry finds them,
// read from its UTF-8 text: what the index of translations is made of.
void forEachTranslation(QByteArrayView text, const std::function<void(QByteArrayView term)>& onTerm);
// Blanks (white space and no-break spaces) trimmed and each run made one space.
QString collapsedBlanks(const QString& text);

} // namespace vexa
