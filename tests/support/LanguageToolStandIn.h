#pragma once

#include "LoopbackHttpServer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// A stand-in LanguageTool server on loopback for tests and benchmarks. It
// serves GET /v2/languages and answers POST /v2/check with a match at each
// place where one of its findings' phrases occurs in the text it gets, with
// offsets in UTF-16 code units; its JSON carries the fields the API
// documents and some it does not. Any answer can be replaced by a reply of
// the loopback server's (413, 429, silence, nonsense).
class LanguageToolStandIn final : public QObject {
    Q_OBJECT
public:
    struct Finding {
        QString phrase;
        QString message;
        QStringList replacements;
        QString ruleId;
        QString issueType = QStringLiteral("grammar");
        QString categoryId = QStringLiteral("GRAMMAR");
        QString categoryName = QStringLiteral("Gramática");
        QString shortMessage;
        QString ruleDescription;
    };

    explicit LanguageToolStandIn(QObject* parent = nullptr);

    // http://127.0.0.1:<port>/v2
    QUrl baseUrl() const;
    LoopbackHttpServer& server() { return m_server; }

    void setFindings(const QList<Finding>& findings) { m_findings = findings; }
    void setLanguages(const QStringList& codes) { m_languages = codes; }
    // Every check answer says it stopped early.
    void setIncompleteResults(bool incomplete) { m_incomplete = incomplete; }
    // The next check, or languages request, gets this reply instead.
    void replaceNextCheck(const LoopbackHttpServer::Reply& reply) { m_checkReplies << reply; }
    void replaceNextLanguages(const LoopbackHttpServer::Reply& reply) { m_languageReplies << reply; }

    // The check answer for a text, as this server gives it.
    QByteArray checkAnswer(const QString& text) const;

    // What the requests asked for, in order.
    QList<LoopbackHttpServer::Request> checks() const;
    QList<LoopbackHttpServer::Request> languageRequests() const;
    QStringList checkedTexts() const;

    // A reply with this status line and a short plain body.
    static LoopbackHttpServer::Reply status(const QByteArray& statusLine);

private:
    std::optional<LoopbackHttpServer::Reply> respond(const LoopbackHttpServer::Request& request);

    LoopbackHttpServer m_server;
    QList<Finding> m_findings;
    QStringList m_languages { QStringLiteral("es"), QStringLiteral("es-ES"), QStringLiteral("en-US") };
    bool m_incomplete = false;
    QList<LoopbackHttpServer::Reply> m_checkReplies;
    QList<LoopbackHttpServer::Reply> m_languageReplies;
};
