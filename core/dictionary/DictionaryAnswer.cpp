/*
 * Writes a DictionaryAnswer either as HTML for a text browser or as plain text, through one
 * function, answerIn(), given a Markup of templates and functions. html() escapes text and makes
 * each word that can be looked up a link; plain() passes words through and lays out lists with
 * newlines. Sections follow a fixed order: title and base forms, synonyms, translations from and
 * into Spanish, languages still pending, a not-found line with suggestions, and notes on what is
 * missing. wordLink() and wordOfLink() turn a word into a link with the kLinkScheme scheme and
 * back. The other functions give the Spanish texts and HTML pieces for DICT server answers and
 * waiting states.
 */
#include "DictionaryAnswer.h"

#include "Languages.h"

#include <functional>

namespace {

const QString kLinkScheme = QStringLiteral("palabra");
// Headwords read backwards can be many; past these the line says "…".
constexpr qsizetype kMostReversed = 12;
// Explanations in the other language are for telling senses apart.
constexpr qsizetype kLongestNote = 140;

// How an answer is written: as a page for a text browser, every word a link,
// or as plain text. The words and their order are the same in both.
struct Markup {
    // text, word, aside and item are functions; the other fields are templates with one %1, filled
    // with arg().
    std::function<QString(const QString&)> text; // a text as it is written
    std::function<QString(const QString&)> word; // a word that can be looked up
    std::function<QString(const QString&)> aside; // what is said in passing
    QString title; // the word looked up, "%1"
    QString section;
    QString paragraph;
    QString strong;
    QString form; // the form a row is about
    QString list;
    // item gets the 1-based number, which plain() writes out and HTML leaves to the <ol>.
    std::function<QString(qsizetype number, const QString& item)> item;
    QString lineBreak;
    QString rule; // before the notes
};

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

QString grey(const QString& html) { return QStringLiteral("<span style=\"color:#6a6a6a\">%1</span>").arg(html); }

QString link(const QString& word)
{
    // The href is the encoded URL from wordLink(), escaped for the attribute; the shown text is
    // the word, escaped.
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(QString::fromLatin1(vexa::wordLink(word).toEncoded()).toHtmlEscaped(), escaped(word));
}

const Markup& html()
{
    // The fields go in Markup's declaration order and are built once, on first use.
    static const Markup markup {
        escaped,
        link,
        grey,
        QStringLiteral("<h2>%1</h2>"),
        QStringLiteral("<h3>%1</h3>"),
        QStringLiteral("<p>%1</p>"),
        QStringLiteral("<b>%1</b>"),
        QStringLiteral("<i>%1</i>"),
        QStringLiteral("<ol>%1</ol>"),
        [](qsizetype, const QString& item) { return QStringLiteral("<li>%1</li>").arg(item); },
        QStringLiteral("<br>"),
        QStringLiteral("<hr>"),
    };
    return markup;
}

const Markup& plain()
{
    static const auto same = [](const QString& text) { return text; };
    static const Markup markup {
        same,
        same,
        same,
        QStringLiteral("%1\n"),
        QStringLiteral("\n%1\n"),
        QStringLiteral("%1\n"),
        QStringLiteral("%1"),
        QStringLiteral("%1"),
        QStringLiteral("%1"),
        [](qsizetype number, const QString& item) { return QStringLiteral("  %1. %2\n").arg(number).arg(item); },
        QStringLiteral("\n  "),
        QStringLiteral("\n"),
    };
    return markup;
}

QString words(const Markup& m, const QStringList& list, const QString& separator = QStringLiteral(", "))
{
    // words(m, {"casa", "hogar"}) gives "casa, hogar"; base forms pass " o " instead.
    QStringList parts;
    for (const QString& w : list)
        parts << m.word(w);
    return parts.join(separator);
}

QString similarWords(const Markup& m, const QStringList& list)
{
    return m.paragraph.arg(vexa::similarWordsText(words(m, list)));
}

// "Francés", as the lists name it.
QString languageName(const QString& code) { return vexa::languageNameOfCode(code); }

QString synonymText(const Markup& m, const Synonym& s)
{
    // A synonym with only a mark shows just "(mark)"; with both, "word (mark)".
    QString text = s.word.isEmpty() ? QString() : m.word(s.word);
    if (!s.mark.isEmpty())
        text
            += (text.isEmpty() ? QString() : QStringLiteral(" ")) + m.aside(QStringLiteral("(%1)").arg(m.text(s.mark)));
    return text;
}

QString termText(const Markup& m, const BilingualTerm& t)
{
    // Same layout as synonymText(): the term as a word, then its remark in brackets as an aside.
    QString text = t.term.isEmpty() ? QString() : m.word(t.term);
    if (!t.remark.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" "))
            + m.aside(QStringLiteral("(%1)").arg(m.text(t.remark)));
    return text;
}

