#pragma once

#include <QString>

// Where a language's Hunspell dictionary lives: the .aff and .dic files of
// the Debian package for each code of our language lists.
struct SpellDictionaryFiles {
    QString aff;
    QString dic;

    bool isValid() const { return !aff.isEmpty(); }
};

namespace vexa {

// Debian's folder of Hunspell dictionaries.
QString systemSpellDictionaryDirectory();

// "es" -> <directory>/es_ES.aff and .dic; invalid for a code we have no
// dictionary name for.
SpellDictionaryFiles spellDictionaryFilesFor(const QString& code, const QString& directory);

} // namespace vexa
