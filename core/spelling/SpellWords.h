#pragma once

#include <QList>
#include <QStringView>

// A word of a text that a spelling dictionary should judge: where it starts
// and how many UTF-16 units it takes.
struct SpellWord {
    qsizetype start = 0;
    qsizetype length = 0;

    qsizetype end() const { return start + length; }
    friend bool operator==(const SpellWord&, const SpellWord&) = default;
};

namespace vexa {

// The words of a text: runs of letters and combining marks, joined across a
// single inner apostrophe (' or ’), hyphen or middle dot (l'estiu, O'Donnell,
// franco-alemán, col·lecció). Tokens with a digit (1.º, 10km, covid-19) and
// whole web and e-mail addresses are left out.
QList<SpellWord> spellWords(QStringView text);

} // namespace vexa
