/*
 * Tests the client of an Apertium HTTP server: its requests, its errors, its caching of the pairs
 * list, and how it splits long texts into pieces. Most tests run ApertiumServerTranslator against
 * a LoopbackHttpServer that answers queued JSON replies in order, then inspect the requests it
 * recorded. The realServer tests use the server process started once in initTestCase, and compare
 * its answers with ApertiumTranslator run on this machine. The translate helper turns any
 * Exception into an "error: " string, so data rows can compare success and failure alike.
 * splitText is tested directly and through the translator, whose pieces must reassemble the text
 * with its blanks unchanged.
 */
#include "ApertiumServerProcess.h"
#include "ApertiumServerTranslator.h"
#include "ApertiumTranslator.h"
#include "Exception.h"
#include "HttpJob.h"
#include "JobWait.h"
#include "LoopbackHttpServer.h"
#include "TextSplit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>
#include <QUrlQuery>

using Reply = LoopbackHttpServer::Reply;

namespace {

// The pairs list offers Spanish to English, Valencian Catalan and Italian, and Portuguese to
// Spanish. So Portuguese to Italian can only go through Spanish, and German has no route at all.
const QByteArray kPairs = R"({"responseData": [{"sourceLanguage": "spa", "targetLanguage": "eng"},
    {"sourceLanguage": "spa", "targetLanguage": "cat_valencia"}, {"sourceLanguage": "por", "targetLanguage": "spa"},
    {"sourceLanguage": "spa", "targetLanguage": "ita"}], "responseDetails": null, "responseStatus": 200})";

// Builds the answer by plain concatenation with no JSON escaping, so it suits only text without
// quotes, backslashes or control characters; translatedText covers any text.
QByteArray translated(const QByteArray& text)
{
    return R"({"responseData": {"translatedText": ")" + text + R"("}, "responseDetails": null, "responseStatus": 200})";
}

// An answer of the server holding `text`, escaped as JSON needs.
QByteArray translatedText(const QString& text)
{
    return QJsonDocument(QJsonObject { { "responseData", QJsonObject { { "translatedText", text } } },
                             { "responseDetails", QJsonValue() }, { "responseStatus", 200 } })
        .toJson(QJsonDocument::Compact);
}

// Lines of Spanish sentences, each line a paragraph, numbered so that no
// two are alike, to about `bytes` in all; the last is "Fin del documento."
QString document(qsizetype bytes, int sentencesPerParagraph)
{
    // Paragraph n starts at sentence n mod 5 and numbers its k-th sentence n*10+k; for example,
    // n=2 with 4 sentences starts at the third sentence and uses the numbers 20 to 23.
    const char* const sentences[] = { "El perro come en la casa número %1.", "La niña lee %1 libros en el jardín.",
        "Mañana llueve en la ciudad y %1 coches van despacio.", "El tren llega tarde a la estación %1.",
        "Los %1 vecinos hablan del tiempo en la plaza." };
    QString text;
    // The size is checked only before each paragraph, so the text can pass `bytes` by up to a
    // whole paragraph, and a paragraph of many sentences can alone be far longer.
    for (int n = 0; text.toUtf8().size() < bytes; ++n) {
        QStringList paragraph;
        for (int k = 0; k < sentencesPerParagraph; ++k)
            paragraph << QString::fromUtf8(sentences[(n + k) % 5]).arg(n * 10 + k);
        text += paragraph.join(QLatin1Char(' ')) + QLatin1Char('\n');
    }
    // The final line has no line break after it, which tests use to find the last line of a
    // translation.
    return text + QStringLiteral("Fin del documento.");
}

// What this machine's translator gives.
QString locally(const QString& from, const QString& to, const QString& text)
{
    // Runs the text through ApertiumTranslator on this machine; the result is the reference that
    // the server's answers must equal.
    ApertiumTranslator local;
    const std::unique_ptr<TranslationJob> job = local.translate(from, to, text, RequestLimits());
    vexa::runJob(*job);
    return job->result();
}

// Wraps a body as a reply with a JSON content type; failure rows pass another status line.
Reply json(const QByteArray& body, const QByteArray& statusLine = "HTTP/1.1 200 OK")
{
    Reply reply;
    reply.statusLine = statusLine;
    reply.headers = { { "Content-Type", "application/json; charset=UTF-8" } };
    reply.body = body;
    return reply;
}

} // namespace

