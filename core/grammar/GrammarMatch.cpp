/*
 * Turns the JSON answers of a LanguageTool server into findings and language codes, tells whether
 * a list of codes serves a language, and sorts a match into a kind. Both parsers go through
 * parsed(), and every malformed body ends in notAnAnswer(), so each failure is an InvalidReply
 * Exception that names the server. Matches are checked against the length of the text that was
 * sent, so a finding can never point past that text.
 */
#include "GrammarMatch.h"

#include "Exception.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>

namespace {

[[noreturn]] void notAnAnswer(const QString& server, const QString& why)
{
    throw Exception(QStringLiteral("La respuesta de %1 no es la de un servidor LanguageTool: %2").arg(server, why),
        FailureKind::InvalidReply);
}

QJsonDocument parsed(const QByteArray& body, const QString& server)
{
    QJsonParseError error;
    // fromJson reports a parse failure only through `error`, and the document it returns is then
    // null, so the error is checked before the document is used.
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        notAnAnswer(server, QStringLiteral("no es JSON"));
    return document;
}

// A whole, non-negative number; -1 for anything else.
qsizetype count(const QJsonValue& value)
{
    // Only a JSON number passes, so a string such as "3" gives -1. For example, 3.0 gives 3, while
    // 2.5 and -1.0 give -1. The cap of 1e15 is below 2^53, so every accepted value is an exact
    // integer in a double.
    if (!value.isDouble())
        return -1;
    const double d = value.toDouble();
    if (d < 0 || d != std::floor(d) || d > 1e15)
        return -1;
    return qsizetype(d);
}

} // namespace

GrammarKind GrammarMatch::kind() const { return vexa::grammarKind(issueType, categoryId); }

namespace vexa {

GrammarFindings grammarFindingsOfReply(const QByteArray& body, qsizetype textLength, const QString& server)
{
    const QJsonDocument document = parsed(body, server);
    // object() of a non-object gives an empty object, which is why the condition tests isObject()
    // as well.
    const QJsonObject root = document.object();
    if (!document.isObject() || !root.value(QLatin1String("matches")).isArray())
        notAnAnswer(server, QStringLiteral("le falta la lista de coincidencias"));

    GrammarFindings findings;
    // A missing "warnings" object or flag reads as false through the empty defaults.
    findings.incompleteResults
        = root.value(QLatin1String("warnings")).toObject().value(QLatin1String("incompleteResults")).toBool();
    const QJsonArray matches = root.value(QLatin1String("matches")).toArray();
    findings.matches.reserve(matches.size());
    for (const QJsonValue& value : matches) {
        const QJsonObject m = value.toObject();
        GrammarMatch match;
        match.offset = count(m.value(QLatin1String("offset")));
        match.length = count(m.value(QLatin1String("length")));
        // A match that is not an object yields an empty object, so both counts come out -1. A
        // match needs whole, non-negative offset and length; no default of 0 is assumed for it.
        if (!value.isObject() || match.offset < 0 || match.length < 0)
            notAnAnswer(server, QStringLiteral("una coincidencia no dice dónde está"));
        // Offsets of another text, or counted in other units, would mark
        // the wrong words: none of them is shown.
        if (match.end() > textLength)
            notAnAnswer(server, QStringLiteral("una coincidencia cae fuera del texto enviado"));
        match.message = m.value(QLatin1String("message")).toString();
        match.shortMessage = m.value(QLatin1String("shortMessage")).toString();
        // Replacements that have no string "value" are skipped rather than failing the whole
        // answer.
        for (const QJsonValue& r : m.value(QLatin1String("replacements")).toArray()) {
            const QJsonValue replacement = r.toObject().value(QLatin1String("value"));
            if (replacement.isString())
                match.replacements << replacement.toString();
        }
        // A missing rule or category leaves these fields empty, and the match's kind then falls
        // back to Grammar.
        const QJsonObject rule = m.value(QLatin1String("rule")).toObject();
        match.ruleId = rule.value(QLatin1String("id")).toString();
        match.ruleDescription = rule.value(QLatin1String("description")).toString();
        match.issueType = rule.value(QLatin1String("issueType")).toString();
        const QJsonObject category = rule.value(QLatin1String("category")).toObject();
        match.categoryId = category.value(QLatin1String("id")).toString();
        match.categoryName = category.value(QLatin1String("name")).toString();
        findings.matches << match;
    }
    return findings;
}

QStringList grammarLanguagesOfReply(const QByteArray& body, const QString& server)
{
    const QJsonDocument document = parsed(body, server);
    if (!document.isArray())
        notAnAnswer(server, QStringLiteral("la lista de idiomas no es una lista"));
    QStringList codes;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject language = value.toObject();
        // Both fields are gathered without duplicates. For example,
        // {"code":"es","longCode":"es-ES"} adds "es" and "es-ES", and a later "es"/"es-AR" entry
        // adds only "es-AR".
        for (const char* field : { "code", "longCode" }) {
            const QString code = language.value(QLatin1String(field)).toString();
            if (!code.isEmpty() && !codes.contains(code))
                codes << code;
        }
    }
    return codes;
}

bool servesLanguage(const QStringList& codes, const QString& code)
{
    // Takes an exact match ignoring case, or a longer served code that continues with '-'. For
    // "es", "ES" and "es-ES" serve it, while "est" does not (at(2) is 't'). A code of "es-ES" is
    // not served by a plain "es".
    for (const QString& served : codes) {
        if (served.compare(code, Qt::CaseInsensitive) == 0
            || (served.size() > code.size() && served.startsWith(code, Qt::CaseInsensitive)
                && served.at(code.size()) == u'-'))
            return true;
    }
    return false;
}

GrammarKind grammarKind(const QString& issueType, const QString& categoryId)
{
    // The issue types are those of the W3C's localization quality issues;
    // a category decides only where the type says nothing more.
    static const QHash<QString, GrammarKind> byType {
        { QStringLiteral("misspelling"), GrammarKind::Spelling },
        { QStringLiteral("typographical"), GrammarKind::Typography },
        { QStringLiteral("whitespace"), GrammarKind::Typography },
        { QStringLiteral("formatting"), GrammarKind::Typography },
        { QStringLiteral("characters"), GrammarKind::Typography },
        { QStringLiteral("style"), GrammarKind::Style },
        { QStringLiteral("register"), GrammarKind::Style },
        { QStringLiteral("locale-violation"), GrammarKind::Style },
        { QStringLiteral("terminology"), GrammarKind::Style },
        { QStringLiteral("duplication"), GrammarKind::Style },
        { QStringLiteral("grammar"), GrammarKind::Grammar },
    };
    static const QHash<QString, GrammarKind> byCategory {
        { QStringLiteral("TYPOS"), GrammarKind::Spelling },
        { QStringLiteral("TYPOGRAPHY"), GrammarKind::Typography },
        { QStringLiteral("PUNCTUATION"), GrammarKind::Typography },
        { QStringLiteral("STYLE"), GrammarKind::Style },
        { QStringLiteral("REDUNDANCY"), GrammarKind::Style },
        { QStringLiteral("REPETITIONS_STYLE"), GrammarKind::Style },
        { QStringLiteral("COLLOQUIALISMS"), GrammarKind::Style },
    };
    // The issue type is compared lowercased and wins over the category, which is compared
    // uppercased. For example, type "uncategorized" with category "typos" gives Spelling, and
    // neither table knowing its key gives Grammar.
    if (const auto it = byType.constFind(issueType.toLower()); it != byType.constEnd())
        return *it;
    return byCategory.value(categoryId.toUpper(), GrammarKind::Grammar);
}

} // namespace vexa
