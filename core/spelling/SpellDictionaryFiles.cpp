/*
 * Maps a language code to its Hunspell .aff and .dic paths under a folder.
 */
#include "SpellDictionaryFiles.h"

#include "Languages.h"

#include <QDir>

QString vexa::systemSpellDictionaryDirectory() { return QStringLiteral("/usr/share/hunspell"); }

SpellDictionaryFiles vexa::spellDictionaryFilesFor(const QString& code, const QString& directory)
{
    const Language* language = vexa::languageOfCode(code);
    // An unknown code or no dictionary name gives empty paths, which isValid reports as invalid.
    if (!language || language->hunspell.isEmpty())
        return {};
    const QString base = QDir(directory).filePath(language->hunspell);
    return { base + QStringLiteral(".aff"), base + QStringLiteral(".dic") };
}
