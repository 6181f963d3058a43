/*
 * A server job first gets the server's /listPairs, once per address. The cache is shared with the
 * translator, so serves() can answer only after a job has filled it. The job then routes from and
 * to. For each direction it splits the current text into pieces of kPieceBytes and sends each
 * piece as its own /translate request, one after another. It checks that each answer looks whole,
 * joins the answers with the original gaps, and passes the result to the next direction. Each step
 * continues the chain from runStep's callback.
 */
#include "ApertiumServerTranslator.h"

#include "Exception.h"
#include "HttpJob.h"
#include "Languages.h"
#include "TextSplit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>

namespace {

const QByteArray kJson = QByteArrayLiteral("application/json");

// A long piece goes as a form in the body: servers and proxies refuse a
// request line longer than a few kilobytes, and apertium-apy reads both.
constexpr qsizetype kLongestQuery = 8000;

// Below this a translation may well be much shorter than its source, and
// no server's limit cuts it.
constexpr qsizetype kShortPiece = 200;

using PairCache = QHash<QString, RouteTable>;

Exception invalidReply()
{
    return Exception(QStringLiteral("La respuesta del servidor Apertium no es válida"), FailureKind::InvalidReply);
}

// A reply without responseStatus is accepted. Any status other than 200 fails: with details, as
// ProtocolRefused quoting the server; without details, as InvalidReply. A status sent as the
// string "200" reads as 0 through toInt, so it also fails.
QJsonObject replyObject(const HttpReply& reply)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw invalidReply();
    const QJsonObject object = document.object();
    const QJsonValue status = object.value(QLatin1String("responseStatus"));
    if (!status.isUndefined() && status.toInt() != 200) {
        const QString details = object.value(QLatin1String("responseDetails")).toString();
        if (details.isEmpty())
            throw invalidReply();
        throw Exception(
            QStringLiteral("El servidor Apertium no pudo traducir: %1").arg(details), FailureKind::ProtocolRefused);
    }
    return object;
}

RouteTable pairsOf(const HttpReply& reply)
{
    const QJsonValue data = replyObject(reply).value(QLatin1String("responseData"));
    if (!data.isArray())
        throw invalidReply();
    QList<QPair<QString, QString>> pairs;
    for (const QJsonValue& pair : data.toArray()) {
        pairs.append(
            { pair[QLatin1String("sourceLanguage")].toString(), pair[QLatin1String("targetLanguage")].toString() });
    }
    return RouteTable::fromPairs(pairs);
}

QString translationOf(const HttpReply& reply)
{
    // A missing key yields an undefined value, which is not a string, so a reply without
    // responseData fails as invalid.
    const QJsonValue translated = replyObject(reply)[QLatin1String("responseData")][QLatin1String("translatedText")];
    if (!translated.isString())
        throw invalidReply();
    return translated.toString();
}

// Far shorter than its source, or with fewer lines: the server stopped
// before the end. No server stops within a short piece.
bool looksCut(const QString& piece, const QString& answer)
{
    if (piece.size() < kShortPiece)
        return false;
    // For a piece of 1,000 units with four line breaks, an answer of 450 units is cut (900 <
    // 1,000). So is an answer of 600 units with three line breaks.
    return answer.count(QLatin1Char('\n')) < piece.count(QLatin1Char('\n')) || answer.size() * 2 < piece.size();
}

// The pairs of the server unless known, then for each direction of the
// route the text in pieces, one request a piece: every request a step, the
// pieces the progress.
class ServerTranslationJob final : public TranslationJob {
public:
    ServerTranslationJob(QNetworkAccessManager& client, const QString& base, std::shared_ptr<PairCache> pairs,
        const QString& from, const QString& to, const QString& text)
        : m_client(client)
        , m_base(base)
        , m_pairs(std::move(pairs))
        , m_from(from)
        , m_to(to)
        , m_text(text)
    {
    }

protected:
    void run() override
    {
        const QUrl list = ApertiumServerTranslator::url(m_base, QStringLiteral("listPairs"));
        if (const auto known = m_pairs->constFind(list.toString()); known != m_pairs->constEnd()) {
            follow(*known);
            return;
        }
        // The cache is filled only from a reply that parses. A failed list leaves no entry, so the
        // next job asks again.
        runStep(HttpJob::get(m_client, list, kJson), [this, list](Job& step) {
            const RouteTable table = pairsOf(static_cast<HttpJob&>(step).reply());
            // The table is stored before follow(), so it stays for serves() even when follow()
            // throws for lack of a route.
            m_pairs->insert(list.toString(), table);
            follow(table);
        });
    }
    void release() override { }
    QString peerName() const override { return ApertiumServerTranslator::url(m_base, QString()).host(); }

private:
    void follow(const RouteTable& table)
    {
        m_route = table.route(m_from, m_to);
        if (m_route.isEmpty())
            throw Exception(ApertiumServerTranslator::noRouteMessage(m_from, m_to));
        // For two steps, the middle language is reported as the pivot.
        if (m_route.size() > 1)
            setPivot(m_route.first().to);
        // m_current starts as the source text and is replaced by the joined result after each
        // direction.
        m_current = m_text;
        startDirection(0);
    }