// Lets Reply be the type of a QTest data column, as failure_data needs.
Q_DECLARE_METATYPE(Reply)

class tst_ApertiumServer final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void requests_data();
    void requests();
    void longPieceInTheBody();
    void failure_data();
    void failure();
    void pairsAskedOncePerAddress();

    void pieces_data();
    void pieces();
    void longTextInPiecesInOrder();
    void cutAnswerIsAnError_data();
    void cutAnswerIsAnError();
    void killWhileAPieceWaits();
    void charactersSurviveTheCut();

    void realServer_data();
    void realServer();
    void realServerWithoutRoute();
    void realServerCutsWhatIsNotInPieces();
    void realServerLongTextWhole();

private:
    // Translates through a fresh ApertiumServerTranslator on `base` and returns the result, or
    // "error: " plus the message of any Exception; `pivot`, when given, receives the language the
    // job went through.
    QString translate(
        const QString& base, const QString& from, const QString& to, const QString& text, QString* pivot = nullptr);

    QNetworkAccessManager m_client;
    // The real server, started once for the realServer tests and released in cleanupTestCase.
    std::unique_ptr<ApertiumServerProcess> m_apy;
};

void tst_ApertiumServer::initTestCase()
{
    m_apy = std::make_unique<ApertiumServerProcess>(ApertiumTranslator::defaultModesDirectory());
    // If the server cannot start, the whole test case stops with its error.
    QVERIFY2(m_apy->start(), qPrintable(m_apy->error()));
}

void tst_ApertiumServer::cleanupTestCase() { m_apy.reset(); }

QString tst_ApertiumServer::translate(
    const QString& base, const QString& from, const QString& to, const QString& text, QString* pivot)
{
    // A new translator for each call has no pairs list yet, so every call begins with /listPairs,
    // as the request lists in requests_data expect.
    ApertiumServerTranslator server(m_client, base);
    try {
        const std::unique_ptr<TranslationJob> job = server.translate(from, to, text, RequestLimits());
        vexa::runJob(*job);
        if (pivot)
            *pivot = job->pivot();
        return job->result();
    } catch (const Exception& e) {
        return QStringLiteral("error: ") + e.message();
    }
}

// clang-format off
void tst_ApertiumServer::requests_data()
{
    QTest::addColumn<QString>("base"); // %1: the stand-in's port
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("text");
    // Request targets in order, with the pairs list first.
    QTest::addColumn<QList<QByteArray>>("targets");
    QTest::addColumn<QString>("pivot");

    // Signs that mean something in a query, and a line break.
    const QString signs = QStringLiteral("a+b ñ\r\n&=|");
    // The langpair uses three-letter codes and a percent-encoded bar. In q, + becomes %2B, the
    // space %20, ñ its two UTF-8 bytes %C3%B1 and CR LF %0D%0A, while &, = and | get their own
    // codes.
    const QList<QByteArray> direct { "/listPairs",
        "/translate?langpair=spa%7Ceng&q=a%2Bb%20%C3%B1%0D%0A%26%3D%7C&markUnknown=no&format=txt" };
    QTest::newRow("direct") << "http://127.0.0.1:%1" << "es" << "en" << signs << direct << "";
    // A trailing slash and a missing scheme must give the same targets as a plain base.
    QTest::newRow("trailing slash") << "http://127.0.0.1:%1/" << "es" << "en" << signs << direct << "";
    QTest::newRow("no scheme") << "127.0.0.1:%1" << "es" << "en" << signs << direct << "";
    // Portuguese to Italian goes first as por|spa, then as spa|ita with the first answer, uno, as
    // its q; the pivot is reported as es.
    QTest::newRow("through Spanish") << "http://127.0.0.1:%1" << "pt" << "it" << "Olá"
                                     << QList<QByteArray> { "/listPairs",
                                            "/translate?langpair=por%7Cspa&q=Ol%C3%A1&markUnknown=no&format=txt",
                                            "/translate?langpair=spa%7Cita&q=uno&markUnknown=no&format=txt" }
                                     << "es";
}
// clang-format on