QString senseText(const Markup& m, const BilingualSense& sense)
{
    QStringList terms;
    for (const BilingualTerm& t : sense.translations)
        terms << termText(m, t);
    QString text = terms.join(QStringLiteral(", "));
    if (!sense.notes.isEmpty()) {
        // Notes come in brackets, but a dictionary may write its own: "(local
        // de moradia)", "(Militaire) Action de loger des troupes".
        QStringList notes;
        for (const QString& n : sense.notes)
            notes << (n.startsWith(u'(') ? n : QStringLiteral("(%1)").arg(n));
        QString note = notes.join(QStringLiteral(" "));
        if (note.size() > kLongestNote) {
            // A longer note keeps its first 139 characters, trimmed, plus "…"; if the cut left a
            // bracket open, one ")" is added.
            note = note.left(kLongestNote - 1).trimmed() + QStringLiteral("…");
            if (note.count(u'(') > note.count(u')'))
                note += u')';
        }
        text += QStringLiteral(" ") + m.aside(m.text(note));
    }
    return text;
}

QString rowText(const Markup& m, const TranslationRow& row, bool showForm)
{
    QString text;
    if (showForm)
        text += m.form.arg(m.text(row.form)) + QStringLiteral(" → ");
    if (!row.partOfSpeech.isEmpty())
        text += m.aside(m.text(row.partOfSpeech)) + QStringLiteral(" ");
    QStringList senses;
    for (qsizetype i = 0; i < row.senses.size(); ++i) {
        const QString sense = senseText(m, row.senses.at(i));
        // Senses are numbered only when there are two or more: "1. house; 2. home".
        senses << (row.senses.size() > 1 ? QStringLiteral("%1. %2").arg(i + 1).arg(sense) : sense);
    }
    text += senses.join(QStringLiteral("; "));
    // Headwords found backwards follow "también" when there are senses; past kMostReversed of them
    // the list ends in "…".
    if (!row.reversed.isEmpty()) {
        if (!row.senses.isEmpty())
            text += QStringLiteral("; también ");
        text += words(m, row.reversed.mid(0, kMostReversed));
        if (row.reversed.size() > kMostReversed)
            text += QStringLiteral("…");
    }
    return text;
}

QString groupsText(const Markup& m, const QString& word, const QList<TranslationGroup>& groups, bool intoSpanish)
{
    QString text;
    for (const TranslationGroup& g : groups) {
        // Groups into Spanish are headed like "Francés → español".
        const QString heading
            = intoSpanish ? QStringLiteral("%1 → español").arg(languageName(g.language)) : languageName(g.language);
        // The form is left out only when the group has one row and that row is the word looked up.
        const bool showForm = g.rows.size() > 1 || g.rows.value(0).form != word;
        QStringList rows;
        for (const TranslationRow& r : g.rows)
            rows << rowText(m, r, showForm);
        text += m.paragraph.arg(
            m.strong.arg(m.text(heading) + QStringLiteral(":")) + QStringLiteral(" ") + rows.join(m.lineBreak));
    }
    return text;
}