    void startDirection(qsizetype index)
    {
        m_direction = index;
        m_pieces = vexa::splitText(m_current, ApertiumServerTranslator::kPieceBytes);
        m_translated.clear();
        // A direction still ahead is reckoned as many pieces as this one.
        m_total = m_done + m_pieces.pieces.size() * (m_route.size() - index);
        setProgress(m_done, m_total);
        nextPiece();
    }

    void nextPiece()
    {
        const qsizetype index = m_translated.size();
        if (index == m_pieces.pieces.size()) {
            // The blanks and line breaks that splitText took out go back between the translated
            // pieces.
            m_current = m_pieces.joined(m_translated);
            if (m_direction + 1 < m_route.size()) {
                startDirection(m_direction + 1);
                return;
            }
            setResult(m_current);
            succeed();
            return;
        }
        // Requests go one at a time, so the answers are appended in the order of the pieces. The
        // captured index names the piece this answer belongs to.
        runStep(request(m_route.at(m_direction).name, m_pieces.pieces.at(index)), [this, index](Job& step) {
            const QString answer = translationOf(static_cast<HttpJob&>(step).reply());
            if (looksCut(m_pieces.pieces.at(index), answer))
                throw Exception(QStringLiteral("La traducción del servidor Apertium llegó cortada (parte %1 de %2)")
                                    .arg(index + 1)
                                    .arg(m_pieces.pieces.size()),
                    FailureKind::InvalidReply);
            m_translated.append(answer);
            setProgress(++m_done, m_total);
            nextPiece();
        });
    }

    // Plain text in and out, as on this machine; "+" and every other sign
    // but letters, digits and -._~ escaped.
    std::unique_ptr<HttpJob> request(const QString& pair, const QString& piece) const
    {
        // toPercentEncoding leaves only letters, digits and -._~ bare, so "+" is sent as %2B and
        // is not read as a blank.
        const QByteArray query = "langpair=" + QUrl::toPercentEncoding(pair) + "&q=" + QUrl::toPercentEncoding(piece)
            + "&markUnknown=no&format=txt";
        QUrl url = ApertiumServerTranslator::url(m_base, QStringLiteral("translate"));
        // A piece of 4,096 UTF-8 bytes can grow about threefold once escaped. For example, 2,048
        // "é" become 12,288 characters of "%C3%A9", which exceeds 8,000 and so goes as a POST.
        if (query.size() <= kLongestQuery) {
            // The query is already escaped ASCII, so StrictMode keeps it as it is.
            url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
            return HttpJob::get(m_client, url, kJson);
        }
        QNetworkRequest post(url);
        post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        post.setRawHeader("Accept", kJson);
        // The body is the same query that a GET would have carried.
        return std::make_unique<HttpJob>(m_client, post, QByteArrayLiteral("POST"), query);
    }

    QNetworkAccessManager& m_client;
    QString m_base;
    std::shared_ptr<PairCache> m_pairs;
    QString m_from;
    QString m_to;
    QString m_text;
    Route m_route;
    qsizetype m_direction = 0;
    QString m_current; // the text of the direction that runs
    TextPieces m_pieces;
    QStringList m_translated;
    qint64 m_done = 0;
    qint64 m_total = -1;
};

} // namespace

ApertiumServerTranslator::ApertiumServerTranslator(QNetworkAccessManager& client, const QString& base)
    : m_client(client)
    , m_base(base)
{
}

QUrl ApertiumServerTranslator::url(const QString& base, const QString& path)
{
    QString address = base.trimmed();
    if (!address.contains(QLatin1String("://")))
        address.prepend(QLatin1String("http://"));
    // Removing every trailing slash keeps the path from following "//".
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return QUrl(address + QLatin1Char('/') + path, QUrl::StrictMode);
}

QString ApertiumServerTranslator::noRouteMessage(const QString& from, const QString& to)
{
    return QStringLiteral("El servidor Apertium no tiene traductor de %1 a %2")
        .arg(vexa::languageNameOfCode(from), vexa::languageNameOfCode(to));
}

QString ApertiumServerTranslator::missingAddressMessage()
{
    return QStringLiteral("Falta la URL del servidor Apertium (página Configurar)");
}

QString ApertiumServerTranslator::name() const { return QStringLiteral("Servidor Apertium"); }

// Only the cache is consulted; no request is made here.
Translator::Serves ApertiumServerTranslator::serves(const QString& from, const QString& to)
{
    const auto known = m_pairs->constFind(url(m_base, QStringLiteral("listPairs")).toString());
    if (known == m_pairs->constEnd())
        return Serves::Unknown;
    return known->route(from, to).isEmpty() ? Serves::No : Serves::Yes;
}

std::unique_ptr<TranslationJob> ApertiumServerTranslator::translate(
    const QString& from, const QString& to, const QString& text, const RequestLimits& limits)
{
    // A blank address is refused before any job is made.
    if (m_base.trimmed().isEmpty())
        throw Exception(missingAddressMessage(), FailureKind::InvalidAddress);
    // The job gets the shared cache pointer, so the pair list it fetches fills this translator's
    // cache.
    auto job = std::make_unique<ServerTranslationJob>(m_client, m_base, m_pairs, from, to, text);
    job->setLimits(limits);
    job->setDescription(QStringLiteral("Traduciendo con el servidor Apertium (%1 > %2)...")
                            .arg(vexa::languageNameOfCode(from), vexa::languageNameOfCode(to)));
    return job;
}
