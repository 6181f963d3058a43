/*
 * Checks text with a LanguageTool server. GrammarSession keeps, for each server address without
 * its trailing slash, the languages the server reported and one RequestRate, so jobs sharing a
 * session share both. A GrammarCheckJob splits the text into pieces, asks for the languages when
 * the session lacks them, then posts the pieces to /check one at a time. For a public service each
 * request waits until the rate allows it. Findings are gathered with offsets into the whole text,
 * and a 413 or 429 reply ends the whole check.
 */
#include "GrammarCheck.h"

#include "Exception.h"
#include "HttpJob.h"
#include "Languages.h"

#include <QNetworkRequest>
#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {

QString checkingText(const QString& address) { return QStringLiteral("Revisando la gramática con %1...").arg(address); }

QString refusal(int status, const QString& host)
{
    const QString advice = QStringLiteral("espere un minuto y vuelva a intentarlo, o indique un servidor "
                                          "LanguageTool propio en la página Configurar");
    if (status == 413)
        return QStringLiteral("%1 rechaza el texto por demasiado largo (HTTP 413): %2").arg(host, advice);
    return QStringLiteral("%1 no admite más peticiones por ahora (HTTP 429): %2").arg(host, advice);
}

} // namespace

GrammarSession::GrammarSession(const GrammarServiceLimits& limits, RequestRate::Clock clock)
    : m_limits(limits)
    , m_clock(std::move(clock))
{
}

QString GrammarSession::key(const QUrl& base) { return base.adjusted(QUrl::StripTrailingSlash).toString(); }

std::optional<QStringList> GrammarSession::languages(const QUrl& base) const
{
    const auto it = m_languages.constFind(key(base));
    if (it == m_languages.constEnd())
        return std::nullopt;
    return *it;
}

void GrammarSession::setLanguages(const QUrl& base, const QStringList& codes) { m_languages.insert(key(base), codes); }

RequestRate& GrammarSession::rate(const QUrl& base)
{
    // Made on first use with the session's limits and clock; it lives as long as the session.
    std::shared_ptr<RequestRate>& rate = m_rates[key(base)];
    if (!rate)
        rate = std::make_shared<RequestRate>(m_limits.requests, m_limits.bytes, m_limits.window, m_clock);
    return *rate;
}

namespace vexa {

QByteArray grammarCheckFormBody(const QString& text, const QString& language, const QString& motherTongue)
{
    // Percent-encoding keeps '&', '=' and '+' in the text from breaking the form.
    QByteArray body = "text=" + QUrl::toPercentEncoding(text) + "&language=" + QUrl::toPercentEncoding(language);
    if (!motherTongue.isEmpty())
        body += "&motherTongue=" + QUrl::toPercentEncoding(motherTongue);
    return body;
}

QUrl grammarApiUrl(const QUrl& base, const QString& call)
{
    QUrl url = base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    url.setPath(url.path() + call);
    return url;
}

} // namespace vexa

GrammarCheckJob::GrammarCheckJob(QNetworkAccessManager& client, GrammarSession& session, const GrammarServer& server,
    const QString& language, const QString& text, const RequestLimits& perRequest, QObject* parent)
    : Job(parent)
    , m_perRequest(perRequest)
    , m_client(client)
    , m_session(session)
    , m_server(server)
    , m_language(language)
    , m_text(text)
{
    const GrammarServiceLimits& service = session.limits();
    // Blank text sent to a server that is not public gives no piece, so run() succeeds at once.
    if (server.isPublic)
        m_pieces = vexa::splitAtParagraphs(text, service.requestBytes);
    else if (!text.trimmed().isEmpty())
        m_pieces = { TextSpan { 0, text.size() } };

    // The whole check: each request may take its time, and a public
    // service's waits come on top.
    const qsizetype requests = m_pieces.size() + (session.languages(server.base) ? 0 : 1);
    RequestLimits limits = perRequest;
    limits.deadline = perRequest.deadline * std::max<qsizetype>(1, requests);
    if (server.isPublic) {
        // Waits are counted in rate windows: the larger of requests over allowed requests and
        // UTF-8 bytes over allowed bytes, rounded up, plus one window. For example, 4 requests
        // with 20 allowed and 120,000 bytes with 75,000 allowed give max(0.2, 1.6) = 1.6, so 3
        // windows are added.
        const double windows = std::max(double(requests) / service.requests,
            double(vexa::utf8Size(text)) / double(std::max<qint64>(1, service.bytes)));
        limits.deadline += service.window * (1 + qint64(std::ceil(windows)));
    }
    setLimits(limits);
    setDescription(checkingText(address()));

    m_wait.setSingleShot(true);
    // The callback is taken out before the re-check, so whenRateAllows can store it again if the
    // rate still does not allow the request.
    connect(&m_wait, &QTimer::timeout, this, [this] {
        if (m_afterWait)
            whenRateAllows(m_waitBytes, std::exchange(m_afterWait, {}));
    });
}

GrammarCheckJob::~GrammarCheckJob() = default;

QString GrammarCheckJob::address() const { return m_server.base.toString(); }

QString GrammarCheckJob::peerName() const { return m_server.base.host(); }