void tst_ApertiumServer::requests()
{
    QFETCH(QString, base);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, text);
    QFETCH(QList<QByteArray>, targets);
    QFETCH(QString, pivot);

    LoopbackHttpServer server;
    // Three answers are queued whatever the row. A direct route uses only the pairs list and the
    // first, so its result is uno, while the route through Spanish also uses the third and ends
    // with dos.
    server.enqueue(json(kPairs));
    server.enqueue(json(translated("uno")));
    server.enqueue(json(translated("dos")));
    // A value the translator cannot produce, so the comparison below proves that it wrote the
    // pivot, which is empty for a direct route.
    QString through = QStringLiteral("(none)");
    QCOMPARE(translate(base.arg(server.port()), from, to, text, &through), targets.size() == 2 ? "uno" : "dos");
    QCOMPARE(through, pivot);
    QList<QByteArray> sent;
    // Every request, the pairs list included, must be a GET asking for JSON.
    for (const LoopbackHttpServer::Request& r : server.requests()) {
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.header("Accept"), QByteArray("application/json"));
        sent << r.target;
    }
    QCOMPARE(sent, targets);
}

void tst_ApertiumServer::longPieceInTheBody()
{
    // One piece, but escaped for a query far longer than a request line
    // that servers and proxies take.
    const QString text = QString::fromUtf8("ñññññ ").repeated(360).trimmed();
    QVERIFY(text.toUtf8().size() <= ApertiumServerTranslator::kPieceBytes);
    LoopbackHttpServer server;
    server.enqueue(json(kPairs));
    // The answer is in capitals so that an echo of the request would not pass.
    server.enqueue(json(translatedText(text.toUpper())));
    QCOMPARE(translate(server.url().toString(), "es", "en", text), text.toUpper());
    // Such a piece goes as a single POST to /translate with its parameters in the form body, not
    // in the target.
    const QList<LoopbackHttpServer::Request> posts = server.requestsTo("/translate", "POST");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().target, QByteArray("/translate"));
    QCOMPARE(posts.first().header("Accept"), QByteArray("application/json"));
    QCOMPARE(LoopbackHttpServer::formValue(posts.first().body, "q"), text);
    QCOMPARE(LoopbackHttpServer::formValue(posts.first().body, "langpair"), QStringLiteral("spa|eng"));
    QCOMPARE(LoopbackHttpServer::formValue(posts.first().body, "markUnknown"), QStringLiteral("no"));
    QCOMPARE(LoopbackHttpServer::formValue(posts.first().body, "format"), QStringLiteral("txt"));
}

// clang-format off
void tst_ApertiumServer::failure_data()
{
    QTest::addColumn<Reply>("pairs");
    QTest::addColumn<Reply>("translation");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");

    // The translation reply; rows that fail at the pairs list never reach it.
    const Reply good = json(translated("Hello"));
    // German is a known code with no pair, so the message names both languages; ja is not in the
    // language lists, so the message shows the bare code.
    QTest::newRow("no route") << json(kPairs) << good << "de"
                              << QString::fromUtf8("El servidor Apertium no tiene traductor de Español a Alemán");
    QTest::newRow("code not in the lists")
        << json(kPairs) << good << "ja" << QString::fromUtf8("El servidor Apertium no tiene traductor de Español a ja");
    // A pairs answer that is not JSON, or whose responseData is not a list, and a translation
    // without translatedText all give the same invalid-answer message.
    QTest::newRow("pairs not JSON") << json("<html>no</html>") << good << "en"
                                    << QString::fromUtf8("La respuesta del servidor Apertium no es válida");
    QTest::newRow("pairs not a list") << json(R"({"responseData": {}})") << good << "en"
                                      << QString::fromUtf8("La respuesta del servidor Apertium no es válida");
    QTest::newRow("translation without text")
        << json(kPairs) << json(R"({"responseData": {}, "responseStatus": 200})") << "en"
        << QString::fromUtf8("La respuesta del servidor Apertium no es válida");
    // A responseStatus of 400 inside a 200 reply appends responseDetails to the message, while a
    // 400 status line becomes the message itself.
    QTest::newRow("refused by the server")
        << json(kPairs)
        << json(R"({"responseData": null, "responseDetails": "Pair not installed", "responseStatus": 400})") << "en"
        << QString::fromUtf8("El servidor Apertium no pudo traducir: Pair not installed");
    QTest::newRow("unsuccessful reply") << json(kPairs)
                                        << json(R"({"status": "error", "code": 400})", "HTTP/1.1 400 Bad Request")
                                        << "en" << QStringLiteral("HTTP/1.1 400 Bad Request");
}
// clang-format on