QString answerIn(const Markup& m, const DictionaryAnswer& a)
{
    QString text = m.title.arg(m.text(a.word));
    if (!a.baseForms.isEmpty())
        text += m.paragraph.arg(
            QStringLiteral("%1 %2.").arg(a.inflected ? QStringLiteral("Forma de") : QStringLiteral("También forma de"),
                words(m, a.baseForms, QStringLiteral(" o "))));

    if (!a.synonyms.isEmpty()) {
        text += m.section.arg(QStringLiteral("Sinónimos"));
        for (const SynonymGroup& g : a.synonyms) {
            // A heading is left out only when the single group is the word itself; the word's own
            // heading is plain text, other words are links.
            if (g.word != a.word || a.synonyms.size() > 1)
                text += m.paragraph.arg(m.strong.arg(g.word == a.word ? m.text(g.word) : m.word(g.word))
                    + (g.baseForm ? QStringLiteral(" (forma base)") : QString()) + QStringLiteral(":"));
            QString items;
            for (qsizetype i = 0; i < g.senses.size(); ++i) {
                const SynonymSense& sense = g.senses.at(i);
                QStringList synonyms;
                for (const Synonym& s : sense.synonyms)
                    synonyms << synonymText(m, s);
                const QString pos = sense.partOfSpeech.isEmpty()
                    ? QString()
                    : m.aside(m.text(sense.partOfSpeech)) + QStringLiteral(" ");
                items += m.item(i + 1, pos + synonyms.join(QStringLiteral(", ")));
            }
            text += m.list.arg(items);
        }
    }
    if (!a.fromSpanish.isEmpty())
        text += m.section.arg(QStringLiteral("Traducciones")) + groupsText(m, a.word, a.fromSpanish, false);
    if (!a.intoSpanish.isEmpty())
        text += m.section.arg(QStringLiteral("Como palabra de otro idioma"))
            + groupsText(m, a.word, a.intoSpanish, true);

    if (!a.pending.isEmpty()) {
        QStringList names;
        for (const QString& code : a.pending)
            names << languageName(code).toLower();
        text += m.paragraph.arg(
            m.aside(QStringLiteral("Preparando más traducciones (%1)…").arg(m.text(names.join(QStringLiteral(", "))))));
    }
    // Not-found is said only when nothing is pending, because pending languages may still bring
    // translations.
    if (a.foundNothing() && a.pending.isEmpty()) {
        text += m.paragraph.arg(vexa::notFoundText(m.text(a.word)));
        if (!a.suggestions.isEmpty())
            text += similarWords(m, a.suggestions);
    }
    if (!a.missing.isEmpty()) {
        QStringList notes;
        for (const QString& missing : a.missing)
            notes << m.text(missing) + QStringLiteral(".");
        // The rule separates these notes from the answer proper.
        text += m.rule + m.paragraph.arg(m.aside(notes.join(m.lineBreak)));
    }
    return text;
}

} // namespace

QUrl vexa::wordLink(const QString& word)
{
    QUrl url;
    url.setScheme(kLinkScheme);
    // Every slash escaped too: a path that starts with "//" is no URL's.
    url.setPath(QString::fromLatin1(QUrl::toPercentEncoding(word)), QUrl::StrictMode);
    return url;
}

QString vexa::wordOfLink(const QUrl& link)
{
    // A link of any other scheme gives an empty word.
    if (link.scheme() != kLinkScheme)
        return {};
    return link.path(QUrl::FullyDecoded);
}

QString vexa::answerHtml(const DictionaryAnswer& answer) { return answerIn(html(), answer); }

QString vexa::answerText(const DictionaryAnswer& answer) { return answerIn(plain(), answer); }

QString vexa::similarWordsText(const QString& words) { return QStringLiteral("Palabras parecidas: %1.").arg(words); }

QString vexa::notFoundText(const QString& word)
{
    return QStringLiteral("Los diccionarios de este equipo no tienen «%1».").arg(word);
}

QString vexa::openingHtml(const QString& word)
{
    return QStringLiteral("<h2>%1</h2><p>%2</p>")
        .arg(escaped(word), grey(QStringLiteral("Abriendo los diccionarios de este equipo…")));
}

QString vexa::serverWaitingHtml(const QString& server)
{
    // The server name is escaped before it goes into the text, since dictLookupText() does not
    // escape.
    return QStringLiteral("<hr><p>%1</p>").arg(grey(dictLookupText(escaped(server))));
}

QString vexa::dictLookupText(const QString& server)
{
    return QStringLiteral("Consultando el servidor de diccionarios %1…").arg(server);
}

QString vexa::serverFailureHtml(const QString& server, const QString& failure)
{
    return QStringLiteral("<hr><h3>Servidor de diccionarios %1</h3><p style=\"color:#a00000\">%2</p>")
        .arg(escaped(server), escaped(failure));
}

QString vexa::serverAnswerHtml(const QString& server, const DictServerAnswer& answer)
{
    QString html = QStringLiteral("<hr><h3>Servidor de diccionarios %1</h3>").arg(escaped(server));
    for (const DictDefinition& d : answer.definitions) {
        html += QStringLiteral("<p><b>%1</b> %2</p><pre>%3</pre>")
                    .arg(escaped(d.description.isEmpty() ? d.database : d.description),
                        grey(QStringLiteral("(%1)").arg(escaped(d.database))), escaped(d.text));
    }
    if (answer.definitions.isEmpty()) {
        html += QStringLiteral("<p>Ningún diccionario del servidor tiene esta palabra.</p>");
        if (!answer.matches.isEmpty())
            html += similarWords(::html(), answer.matches);
    }
    return html;
}
