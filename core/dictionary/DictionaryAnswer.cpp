#include "DictionaryAnswer.h"

#include "Languages.h"

namespace {

const QString kLinkScheme = QStringLiteral("palabra");
// Headwords read backwards can be many; past these the line says "…".
constexpr qsizetype kMostReversed = 12;
// Explanations in the other language are for telling senses apart.
constexpr qsizetype kLongestNote = 140;

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

QString grey(const QString& html) { return QStringLiteral("<span style=\"color:#6a6a6a\">%1</span>").arg(html); }

QString link(const QString& word)
{
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(QString::fromLatin1(vexa::wordLink(word).toEncoded()).toHtmlEscaped(), escaped(word));
}

QString links(const QStringList& words, const QString& separator = QStringLiteral(", "))
{
    QStringList parts;
    for (const QString& w : words)
        parts << link(w);
    return parts.join(separator);
}

QString similarWords(const QStringList& words)
{
    return QStringLiteral("<p>Palabras parecidas: %1.</p>").arg(links(words));
}

// "Francés", as the lists name it.
QString languageName(const QString& code) { return vexa::languageNameOfCode(code); }

QString synonymHtml(const Synonym& s)
{
    QString html = s.word.isEmpty() ? QString() : link(s.word);
    if (!s.mark.isEmpty())
        html += (html.isEmpty() ? QString() : QStringLiteral(" ")) + grey(QStringLiteral("(%1)").arg(escaped(s.mark)));
    return html;
}

QString termHtml(const BilingualTerm& t)
{
    QString html = t.term.isEmpty() ? QString() : link(t.term);
    if (!t.remark.isEmpty())
        html
            += (html.isEmpty() ? QString() : QStringLiteral(" ")) + grey(QStringLiteral("(%1)").arg(escaped(t.remark)));
    return html;
}

QString senseHtml(const BilingualSense& sense)
{
    QStringList terms;
    for (const BilingualTerm& t : sense.translations)
        terms << termHtml(t);
    QString html = terms.join(QStringLiteral(", "));
    if (!sense.notes.isEmpty()) {
        // Notes come in brackets, but a dictionary may write its own: "(local
        // de moradia)", "(Militaire) Action de loger des troupes".
        QStringList notes;
        for (const QString& n : sense.notes)
            notes << (n.startsWith(u'(') ? n : QStringLiteral("(%1)").arg(n));
        QString note = notes.join(QStringLiteral(" "));
        if (note.size() > kLongestNote) {
            note = note.left(kLongestNote - 1).trimmed() + QStringLiteral("…");
            if (note.count(u'(') > note.count(u')'))
                note += u')';
        }
        html += QStringLiteral(" ") + grey(escaped(note));
    }
    return html;
}

QString rowHtml(const TranslationRow& row, bool showForm)
{
    QString html;
    if (showForm)
        html += QStringLiteral("<i>%1</i> → ").arg(escaped(row.form));
    if (!row.partOfSpeech.isEmpty())
        html += grey(escaped(row.partOfSpeech)) + QStringLiteral(" ");
    QStringList senses;
    for (qsizetype i = 0; i < row.senses.size(); ++i) {
        const QString sense = senseHtml(row.senses.at(i));
        senses << (row.senses.size() > 1 ? QStringLiteral("%1. %2").arg(i + 1).arg(sense) : sense);
    }
    html += senses.join(QStringLiteral("; "));
    if (!row.reversed.isEmpty()) {
        if (!row.senses.isEmpty())
            html += QStringLiteral("; también ");
        html += links(row.reversed.mid(0, kMostReversed));
        if (row.reversed.size() > kMostReversed)
            html += QStringLiteral("…");
    }
    return html;
}

QString groupsHtml(const QString& word, const QList<TranslationGroup>& groups, bool intoSpanish)
{
    QString html;
    for (const TranslationGroup& g : groups) {
        const QString heading
            = intoSpanish ? QStringLiteral("%1 → español").arg(languageName(g.language)) : languageName(g.language);
        const bool showForm = g.rows.size() > 1 || g.rows.value(0).form != word;
        QStringList rows;
        for (const TranslationRow& r : g.rows)
            rows << rowHtml(r, showForm);
        html += QStringLiteral("<p><b>%1:</b> %2</p>").arg(escaped(heading), rows.join(QStringLiteral("<br>")));
    }
    return html;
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
    if (link.scheme() != kLinkScheme)
        return {};
    return link.path(QUrl::FullyDecoded);
}

QString vexa::answerHtml(const DictionaryAnswer& a)
{
    QString html = QStringLiteral("<h2>%1</h2>").arg(escaped(a.word));
    if (!a.baseForms.isEmpty())
        html += QStringLiteral("<p>%1 %2.</p>")
                    .arg(a.inflected ? QStringLiteral("Forma de") : QStringLiteral("También forma de"),
                        links(a.baseForms, QStringLiteral(" o ")));

    if (!a.synonyms.isEmpty()) {
        html += QStringLiteral("<h3>Sinónimos</h3>");
        for (const SynonymGroup& g : a.synonyms) {
            if (g.word != a.word || a.synonyms.size() > 1)
                html += QStringLiteral("<p><b>%1</b>%2:</p>")
                            .arg(g.word == a.word ? escaped(g.word) : link(g.word),
                                g.baseForm ? QStringLiteral(" (forma base)") : QString());
            html += QStringLiteral("<ol>");
            for (const SynonymSense& sense : g.senses) {
                QStringList synonyms;
                for (const Synonym& s : sense.synonyms)
                    synonyms << synonymHtml(s);
                const QString pos = sense.partOfSpeech.isEmpty()
                    ? QString()
                    : grey(escaped(sense.partOfSpeech)) + QStringLiteral(" ");
                html += QStringLiteral("<li>%1%2</li>").arg(pos, synonyms.join(QStringLiteral(", ")));
            }
            html += QStringLiteral("</ol>");
        }
    }
    if (!a.fromSpanish.isEmpty())
        html += QStringLiteral("<h3>Traducciones</h3>") + groupsHtml(a.word, a.fromSpanish, false);
    if (!a.intoSpanish.isEmpty())
        html += QStringLiteral("<h3>Como palabra de otro idioma</h3>") + groupsHtml(a.word, a.intoSpanish, true);

    if (!a.pending.isEmpty()) {
        QStringList names;
        for (const QString& code : a.pending)
            names << languageName(code).toLower();
        html += QStringLiteral("<p>%1</p>")
                    .arg(grey(QStringLiteral("Preparando más traducciones (%1)…")
                                  .arg(escaped(names.join(QStringLiteral(", "))))));
    }
    if (a.foundNothing() && a.pending.isEmpty()) {
        html += QStringLiteral("<p>Los diccionarios de este equipo no tienen «%1».</p>").arg(escaped(a.word));
        if (!a.suggestions.isEmpty())
            html += similarWords(a.suggestions);
    }
    if (!a.missing.isEmpty()) {
        QStringList notes;
        for (const QString& m : a.missing)
            notes << escaped(m) + QStringLiteral(".");
        html += QStringLiteral("<hr><p>%1</p>").arg(grey(notes.join(QStringLiteral("<br>"))));
    }
    return html;
}

QString vexa::openingHtml(const QString& word)
{
    return QStringLiteral("<h2>%1</h2><p>%2</p>")
        .arg(escaped(word), grey(QStringLiteral("Abriendo los diccionarios de este equipo…")));
}

QString vexa::serverWaitingHtml(const QString& server)
{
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
            html += similarWords(answer.matches);
    }
    return html;
}