void tst_ApertiumServer::failure()
{
    QFETCH(Reply, pairs);
    QFETCH(Reply, translation);
    QFETCH(QString, to);
    QFETCH(QString, message);

    LoopbackHttpServer server;
    // Replies are served in order: the pairs list first, then the translation.
    server.enqueue(pairs);
    server.enqueue(translation);
    QCOMPARE(translate(server.url().toString(), "es", to, "Hola"), QStringLiteral("error: ") + message);
}

void tst_ApertiumServer::pairsAskedOncePerAddress()
{
    LoopbackHttpServer first;
    // setPage answers every request to a path, unlike enqueue, so both presses get an answer.
    first.setPage("/listPairs", kPairs, "application/json");
    first.setPage("/translate", translated("Hello"), "application/json");
    ApertiumServerTranslator server(m_client, first.url().toString());
    // Before any pairs list has arrived, the translator cannot tell whether it serves a pair.
    QCOMPARE(server.serves("es", "en"), Translator::Serves::Unknown);
    for (int press = 0; press < 2; ++press) {
        const std::unique_ptr<TranslationJob> job = server.translate("es", "en", "Hola", RequestLimits());
        QVERIFY_THROWS_NO_EXCEPTION(vexa::runJob(*job));
        QCOMPARE(job->result(), QStringLiteral("Hello"));
    }
    // The pairs list was fetched once for the two translations and kept. From then on, serves
    // answers from it: Yes for es-en and No for es-de.
    QCOMPARE(first.requestsTo("/listPairs").size(), 1);
    QCOMPARE(first.requestsTo("/translate").size(), 2);
    QCOMPARE(server.serves("es", "en"), Translator::Serves::Yes);
    QCOMPARE(server.serves("es", "de"), Translator::Serves::No);

    // Another address is another server.
    LoopbackHttpServer second;
    // Changing the base drops what was known, so serves is Unknown again and no request has gone
    // to the new address.
    server.setBase(second.url().toString());
    QCOMPARE(server.serves("es", "en"), Translator::Serves::Unknown);
}

// clang-format off
void tst_ApertiumServer::pieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QStringList>("pieces");
    // Gaps hold the blanks around pieces, one more than there are pieces: before the first,
    // between each two, and after the last; with no pieces there is a single gap.
    QTest::addColumn<QStringList>("gaps");

    QTest::newRow("short text") << "Hola mundo." << 4096 << QStringList { "Hola mundo." } << QStringList { "", "" };
    QTest::newRow("blanks around the text stay out")
        << "\n  Hola.\r\n" << 4096 << QStringList { "Hola." } << QStringList { "\n  ", "\r\n" };
    QTest::newRow("only blanks") << " \n " << 4096 << QStringList() << QStringList { " \n " };
    // At 15 bytes, the 23-byte text splits at the line break into pieces of 9 and 13 bytes, not
    // after "Uno." at the first sentence end.
    QTest::newRow("line break before a sentence end")
        << "Uno. Dos.\nTres. Cuatro." << 15 << QStringList { "Uno. Dos.", "Tres. Cuatro." }
        << QStringList { "", "\n", "" };
    QTest::newRow("sentence end before a blank")
        << "Uno dos. Tres cuatro cinco" << 20 << QStringList { "Uno dos.", "Tres cuatro cinco" }
        << QStringList { "", " ", "" };
    QTest::newRow("question and closing quote end a sentence")
        << "¿Vienes?» Sí vengo ya" << 19 << QStringList { "¿Vienes?»", "Sí vengo ya" } << QStringList { "", " ", "" };
    // With no sentence end, the cut falls at the last blank that fits: "uno dos" is 7 bytes, and
    // "tres cuatro" would be 11, over 10.
    QTest::newRow("blank when no sentence ends") << "uno dos tres cuatro" << 10
        << QStringList { "uno dos", "tres", "cuatro" } << QStringList { "", " ", " ", "" };
    QTest::newRow("blank line and indent in one gap")
        << "Uno.\n\n  Dos." << 5 << QStringList { "Uno.", "Dos." } << QStringList { "", "\n\n  ", "" };
    // "a\nb\nc" is exactly 5 bytes, so three lines share one piece.
    QTest::newRow("as many lines as fit")
        << "a\nb\nc\nd" << 5 << QStringList { "a\nb\nc", "d" } << QStringList { "", "\n", "" };
    // A word with no blank inside is cut hard at the bound, leaving empty gaps.
    QTest::newRow("word longer than a piece") << "abcdefghij" << 4 << QStringList { "abcd", "efgh", "ij" }
                                              << QStringList { "", "", "", "" };
    // The bound is in UTF-8 bytes: ñññ is 6 bytes, while the 13-byte whole is over 8.
    QTest::newRow("bytes, not characters") << "ñññ ñññ" << 8 << QStringList { "ñññ", "ñññ" }
                                           << QStringList { "", " ", "" };
    // Each emoji is 4 bytes, so at 6 only one fits, and a cut never falls between its two UTF-16
    // halves.
    QTest::newRow("never inside a surrogate pair") << "😀😀😀" << 6 << QStringList { "😀", "😀", "😀" }
                                                   << QStringList { "", "", "", "" };
}
// clang-format on

