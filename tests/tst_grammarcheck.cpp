/*
 * Tests GrammarCheckJob and GrammarSession against a LanguageToolStandIn server on loopback. init
 * creates a fresh server and a session whose clock is a lambda returning m_now, so any rate wait
 * lasts until a test moves that value. job() builds a Spanish check with a 5 s stall and a 60 s
 * deadline. failureOf runs a job to its end and turns the outcome into a string: empty on success,
 * "(cancelado)" after a kill, otherwise the Exception message. Assertions compare what the server
 * recorded (check requests, checked texts, language questions) with the findings the job returns.
 */
#include "Exception.h"
#include "GrammarCheck.h"
#include "JobWait.h"
#include "LanguageToolStandIn.h"
#include "TextSplit.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

using Reply = LoopbackHttpServer::Reply;
using Finding = LanguageToolStandIn::Finding;
using namespace std::chrono_literals;

// Lets Reply be a QTest data column in failures_data.
Q_DECLARE_METATYPE(Reply)

namespace {

// The message is built from the rule id, for example "Mensaje de AGREEMENT", so a test can check
// that messages are passed through.
Finding finding(const QString& phrase, const QString& rule, QStringList replacements = {},
    const QString& issueType = QStringLiteral("grammar"))
{
    Finding f;
    f.phrase = phrase;
    f.message = QStringLiteral("Mensaje de ") + rule;
    f.replacements = replacements;
    f.ruleId = rule;
    f.issueType = issueType;
    return f;
}

QString failureOf(Job& job)
{
    try {
        vexa::runJob(job);
    } catch (const ECancelled&) {
        return QStringLiteral("(cancelado)");
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// The marked stretches of a text, "phrase@rule", in order.
QStringList found(const QString& text, const GrammarFindings& findings)
{
    QStringList out;
    // QString::mid counts UTF-16 code units, so a finding matches its phrase only if the job
    // reports offsets and lengths in those units.
    for (const GrammarMatch& m : findings.matches)
        out << text.mid(m.offset, m.length) + u'@' + m.ruleId;
    return out;
}

// Paragraphs of Spanish, each about 100 bytes, "la casa" once in each.
QString paragraphs(int count)
{
    QStringList list;
    // The number is padded to three digits (i = 7 gives "007"), so every paragraph has the same
    // length. The emoji alone is four UTF-8 bytes.
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("Párrafo %1: ayer vimos la casa del río 😀 y volvimos cansados a las nueve de la noche.")
                    .arg(i, 3, 10, QLatin1Char('0'));
    // The join puts no newline after the last paragraph, so only the final piece of a split text
    // lacks a trailing '\n'.
    return list.join(u'\n');
}

} // namespace

// The LanguageTool client against a stand-in server on loopback: what it
// sends, what it reads back, how it keeps a public service's limits, and
// each way a check can fail.
class tst_GrammarCheck : public QObject {
    Q_OBJECT
private slots:
    void init();
    void findingsLandOnTheirCharacters();
    void sendsTheDocumentedForm();
    void languagesAskedOncePerAddress();
    void languageNotServed();
    void failures_data();
    void failures();
    void eachRequestHasItsOwnDeadline();
    void publicServiceGetsPiecesWithinItsSize();
    void ownServerGetsTheWholeText();
    void rateIsKeptByWaiting();
    void cancelWhileWaiting();

private:
    std::unique_ptr<GrammarCheckJob> job(const QString& text, bool isPublic = true);

    // One network manager is shared by every job a test creates.
    QNetworkAccessManager m_client;
    std::unique_ptr<LanguageToolStandIn> m_server;
    std::unique_ptr<GrammarSession> m_session;
    // The only time the session sees. Waits measured against it end only when a test adds to it.
    std::chrono::milliseconds m_now { 0 };
};

void tst_GrammarCheck::init()
{
    m_server = std::make_unique<LanguageToolStandIn>();
    m_now = 0ms;
    // A clock that only the test moves: waits last until it does.
    m_session = std::make_unique<GrammarSession>(GrammarServiceLimits {}, [this] { return m_now; });
}

std::unique_ptr<GrammarCheckJob> tst_GrammarCheck::job(const QString& text, bool isPublic)
{
    RequestLimits limits;
    // Generous limits, so that in most tests only the server's replies decide the outcome.
    limits.stall = 5s;
    limits.deadline = 60s;
    return std::make_unique<GrammarCheckJob>(m_client, *m_session,
        GrammarServer { m_server->baseUrl(), isPublic, QStringLiteral("es") }, QStringLiteral("es"), text, limits);
}

void tst_GrammarCheck::findingsLandOnTheirCharacters()
{
    // Characters outside the BMP before the findings, overlapping findings,
    // one without replacements, and a server that stopped early.
    const QString text = u"😀 𝄞 Ayer vimos los casa del río.\n😀😀 Fue muy muy bonito , ¿verdad?"_qs;
    m_server->setFindings(
        { finding(QStringLiteral("los casa"), QStringLiteral("AGREEMENT"), { "la casa", "las casas" }),
            finding(QStringLiteral("casa del"), QStringLiteral("OVERLAP"), {}, QStringLiteral("style")),
            finding(QStringLiteral("muy muy"), QStringLiteral("REPETITION"), { "muy" }, QStringLiteral("duplication")),
            finding(QStringLiteral(" ,"), QStringLiteral("COMMA_SPACE"), { "," }, QStringLiteral("typographical")) });
    // The server marks its results incomplete, and the job must carry that flag into
    // findings.incompleteResults.
    m_server->setIncompleteResults(true);
    const auto check = job(text);
    QCOMPARE(failureOf(*check), QString());
    const GrammarFindings& findings = check->findings();
    // All four findings come back in order, including the two that overlap on "casa".
    QCOMPARE(found(text, findings),
        (QStringList { "los casa@AGREEMENT", "casa del@OVERLAP", "muy muy@REPETITION", " ,@COMMA_SPACE" }));
    QVERIFY(findings.incompleteResults);
    QCOMPARE(findings.matches.at(0).replacements, (QStringList { "la casa", "las casas" }));
    QCOMPARE(findings.matches.at(1).replacements, QStringList());
    // kind() follows the issue type: "style" gives Style and "typographical" gives Typography.
    QCOMPARE(findings.matches.at(1).kind(), GrammarKind::Style);
    QCOMPARE(findings.matches.at(3).kind(), GrammarKind::Typography);
    QCOMPARE(findings.matches.at(0).message, QStringLiteral("Mensaje de AGREEMENT"));
}

void tst_GrammarCheck::sendsTheDocumentedForm()
{
    const QString text = QStringLiteral("Uno + dos & tres = 100% ñ\nsegunda línea");
    const auto check = job(text);
    QCOMPARE(failureOf(*check), QString());
    const QList<LoopbackHttpServer::Request> checks = m_server->checks();
    QCOMPARE(checks.size(), 1);
    const LoopbackHttpServer::Request& r = checks.first();
    QCOMPARE(r.target, QByteArray("/v2/check"));
    QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(LoopbackHttpServer::formValue(r.body, QStringLiteral("text")), text);
    QCOMPARE(LoopbackHttpServer::formValue(r.body, QStringLiteral("language")), QStringLiteral("es"));
    QCOMPARE(LoopbackHttpServer::formValue(r.body, QStringLiteral("motherTongue")), QStringLiteral("es"));
    // Nothing but what the user asked to send.
    QCOMPARE(m_server->server().requests().size(), 2);
    // No query string, so the text and its parameters travel only in the form body.
    QVERIFY(!r.target.contains('?'));
}

void tst_GrammarCheck::languagesAskedOncePerAddress()
{
    for (int i = 0; i < 3; ++i) {
        const auto check = job(QStringLiteral("Hola."));
        QCOMPARE(failureOf(*check), QString());
    }
    // The languages answer is kept per server address in the session: three jobs, one question.
    QCOMPARE(m_server->languageRequests().size(), 1);
    QCOMPARE(m_server->checks().size(), 3);
    // A failed question is asked again next time.
    LanguageToolStandIn other;
    // Only the first languages question fails with 503. The failure is not kept, so the second job
    // asks again and succeeds; the 503 reaches the caller as the bare status line.
    other.replaceNextLanguages(LanguageToolStandIn::status("HTTP/1.1 503 Service Unavailable"));
    for (const QString& expected : { QStringLiteral("HTTP/1.1 503 Service Unavailable"), QString() }) {
        GrammarCheckJob check(m_client, *m_session, GrammarServer { other.baseUrl(), false, QString() },
            QStringLiteral("es"), QStringLiteral("Hola."));
        QCOMPARE(failureOf(check), expected);
    }
    QCOMPARE(other.languageRequests().size(), 2);
    // The second address's questions do not touch what the session holds for the first.
    QCOMPARE(m_server->languageRequests().size(), 1);
}

void tst_GrammarCheck::languageNotServed()
{
    // Spanish is missing from the list. Both jobs fail before sending any check, and the negative
    // answer is asked for only once.
    m_server->setLanguages({ QStringLiteral("en-US"), QStringLiteral("de-DE") });
    for (int i = 0; i < 2; ++i) {
        const auto check = job(QStringLiteral("Hola."));
        QCOMPARE(failureOf(*check),
            QStringLiteral("El servidor LanguageTool de %1 no revisa el español").arg(m_server->baseUrl().toString()));
    }
    QCOMPARE(m_server->checks().size(), 0);
    QCOMPARE(m_server->languageRequests().size(), 1);
}

// clang-format off
void tst_GrammarCheck::failures_data()
{
    QTest::addColumn<bool>("languages"); // the reply replaces the languages answer, not the check's
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("message");

    // Appended only to the 413 and 429 messages. Other statuses, such as 500, come back as the raw
    // status line.
    const QString advice = QStringLiteral("espere un minuto y vuelva a intentarlo, o indique un servidor LanguageTool propio en la página Configurar");
    Reply silent;
    silent.mode = Reply::Mode::Silent;
    Reply garbage;
    garbage.headers = { { "Content-Type", "text/html" } };
    garbage.body = "<html><body>Proxy error</body></html>";
    Reply shifted;
    shifted.headers = { { "Content-Type", "application/json" } };
    // The offset of 90 lies beyond the 14-character text "Hola, qué tal.", so the reply must be
    // rejected as belonging to another text.
    shifted.body = R"json({"matches":[{"message":"m","offset":90,"length":4,"rule":{"id":"X"}}]})json";

    QTest::newRow("413") << false << LanguageToolStandIn::status("HTTP/1.1 413 Request Entity Too Large")
                         << QStringLiteral("127.0.0.1 rechaza el texto por demasiado largo (HTTP 413): ") + advice;
    QTest::newRow("429") << false << LanguageToolStandIn::status("HTTP/1.1 429 Too Many Requests")
                         << QStringLiteral("127.0.0.1 no admite más peticiones por ahora (HTTP 429): ") + advice;
    QTest::newRow("429 to the languages") << true << LanguageToolStandIn::status("HTTP/1.1 429 Too Many Requests")
                                          << QStringLiteral("127.0.0.1 no admite más peticiones por ahora (HTTP 429): ") + advice;
    QTest::newRow("500") << false << LanguageToolStandIn::status("HTTP/1.1 500 Internal Server Error")
                         << "HTTP/1.1 500 Internal Server Error";
    // The 1 s in this message comes from limits.stall, set below.
    QTest::newRow("stall") << false << silent << "127.0.0.1 no respondió en 1 segundos";
    QTest::newRow("garbage") << false << garbage
                             << "La respuesta de 127.0.0.1 no es la de un servidor LanguageTool: no es JSON";
    QTest::newRow("garbage for languages") << true << garbage
                                           << "La respuesta de 127.0.0.1 no es la de un servidor LanguageTool: no es JSON";
    QTest::newRow("offsets of another text") << false << shifted
                                             << "La respuesta de 127.0.0.1 no es la de un servidor LanguageTool: una coincidencia cae fuera del texto enviado";
}
// clang-format on

void tst_GrammarCheck::failures()
{
    QFETCH(bool, languages);
    QFETCH(Reply, reply);
    QFETCH(QString, message);
    if (languages)
        m_server->replaceNextLanguages(reply);
    else
        m_server->replaceNextCheck(reply);
    RequestLimits limits;
    limits.stall = 1s;
    GrammarCheckJob check(m_client, *m_session, GrammarServer { m_server->baseUrl(), true, QStringLiteral("es") },
        QStringLiteral("es"), QStringLiteral("Hola, qué tal."), limits);
    QCOMPARE(failureOf(check), message);
    QCOMPARE(check.state(), Job::State::Failed);
    // A failed check leaves no partial findings behind.
    QCOMPARE(check.findings().matches.size(), 0);
}

void tst_GrammarCheck::eachRequestHasItsOwnDeadline()
{
    // The answer to the check comes two bytes every half second, 3.5 s in
    // all: never a stall, far within the whole check's time, but past the
    // 2 s a request may take.
    Reply trickle;
    trickle.mode = Reply::Mode::Trickle;
    trickle.headers = { { "Content-Type", "application/json" } };
    trickle.body = R"json({"matches":[]})json";
    // The 14-byte body at 2 bytes per drip takes 7 drips of 500 ms each, which gives the 3.5 s.
    trickle.dripInterval = 500ms;
    trickle.dripBytes = 2;
    m_server->replaceNextCheck(trickle);
    RequestLimits perRequest;
    perRequest.stall = 5s;
    perRequest.deadline = 2s;
    GrammarCheckJob check(m_client, *m_session, GrammarServer { m_server->baseUrl(), true, QStringLiteral("es") },
        QStringLiteral("es"), QStringLiteral("Hola, qué tal."), perRequest);
    // The job's whole-check deadline is longer than the per-request 2 s passed in, so only the
    // per-request limit can end this check.
    QVERIFY(check.limits().deadline > 3500ms);
    QCOMPARE(failureOf(check), QStringLiteral("127.0.0.1 tardó más de 2 segundos en responder"));
    // The kind tells this deadline apart from a stall or an HTTP failure.
    QCOMPARE(check.failureKind(), FailureKind::Deadline);
    QCOMPARE(m_server->checks().size(), 1);
}

void tst_GrammarCheck::publicServiceGetsPiecesWithinItsSize()
{
    // 500 paragraphs, about 50 KB: three requests and more, each within
    // 20,000 bytes, cut at paragraph ends; the findings of later pieces are
    // moved back to their place in the whole text. The clock stands still,
    // so the rate lets only 75,000 bytes through: less than all of it.
    m_session = std::make_unique<GrammarSession>(
        GrammarServiceLimits { 20000, 20, 1000000, 60000ms }, [this] { return m_now; });
    // 500 paragraphs give the ~50 KB that forces splitting under a 20,000 limit, and m_now never
    // moves in this test.
    const QString text = paragraphs(500);
    m_server->setFindings({ finding(QStringLiteral("la casa"), QStringLiteral("CASA")) });
    const auto check = job(text);
    QCOMPARE(failureOf(*check), QString());
    const QStringList pieces = m_server->checkedTexts();
    QVERIFY2(pieces.size() >= 3, qPrintable(QString::number(pieces.size())));
    QCOMPARE(check->pieceCount(), pieces.size());
    QString whole;
    for (const QString& piece : pieces) {
        QVERIFY(piece.toUtf8().size() <= 20000);
        // Every piece except the last must end on a paragraph's '\n'. Comparing addresses picks
        // out the last element itself.
        QVERIFY(piece.endsWith(u'\n') || &piece == &pieces.last());
        whole += piece;
    }
    // Joined back together, the pieces must equal the text exactly: nothing lost, nothing sent
    // twice.
    QCOMPARE(whole, text);
    // One finding per paragraph. Each offset must point into the whole text, not into its piece.
    QCOMPARE(check->findings().matches.size(), 500);
    for (const GrammarMatch& m : check->findings().matches)
        QCOMPARE(text.mid(m.offset, m.length), QStringLiteral("la casa"));
}

void tst_GrammarCheck::ownServerGetsTheWholeText()
{
    const QString text = paragraphs(500);
    const auto check = job(text, false);
    QCOMPARE(failureOf(*check), QString());
    // With isPublic false, the same 50 KB goes out as one request.
    QCOMPARE(m_server->checkedTexts(), QStringList { text });
}

void tst_GrammarCheck::rateIsKeptByWaiting()
{
    // 260 paragraphs in pieces of at most 2,000 bytes: about 14 requests and
    // 27 KB. With 5 requests and 6,000 bytes a minute, the job waits each
    // time it reaches either; the test moves the clock a minute on whenever
    // it says so.
    m_session
        = std::make_unique<GrammarSession>(GrammarServiceLimits { 2000, 5, 6000, 60000ms }, [this] { return m_now; });
    const QString text = paragraphs(260);
    const auto check = job(text);
    QStringList descriptions;
    connect(check.get(), &Job::descriptionChanged, this, [&](const QString& d) { descriptions << d; });
    struct Sent {
        std::chrono::milliseconds at;
        qint64 bytes;
    };
    QList<Sent> sent;
    // Each request is stamped with m_now and the UTF-8 size of its text field. The languages
    // question has no text, so value_or counts it as 0 bytes.
    connect(&m_server->server(), &LoopbackHttpServer::requestReceived, this, [&](int index) {
        const LoopbackHttpServer::Request& r = m_server->server().requests().at(index);
        sent << Sent { m_now,
            LoopbackHttpServer::formValue(r.body, QStringLiteral("text")).value_or(QString()).toUtf8().size() };
    });
    int waits = 0;
    connect(check.get(), &Job::descriptionChanged, this, [&](const QString& d) {
        if (!d.startsWith(QStringLiteral("Esperando")))
            return;
        ++waits;
        // Nothing goes out while it waits.
        const qsizetype before = sent.size();
        // before is copied because this lambda runs after the handler returns. After 300 ms it
        // checks that nothing went out, then moves the clock a minute on to end the wait.
        QTimer::singleShot(300, this, [&, before] {
            QCOMPARE(sent.size(), before);
            m_now += 60s;
        });
    });
    QCOMPARE(failureOf(*check), QString());
    QVERIFY(waits >= 4);
    QVERIFY(descriptions.contains(
        QStringLiteral("Esperando 60 s para no pasar el límite de %1: 5 peticiones y 6 KB de texto cada 60 segundos...")
            .arg(m_server->baseUrl().toString())));
    // In no minute more than the limits: the languages question counts as
    // a request without text.
    QCOMPARE(sent.size(), check->pieceCount() + 1);
    // Each recorded time starts a 60 s window, and the requests and bytes sent in every such
    // window are checked against the limits.
    for (const Sent& first : sent) {
        int requests = 0;
        qint64 bytes = 0;
        for (const Sent& s : sent) {
            if (s.at >= first.at && s.at < first.at + 60s) {
                ++requests;
                bytes += s.bytes;
            }
        }
        QVERIFY(requests <= 5);
        QVERIFY(bytes <= 6000);
    }
    // The server was given no findings, so none may appear.
    QCOMPARE(check->findings().matches.size(), 0);
}

void tst_GrammarCheck::cancelWhileWaiting()
{
    m_session
        = std::make_unique<GrammarSession>(GrammarServiceLimits { 200, 2, 100000, 60000ms }, [this] { return m_now; });
    // With two requests a minute, the languages question and the first piece fill the window, so
    // the job waits before its second piece. The handler kills it 100 ms into that wait.
    const auto check = job(paragraphs(5));
    connect(check.get(), &Job::descriptionChanged, this, [&](const QString& d) {
        if (d.startsWith(QStringLiteral("Esperando")))
            QTimer::singleShot(100, check.get(), [&] { check->kill(); });
    });
    QCOMPARE(failureOf(*check), QStringLiteral("(cancelado)"));
    const qsizetype requests = m_server->server().requests().size();
    QCOMPARE(requests, 2);
    // Time passing after the cancel sends nothing.
    m_now += 120s;
    QTest::qWait(1200);
    QCOMPARE(m_server->server().requests().size(), requests);
}

// Runs without a GUI application, since only networking and timers are needed.
QTEST_GUILESS_MAIN(tst_GrammarCheck)
#include "tst_grammarcheck.moc"
