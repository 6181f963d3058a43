#pragma once

#include "BilingualEntry.h"
#include "Thesaurus.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The synonyms of one word: the word looked up, or one of its base forms.
struct SynonymGroup {
    QString word;
    bool baseForm = false;
    QList<SynonymSense> senses;
};

// What the dictionaries between Spanish and one language say of one form of
// the word: the entries of the dictionary that reads in the asked direction,
// and the headwords of the one that reads the other way whose translations
// hold the form.
struct TranslationRow {
    QString form;
    QString partOfSpeech;
    QList<BilingualSense> senses;
    QStringList reversed;
};

struct TranslationGroup {
    QString language; // the other language's code
    QList<TranslationRow> rows;
};

// Everything this machine knows of a word typed on the dictionary page.
struct DictionaryAnswer {
    QString word;
    // Hunspell's base forms other than the word; `inflected` when the word is
    // not a base form itself.
    QStringList baseForms;
    bool inflected = false;
    QList<SynonymGroup> synonyms;
    QList<TranslationGroup> fromSpanish;
    // The word read as a word of another language.
    QList<TranslationGroup> intoSpanish;
    // The nearest spellings, when nothing was found.
    QStringList suggestions;
    // The resources that are not there or could not be read.
    QStringList missing;
    // Languages whose dictionary into Spanish is still being indexed to be
    // read backwards: the answer may have more for them soon.
    QStringList pending;

    bool foundNothing() const { return synonyms.isEmpty() && fromSpanish.isEmpty() && intoSpanish.isEmpty(); }
};

// What a DICT server answered: the definitions of every database that has
// the word, or, when none has, the words its databases hold that are near it.
struct DictDefinition {
    QString database;
    QString description;
    QString text;
};

struct DictServerAnswer {
    QList<DictDefinition> definitions;
    QStringList matches;
};

namespace vexa {

// The answer as a page for a text browser: every word in it a link that
// looks that word up.
QString answerHtml(const DictionaryAnswer& answer);
// The same answer as plain text, a line a paragraph.
QString answerText(const DictionaryAnswer& answer);
// "Los diccionarios de este equipo no tienen «<word>»."
QString notFoundText(const QString& word);
// "Palabras parecidas: <words>."
QString similarWordsText(const QString& words);
// The part a DICT server adds below: its answer, a note that it is being
// asked, or why it could not answer.
// What the page shows of a word while this machine's dictionaries open.
QString openingHtml(const QString& word);
QString serverAnswerHtml(const QString& server, const DictServerAnswer& answer);
QString serverWaitingHtml(const QString& server);
// "Consultando el servidor de diccionarios <server>…"
QString dictLookupText(const QString& server);
QString serverFailureHtml(const QString& server, const QString& failure);

// The link that looks `word` up, and the word of such a link (empty for any
// other link).
QUrl wordLink(const QString& word);
QString wordOfLink(const QUrl& link);

} // namespace vexa