void tst_ApertiumServer::pieces()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, gaps);

    const TextPieces split = vexa::splitText(text, maxBytes);
    QCOMPARE(split.pieces, pieces);
    QCOMPARE(split.gaps, gaps);
    // Joining the pieces with their gaps must give back the text exactly, and no piece may exceed
    // maxBytes.
    QCOMPARE(split.joined(split.pieces), text);
    for (const QString& piece : split.pieces)
        QVERIFY(piece.toUtf8().size() <= maxBytes);
}

void tst_ApertiumServer::longTextInPiecesInOrder()
{
    // Paragraphs that fit a piece together and one far longer than a piece,
    // with blank lines, an indent and line breaks around the whole.
    const QString text = QStringLiteral("\r\n") + document(6000, 4) + QStringLiteral("\r\n\r\n  ") + document(9000, 400)
        + QStringLiteral("\n\n");
    // This split only counts the answers to queue after the pairs list, one for each piece.
    const TextPieces split = vexa::splitText(text, ApertiumServerTranslator::kPieceBytes);
    // The stand-in answers each piece with it in capitals.
    LoopbackHttpServer server;
    server.enqueue(json(kPairs));
    for (const QString& piece : split.pieces)
        server.enqueue(json(translatedText(piece.toUpper())));

    ApertiumServerTranslator translator(m_client, server.url().toString());
    const std::unique_ptr<TranslationJob> job = translator.translate("es", "en", text, RequestLimits());
    // Each progress signal is recorded as a (processed, total) pair, for the check at the end.
    QList<std::pair<qint64, qint64>> steps;
    connect(job.get(), &Job::progressChanged, this, [&steps](qint64 processed, qint64 total) {
        steps.append({ processed, total });
    });
    QVERIFY_THROWS_NO_EXCEPTION(vexa::runJob(*job));
    // The capitals of each piece, put back between the original gaps, equal the capitals of the
    // whole text.
    QCOMPARE(job->result(), text.toUpper());

    // The pieces went in the order of the text, each small enough and
    // nothing but blanks between them.
    QStringList sent;
    for (const LoopbackHttpServer::Request& r : server.requests()) {
        // Requests to other paths, such as the pairs list, are skipped.
        if (r.path != "/translate")
            continue;
        // A piece may come as a POST with q in the form body or as a GET with q in the target. The
        // part after the path and its ? is parsed again under "/?" so that QUrlQuery can decode
        // it.
        const QString q = r.method == "POST" ? *LoopbackHttpServer::formValue(r.body, "q")
                                             : QUrlQuery(QUrl::fromEncoded("/?" + r.target.mid(r.path.size() + 1)))
                                                   .queryItemValue("q", QUrl::FullyDecoded);
        QVERIFY(q.toUtf8().size() <= ApertiumServerTranslator::kPieceBytes);
        sent << q;
    }
    QVERIFY(sent.size() > 4);
    qsizetype at = 0;
    // Each q must occur in the text after the end of the one before, with only whitespace skipped,
    // and only whitespace may follow the last.
    for (const QString& q : sent) {
        const qsizetype found = text.indexOf(q, at);
        QVERIFY(found >= 0);
        QVERIFY(text.mid(at, found - at).trimmed().isEmpty());
        at = found + q.size();
    }
    QVERIFY(text.mid(at).trimmed().isEmpty());

    // Progress counts the pieces.
    QCOMPARE(steps.last(), std::make_pair(qint64(sent.size()), qint64(sent.size())));
    // Processed grows by exactly one at each signal.
    for (qsizetype i = 1; i < steps.size(); ++i)
        QCOMPARE(steps.at(i).first, steps.at(i - 1).first + 1);
}