void GrammarCheckJob::run()
{
    if (m_pieces.isEmpty()) {
        succeed();
        return;
    }
    setProgress(0, m_pieces.size());
    // If the server does not check the language, checkServed throws here before anything is sent.
    if (const std::optional<QStringList> codes = m_session.languages(m_server.base)) {
        checkServed(*codes);
        sendNext();
        return;
    }
    askLanguages();
}

void GrammarCheckJob::release()
{
    // Keeps a pending wait from sending a request after the job has ended.
    m_wait.stop();
    m_afterWait = {};
}

void GrammarCheckJob::askLanguages()
{
    whenRateAllows(0, [this] {
        setDescription(QStringLiteral("Preguntando a %1 qué idiomas revisa...").arg(address()));
        runRequest(HttpJob::get(m_client, vexa::grammarApiUrl(m_server.base, QStringLiteral("/languages")),
                       QByteArrayLiteral("application/json")),
            [this](Job& done) {
                const QStringList codes
                    = vexa::grammarLanguagesOfReply(static_cast<HttpJob&>(done).reply().body, peerName());
                // The list is stored before checkServed, so later jobs for this server skip this
                // request even when this job fails on the language.
                m_session.setLanguages(m_server.base, codes);
                checkServed(codes);
                sendNext();
            });
    });
}

void GrammarCheckJob::checkServed(const QStringList& codes) const
{
    if (!vexa::servesLanguage(codes, m_language))
        throw Exception(QStringLiteral("El servidor LanguageTool de %1 no revisa el %2")
                            .arg(address(), vexa::languageNameOfCode(m_language).toLower()));
}

void GrammarCheckJob::sendNext()
{
    if (m_next == m_pieces.size()) {
        succeed();
        return;
    }
    const TextSpan piece = m_pieces.at(m_next);
    // The rate counts the piece's UTF-8 size, not the size of the form body.
    const QString text = m_text.sliced(piece.offset, piece.length);
    whenRateAllows(vexa::utf8Size(text), [this, piece, text] {
        setDescription(m_pieces.size() == 1 ? checkingText(address())
                                            : QStringLiteral("Revisando la gramática con %1 (parte %2 de %3)...")
                                                  .arg(address())
                                                  .arg(m_next + 1)
                                                  .arg(m_pieces.size()));
        QNetworkRequest request(vexa::grammarApiUrl(m_server.base, QStringLiteral("/check")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        request.setRawHeader("Accept", "application/json");
        const QByteArray body = vexa::grammarCheckFormBody(text, m_language, m_server.motherTongue);
        runRequest(
            std::make_unique<HttpJob>(m_client, request, QByteArrayLiteral("POST"), body), [this, piece](Job& done) {
                GrammarFindings found
                    = vexa::grammarFindingsOfReply(static_cast<HttpJob&>(done).reply().body, piece.length, peerName());
                // Offsets come within the piece; adding the piece's offset places them in the
                // whole text. One incomplete piece marks the whole check incomplete.
                for (GrammarMatch& m : found.matches) {
                    m.offset += piece.offset;
                    m_findings.matches << std::move(m);
                }
                m_findings.incompleteResults = m_findings.incompleteResults || found.incompleteResults;
                ++m_next;
                setProgress(m_next, m_pieces.size());
                sendNext();
            });
    });
}

void GrammarCheckJob::whenRateAllows(qint64 bytes, std::function<void()> send)
{
    if (!m_server.isPublic) {
        send();
        return;
    }
    RequestRate& rate = m_session.rate(m_server.base);
    const std::chrono::milliseconds wait = rate.waitFor(bytes);
    // The request is recorded before it is sent, so the next waitFor counts it.
    if (wait <= 0ms) {
        rate.record(bytes);
        send();
        return;
    }
    // Waiting is progress of its own: the stall limit counts from each
    // second of it.
    const GrammarServiceLimits& service = m_session.limits();
    // Rounded up: a wait of 1,500 ms shows as 2 s.
    setDescription(QStringLiteral("Esperando %1 s para no pasar el límite de %2: %3 peticiones y %4 KB de texto "
                                  "cada %5 segundos...")
                       .arg((wait.count() + 999) / 1000)
                       .arg(address())
                       .arg(service.requests)
                       .arg(service.bytes / 1000)
                       .arg(vexa::secondsText(service.window)));
    madeProgress();
    m_afterWait = std::move(send);
    m_waitBytes = bytes;
    // Waits are cut into timer runs of at most one second. Each run goes back through
    // whenRateAllows and madeProgress, so a long wait does not count as a stall.
    m_wait.start(std::min<std::chrono::milliseconds>(wait, 1s));
}

void GrammarCheckJob::runRequest(std::unique_ptr<Job> request, std::function<void(Job& done)> next)
{
    // Connected before runStep's own handler: a refusal because of the
    // service's limits is told in our words, and the step's failure then
    // finds this job ended already.
    connect(request.get(), &Job::finished, this, [this](Job* step) {
        // Only HttpStatus failures carry a status code here; runStep handles all others.
        const int status = step->failureKind() == FailureKind::HttpStatus ? step->failureCode() : 0;
        if (status == 413 || status == 429)
            fail(Exception(refusal(status, peerName()), FailureKind::HttpStatus, status));
    });
    runStep(std::move(request), m_perRequest, std::move(next));
}

QString vexa::incompleteCheckMessage(const QString& host)
{
    return QStringLiteral("El servidor %1 no terminó de revisar el texto a tiempo: puede haber errores sin marcar.")
        .arg(host);
}
