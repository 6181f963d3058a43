#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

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

// The entry of `headword` whose dictd text is `text`: what the page shows,
// and what the index of translations read backwards is made of.
BilingualEntry parseBilingualEntry(const QString& headword, QStringView text);
// Blanks (white space and no-break spaces) trimmed and each run made one space.
QString collapsedBlanks(const QString& text);

} // namespace vexa