// clang-format off
void tst_ApertiumServer::cutAnswerIsAnError_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dropLastLine"); // else: keep the first third

    // Pieces of several lines, and pieces of one long paragraph.
    QTest::newRow("last line break missing") << document(12000, 1) << true;
    QTest::newRow("far shorter than its source") << document(12000, 500) << false;
}
// clang-format on

void tst_ApertiumServer::cutAnswerIsAnError()
{
    QFETCH(QString, text);
    QFETCH(bool, dropLastLine);

    const TextPieces split = vexa::splitText(text, ApertiumServerTranslator::kPieceBytes);
    // At least three pieces, so at least one piece follows the cut one.
    QVERIFY(split.pieces.size() >= 3);
    LoopbackHttpServer server;
    server.enqueue(json(kPairs));
    server.enqueue(json(translatedText(split.pieces.at(0))));
    // The second piece is answered cut short; cutting at its last line break removes its final
    // line.
    const QString second = split.pieces.at(1);
    server.enqueue(json(translatedText(
        dropLastLine ? second.left(second.lastIndexOf(QLatin1Char('\n'))) : second.left(second.size() / 3))));
    // Any later request would get resto, so a translator that went on would show in the request
    // count.
    server.setDefaultReply(json(translatedText(QStringLiteral("resto"))));

    // The message numbers the cut piece as 2 of the total number of pieces.
    QCOMPARE(translate(server.url().toString(), "es", "en", text),
        QString::fromUtf8("error: La traducción del servidor Apertium llegó cortada (parte 2 de %1)")
            .arg(split.pieces.size()));
    // Nothing was asked after the cut piece.
    QCOMPARE(server.requests().size(), 3);
}

void tst_ApertiumServer::killWhileAPieceWaits()
{
    const QString text = document(12000, 1);
    const TextPieces split = vexa::splitText(text, ApertiumServerTranslator::kPieceBytes);
    LoopbackHttpServer server;
    server.enqueue(json(kPairs));
    server.enqueue(json(translatedText(split.pieces.at(0))));
    // After the pairs list and the first piece, every request hangs without an answer.
    Reply silent;
    silent.mode = Reply::Mode::Silent;
    server.setDefaultReply(silent);

    ApertiumServerTranslator translator(m_client, server.url().toString());
    const std::unique_ptr<TranslationJob> job = translator.translate("es", "en", text, RequestLimits());
    // The second piece has gone out and waits for its answer.
    connect(&server, &LoopbackHttpServer::requestReceived, job.get(), [&](int index) {
        // Request 0 is the pairs list and request 1 the first piece, so index 2 is the second
        // piece, killed while its answer is pending.
        if (index == 2)
            job->kill();
    });
    // The kill makes runJob throw ECancelled. The job keeps no partial result, counts the one
    // finished piece, closes its connection and asks nothing more.
    QVERIFY_THROWS_EXCEPTION(ECancelled, vexa::runJob(*job));
    QCOMPARE(job->state(), Job::State::Killed);
    QCOMPARE(job->result(), QString());
    QCOMPARE(job->processed(), 1);
    QTRY_COMPARE(server.openConnections(), 0);
    QCOMPARE(server.requests().size(), 3);
}

