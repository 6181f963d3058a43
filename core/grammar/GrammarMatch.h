#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What a finding is about; each kind but spelling has a colour of its own.
enum class GrammarKind { Spelling, Grammar, Style, Typography };

// One finding of a LanguageTool server in a checked text. Offset and length
// count UTF-16 code units, as QString does.
struct GrammarMatch {
    qsizetype offset = 0;
    qsizetype length = 0;
    QString message;
    QString shortMessage;
    QStringList replacements;
    QString ruleId;
    QString ruleDescription;
    QString issueType;
    QString categoryId;
    QString categoryName;

    qsizetype end() const { return offset + length; }
    GrammarKind kind() const;
};

// What a server found in one text.
struct GrammarFindings {
    QList<GrammarMatch> matches;
    // The server stopped before the end of the text.
    bool incompleteResults = false;
};

namespace vexa {

// The findings of a POST /check answer for a text of `textLength` code
// units. Fields the API does not document are ignored; a body that is not
// such an answer, or a match outside the text, throws Exception naming
// `server`.
GrammarFindings grammarFindingsOfReply(const QByteArray& body, qsizetype textLength, const QString& server);

// The codes of a GET /languages answer, "es" and "es-ES" alike; throws as
// above.
QStringList grammarLanguagesOfReply(const QByteArray& body, const QString& server);

// Whether a server that lists these codes checks the language of `code`
// ("es" is served by "es" or by any "es-XX").
bool servesLanguage(const QStringList& codes, const QString& code);

// The kind of a match by its issue type, or its category where the type
// says nothing.
GrammarKind grammarKind(const QString& issueType, const QString& categoryId);

} // namespace vexa
