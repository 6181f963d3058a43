#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the program knows of each language of its lists, in list order: one
// entry a language, and nothing about a language anywhere else.
struct Language {
    QString code; // "es": what the lists keep as item data and the services get
    QString name; // "Español", as the lists and the headings show it
    QString flag; // the flag image's resource path
    QStringList apertium; // Apertium's names: the ISO 639-3 code first, then ours
    QString hunspell; // the Hunspell dictionary's file name, without .aff/.dic
    QString thesaurus; // the MyThes thesaurus' file name, without .idx/.dat; empty: none in Debian
    QString freedict; // FreeDict's code ("eng" in freedict-spa-eng); empty: none between it and Spanish

    // "es: Español", the text of its entry in the lists.
    QString entry() const;
};

namespace vexa {

// The fourteen languages, Spanish first.
const QList<Language>& languages();
// The language of a code of the lists; null for any other code.
const Language* languageOfCode(const QString& code);

// The entries' texts, "es: Español", ..., in list order, and the flag of the
// entry at `index`.
QStringList languageEntries();
QString languageFlagResource(int index);

// "es" of "es: Español": the first two characters.
QString languageCode(const QString& entry);
// "Español" of "es: Español": characters 5 to 34.
QString languageName(const QString& entry);

// "Alemán" for "de"; a code that is not in the lists stands for itself.
QString languageNameOfCode(const QString& code);

} // namespace vexa
