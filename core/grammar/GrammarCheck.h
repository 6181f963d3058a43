#pragma once

#include "GrammarMatch.h"
#include "Job.h"
#include "RequestRate.h"
#include "TextSplit.h"

#include <QHash>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// A LanguageTool server as the settings name it.
struct GrammarServer {
    QUrl base; // the API's base address, ".../v2": the client adds /check and /languages
    bool isPublic = true; // a public service with limits on size and rate
    QString motherTongue; // sent as motherTongue unless empty
};

// What the public service allows each address: so many bytes of text in one
// request, so many requests and bytes in a window of time.
struct GrammarServiceLimits {
    qint64 requestBytes = 20000;
    int requests = 20;
    qint64 bytes = 75000;
    std::chrono::milliseconds window { 60000 };
};

// What the program keeps of LanguageTool servers while it runs, and nothing
// longer: the languages each address serves, asked once, and the requests
// sent to each address of a public service, so that its rate is kept from
// one check to the next.
class GrammarSession {
public:
    explicit GrammarSession(const GrammarServiceLimits& limits = {}, RequestRate::Clock clock = {});

    const GrammarServiceLimits& limits() const { return m_limits; }
    std::optional<QStringList> languages(const QUrl& base) const;
    void setLanguages(const QUrl& base, const QStringList& codes);
    RequestRate& rate(const QUrl& base);

private:
    static QString key(const QUrl& base);

    GrammarServiceLimits m_limits;
    RequestRate::Clock m_clock;
    QHash<QString, QStringList> m_languages;
    QHash<QString, std::shared_ptr<RequestRate>> m_rates;
};

namespace vexa {

// "text=..&language=..&motherTongue=..": values in UTF-8, everything but
// ASCII letters, digits and "-._~" escaped; an empty mother tongue is left out.
QByteArray grammarCheckFormBody(const QString& text, const QString& language, const QString& motherTongue);

// "El servidor <host> no terminó de revisar el texto a tiempo: ..."
QString incompleteCheckMessage(const QString& host);

// The address of an API call under the base address: "/check", "/languages".
QUrl grammarApiUrl(const QUrl& base, const QString& call);

} // namespace vexa

// One grammar check of a text by a LanguageTool server, each request a step:
// the first time an address is used it asks whether the server checks the
// language, then it sends the text, to a public service in pieces cut at
// paragraph ends and never faster than the service allows, waiting (and
// saying so) rather than failing. Its result is every finding, offsets in
// the whole text.
class GrammarCheckJob final : public Job {
    Q_OBJECT
public:
    // `perRequest`: the limits of each request; the job's own deadline grows
    // with the number of requests and the waits between them.
    GrammarCheckJob(QNetworkAccessManager& client, GrammarSession& session, const GrammarServer& server,
        const QString& language, const QString& text, const RequestLimits& perRequest = {}, QObject* parent = nullptr);
    ~GrammarCheckJob() override;

    // The findings of a job that succeeded.
    const GrammarFindings& findings() const { return m_findings; }
    // How many check requests the text takes.
    qsizetype pieceCount() const { return m_pieces.size(); }

protected:
    void run() override;
    void release() override;
    QString peerName() const override;

private:
    void askLanguages();
    // Throws when the server's languages leave ours out.
    void checkServed(const QStringList& codes) const;
    void sendNext();
    // Sends once the rate allows a request of `bytes`, `send` then.
    void whenRateAllows(qint64 bytes, std::function<void()> send);
    void runRequest(std::unique_ptr<Job> request, std::function<void(Job& done)> next);
    QString address() const;

    RequestLimits m_perRequest;
    QNetworkAccessManager& m_client;
    GrammarSession& m_session;
    GrammarServer m_server;
    QString m_language;
    QString m_text;
    QList<TextSpan> m_pieces;
    qsizetype m_next = 0;
    GrammarFindings m_findings;
    QTimer m_wait;
    std::function<void()> m_afterWait;
    qint64 m_waitBytes = 0;
};