void tst_ApertiumServer::charactersSurviveTheCut()
{
    // An emoji that ends the first piece exactly at its bound, and a lone
    // low half after it: the emoji comes back whole, the lone half as Qt
    // sends it.
    const QString text = QString(4092, u'a') + u"😀"_qs + QChar(0xDC00) + u" b"_qs;
    // The 4092 ASCII bytes and the four-byte emoji fill the first piece, so the lone half begins
    // the second.
    LoopbackHttpServer server;
    server.enqueue(json(kPairs));
    // The responder echoes the decoded q of each GET, so the result shows what the server
    // received; the lone half comes back as ?.
    server.setResponder([](const LoopbackHttpServer::Request& r) -> std::optional<Reply> {
        const QString q = QUrlQuery(QUrl::fromEncoded("/?" + r.target.mid(r.path.size() + 1)))
                              .queryItemValue("q", QUrl::FullyDecoded);
        return json(translatedText(q));
    });
    QCOMPARE(translate(server.url().toString(), "es", "en", text), QString(4092, u'a') + u"😀? b"_qs);
    // One request for each of the two pieces.
    QCOMPARE(server.requestsTo("/translate").size(), 2);
}

// clang-format off
void tst_ApertiumServer::realServer_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // empty: what this machine's chain gives

    QTest::newRow("Hola") << "es" << "en" << "Hola" << "Hello";
    // CR LF, a blank line, a tab and angle brackets must come back as the local chain gives them.
    QTest::newRow("lines and markup-like text") << "es" << "en"
        << QString::fromUtf8("Hola, ¿cómo estás?\r\nEl perro <b>come</b> si x < 5.\r\n\r\nFin\tya.") << QString();
    // The server drops a trailing blank; the text ends without one.
    QTest::newRow("long text") << "es" << "ca" << QString::fromUtf8("El perro come. ").repeated(800).trimmed()
                               << QString();
}
// clang-format on

void tst_ApertiumServer::realServer()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // An empty expected value is filled with the local translation, so the server must match this
    // machine's Apertium exactly.
    if (expected.isEmpty())
        QVERIFY_THROWS_NO_EXCEPTION(expected = locally(from, to, text));
    QCOMPARE(translate(m_apy->url().toString(), from, to, text), expected);
}

void tst_ApertiumServer::realServerWithoutRoute()
{
    // German has no route on the real server either, and the message names both languages.
    QCOMPARE(translate(m_apy->url().toString(), "es", "de", "Hola"),
        QString::fromUtf8("error: El servidor Apertium no tiene traductor de Español a Alemán"));
}

void tst_ApertiumServer::realServerCutsWhatIsNotInPieces()
{
    // Why the pieces: in one request the server translates a 60 KB text only
    // in part, and says nothing of it.
    const QString text = document(60000, 5);
    // The request is built by hand, so the whole text goes in one POST without the translator's
    // splitting.
    QNetworkRequest request(ApertiumServerTranslator::url(m_apy->url().toString(), QStringLiteral("translate")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    HttpJob post(
        m_client, request, "POST", "langpair=spa%7Ceng&markUnknown=no&format=txt&q=" + QUrl::toPercentEncoding(text));
    QVERIFY_THROWS_NO_EXCEPTION(vexa::runJob(post));
    const QString answer = QJsonDocument::fromJson(post.reply().body)["responseData"]["translatedText"].toString();
    QVERIFY(!answer.isEmpty());
    // The answer is not empty, yet it has fewer line breaks than the source: part of the text was
    // lost and no error was raised.
    QVERIFY(answer.count(QLatin1Char('\n')) < text.count(QLatin1Char('\n')));
}

void tst_ApertiumServer::realServerLongTextWhole()
{
    // Paragraphs of a few sentences each, 60 KB in all.
    const QString text = document(60000, 5);
    const QString result = translate(m_apy->url().toString(), "es", "en", text);
    // Through the translator's pieces, every line break survives, the last line is translated, and
    // the whole equals the local chain.
    QCOMPARE(result.count(QLatin1Char('\n')), text.count(QLatin1Char('\n')));
    QCOMPARE(result.mid(result.lastIndexOf(QLatin1Char('\n')) + 1), QStringLiteral("End of the document."));
    QString expected;
    QVERIFY_THROWS_NO_EXCEPTION(expected = locally("es", "en", text));
    QCOMPARE(result, expected);
}

QTEST_GUILESS_MAIN(tst_ApertiumServer)
#include "tst_apertiumserver.moc"
