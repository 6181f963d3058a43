/*
 * Tests the vexa functions that read a LanguageTool server's JSON replies: grammarFindingsOfReply
 * for check results, grammarLanguagesOfReply with servesLanguage for the language list, and
 * grammarKind for sorting matches into kinds. Reply bodies are built as byte arrays, mostly
 * wrapped by answer() in a full check reply. Failures are caught as Exception through failureOf
 * and compared by message. Each message starts with a fixed sentence naming the server and ends
 * with the reason.
 */
#include "Exception.h"
#include "GrammarMatch.h"

#include <QTest>

// Lets QTest data columns and QFETCH carry GrammarKind values.
Q_DECLARE_METATYPE(GrammarKind)

namespace {

// Host name passed to every parser; the expected error messages quote it.
const QString kServer = QStringLiteral("lt.ejemplo.es");

// A check answer with the API's documented fields and some it does not
// document; `matches` is the JSON of the match list.
QByteArray answer(const QByteArray& matches, const QByteArray& warnings = "{\"incompleteResults\":false}")
{
    // The wrapper includes fields the parser must skip, plus a warnings object whose
    // incompleteResults flag it must read.
    return "{\"software\":{\"name\":\"LanguageTool\",\"version\":\"6.4\",\"apiVersion\":1},\"warnings\":" + warnings
        + ",\"language\":{\"name\":\"Spanish\",\"code\":\"es\",\"detectedLanguage\":{\"name\":\"Spanish\"}},"
          "\"matches\":"
        + matches + ",\"sentenceRanges\":[[0,20]],\"extendedSentenceRanges\":[]}";
}

// Returns the Exception's message, or an empty string when nothing is thrown, so an unexpected
// success fails the comparison. Other exception types are not caught.
QString failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

} // namespace

class tst_GrammarMatch : public QObject {
    Q_OBJECT
private slots:
    void readsTheDocumentedFields();
    void replacementsAndWarnings_data();
    void replacementsAndWarnings();
    void notAnAnswer_data();
    void notAnAnswer();
    void languages_data();
    void languages();
    void languagesNotAList();
    void kinds_data();
    void kinds();
};

void tst_GrammarMatch::readsTheDocumentedFields()
{
    // "😀 " takes three code units: the match on "los casa" starts at 7.
    const QString text = QStringLiteral("😀 Son los casa.");
    // Checks the test's own arithmetic: the emoji takes two code units and the space one, so "los
    // casa" starts at 7.
    QCOMPARE(text.mid(7, 8), QStringLiteral("los casa"));
    const QByteArray body = answer(
        R"json([{"message":"Posible falta de concordancia de número.","shortMessage":"Concordancia",
             "replacements":[{"value":"las casas"},{"value":"la casa","shortDescription":"singular"}],
             "offset":7,"length":8,
             "context":{"text":"😀 Son los casa.","offset":7,"length":8},"sentence":"Son los casa.",
             "type":{"typeName":"Other"},
             "rule":{"id":"AGREEMENT_DET_NOUN","subId":"2","sourceFile":"grammar.xml",
                     "description":"Concordancia de determinante y nombre","issueType":"grammar",
                     "urls":[{"value":"https://example.org"}],
                     "category":{"id":"GRAMMAR","name":"Gramática"}},
             "ignoreForIncompleteSentence":false,"contextForSureMatch":1}])json");
    // text.size() counts UTF-16 code units, the same unit as the offsets the parser checks against
    // it.
    const GrammarFindings findings = vexa::grammarFindingsOfReply(body, text.size(), kServer);
    QVERIFY(!findings.incompleteResults);
    QCOMPARE(findings.matches.size(), 1);
    const GrammarMatch& m = findings.matches.first();
    QCOMPARE(m.offset, 7);
    QCOMPARE(m.length, 8);
    QCOMPARE(m.message, QStringLiteral("Posible falta de concordancia de número."));
    QCOMPARE(m.shortMessage, QStringLiteral("Concordancia"));
    // Only each suggestion's value is kept; shortDescription is dropped.
    QCOMPARE(m.replacements, (QStringList { QStringLiteral("las casas"), QStringLiteral("la casa") }));
    QCOMPARE(m.ruleId, QStringLiteral("AGREEMENT_DET_NOUN"));
    QCOMPARE(m.ruleDescription, QStringLiteral("Concordancia de determinante y nombre"));
    QCOMPARE(m.issueType, QStringLiteral("grammar"));
    QCOMPARE(m.categoryId, QStringLiteral("GRAMMAR"));
    QCOMPARE(m.categoryName, QStringLiteral("Gramática"));
    // The kind comes from issueType "grammar".
    QCOMPARE(m.kind(), GrammarKind::Grammar);
}

// clang-format off
void tst_GrammarMatch::replacementsAndWarnings_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("replacements");
    QTest::addColumn<bool>("incomplete");

    // One rule object shared by every row. It has no description, so those fields must be
    // optional.
    const QByteArray rule = R"json("rule":{"id":"R","issueType":"style","category":{"id":"STYLE","name":"Estilo"}})json";
    QTest::newRow("empty replacements") << answer(R"json([{"message":"m","offset":0,"length":3,"replacements":[],)json" + rule + "}]")
                                        << QStringList() << false;
    QTest::newRow("no replacements field") << answer(R"json([{"message":"m","offset":0,"length":3,)json" + rule + "}]")
                                           << QStringList() << false;
    // An empty value is kept as an empty string rather than dropped, since it stands for deleting
    // the span.
    QTest::newRow("a replacement that deletes") << answer(R"json([{"message":"m","offset":0,"length":3,"replacements":[{"value":""}],)json" + rule + "}]")
                                                << QStringList { QString() } << false;
    // The flag is read from the warnings object given as answer()'s second argument.
    QTest::newRow("incomplete results") << answer(R"json([{"message":"m","offset":0,"length":3,"replacements":[{"value":"a"}],)json" + rule + "}]",
                                                  R"json({"incompleteResults":true,"incompleteResultsReason":"timeout"})json")
                                        << QStringList { "a" } << true;
    // A bare body with only matches and no rule still parses; incompleteResults then reads as
    // false.
    QTest::newRow("no warnings at all") << QByteArray(R"json({"matches":[{"message":"m","offset":0,"length":3,"replacements":[{"value":"a"}]}]})json")
                                        << QStringList { "a" } << false;
}
// clang-format on

void tst_GrammarMatch::replacementsAndWarnings()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, replacements);
    QFETCH(bool, incomplete);
    // A sent length of 3 exactly fits each row's match at 0 with length 3.
    const GrammarFindings findings = vexa::grammarFindingsOfReply(body, 3, kServer);
    QCOMPARE(findings.incompleteResults, incomplete);
    QCOMPARE(findings.matches.size(), 1);
    QCOMPARE(findings.matches.first().replacements, replacements);
}

// clang-format off
void tst_GrammarMatch::notAnAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("why");
    QTest::newRow("html page") << QByteArray("<html><body>Bad gateway</body></html>") << "no es JSON";
    QTest::newRow("empty body") << QByteArray() << "no es JSON";
    // Removing the last five bytes cuts the closing braces, so the body fails to parse like
    // non-JSON.
    QTest::newRow("cut short") << answer("[]").chopped(5) << "no es JSON";
    // The top level must be an object holding a matches list; a bare array fails with the same
    // reason as a missing list.
    QTest::newRow("a list") << QByteArray("[]") << "le falta la lista de coincidencias";
    QTest::newRow("no matches") << QByteArray(R"json({"software":{"name":"LanguageTool"}})json") << "le falta la lista de coincidencias";
    QTest::newRow("matches not a list") << QByteArray(R"json({"matches":{}})json") << "le falta la lista de coincidencias";
    // Offset and length must be non-negative whole numbers. A string, a negative value, a fraction
    // and a match that is not an object all give the same reason.
    QTest::newRow("no offset") << answer(R"json([{"message":"m","length":3}])json") << u"una coincidencia no dice dónde está"_qs;
    QTest::newRow("offset as text") << answer(R"json([{"message":"m","offset":"1","length":3}])json") << u"una coincidencia no dice dónde está"_qs;
    QTest::newRow("negative length") << answer(R"json([{"message":"m","offset":1,"length":-1}])json") << u"una coincidencia no dice dónde está"_qs;
    QTest::newRow("fractional offset") << answer(R"json([{"message":"m","offset":1.5,"length":1}])json") << u"una coincidencia no dice dónde está"_qs;
    QTest::newRow("match not an object") << answer("[3]") << u"una coincidencia no dice dónde está"_qs;
    // 8 + 3 = 11 exceeds the sent length of 10 used by notAnAnswer, so the match falls outside the
    // text.
    QTest::newRow("past the end") << answer(R"json([{"message":"m","offset":8,"length":3}])json") << "una coincidencia cae fuera del texto enviado";
}
// clang-format on

void tst_GrammarMatch::notAnAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, why);
    QCOMPARE(failureOf([&] { vexa::grammarFindingsOfReply(body, 10, kServer); }),
        QStringLiteral("La respuesta de lt.ejemplo.es no es la de un servidor LanguageTool: ") + why);
}

// clang-format off
void tst_GrammarMatch::languages_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("served");
    const QByteArray many = R"json([{"name":"English (US)","code":"en","longCode":"en-US"},
                                {"name":"Spanish","code":"es","longCode":"es"},
                                {"name":"Spanish (voseo)","code":"es","longCode":"es-AR"}])json";
    const QByteArray regional = R"json([{"name":"Spanish (Spain)","code":"es","longCode":"es-ES"}])json";
    // The rows require a match on the whole code, or on the part of a long code before its region.
    // So "es-ES" with no code counts, and "esx" does not.
    const QByteArray longOnly = R"json([{"name":"Spanish (Spain)","longCode":"es-ES"}])json";
    const QByteArray noSpanish = R"json([{"name":"English","code":"en","longCode":"en-US"},{"name":"Esperanto","code":"eo","longCode":"eo"}])json";
    const QByteArray similar = R"json([{"name":"X","code":"esx","longCode":"esx"}])json";
    QTest::newRow("served") << many << "es" << true;
    QTest::newRow("served as a region") << regional << "es" << true;
    QTest::newRow("long code only") << longOnly << "es" << true;
    QTest::newRow("not served") << noSpanish << "es" << false;
    QTest::newRow("a code that only begins alike") << similar << "es" << false;
    // An empty list is a valid answer that serves nothing, not an error.
    QTest::newRow("empty list") << QByteArray("[]") << "es" << false;
}
// clang-format on

void tst_GrammarMatch::languages()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    QFETCH(bool, served);
    QCOMPARE(vexa::servesLanguage(vexa::grammarLanguagesOfReply(body, kServer), code), served);
}

void tst_GrammarMatch::languagesNotAList()
{
    const QString start = QStringLiteral("La respuesta de lt.ejemplo.es no es la de un servidor LanguageTool: ");
    // A JSON object where the list should be gets its own reason, distinct from a body that is not
    // JSON.
    QCOMPARE(failureOf([] { vexa::grammarLanguagesOfReply(R"json({"languages":[]})json", kServer); }),
        start + QStringLiteral("la lista de idiomas no es una lista"));
    QCOMPARE(
        failureOf([] { vexa::grammarLanguagesOfReply("Not found", kServer); }), start + QStringLiteral("no es JSON"));
}

// clang-format off
void tst_GrammarMatch::kinds_data()
{
    QTest::addColumn<QString>("issueType");
    QTest::addColumn<QString>("category");
    QTest::addColumn<GrammarKind>("kind");
    // Misspellings sort to Spelling, whose marks GrammarMarks leaves out.
    QTest::newRow("misspelling") << "misspelling" << "TYPOS" << GrammarKind::Spelling;
    QTest::newRow("grammar") << "grammar" << "GRAMMAR" << GrammarKind::Grammar;
    QTest::newRow("style") << "style" << "STYLE" << GrammarKind::Style;
    // An uncategorized type defers to the category, and REDUNDANCY counts as style.
    QTest::newRow("redundancy is style") << "uncategorized" << "REDUNDANCY" << GrammarKind::Style;
    QTest::newRow("typographical") << "typographical" << "PUNCTUATION" << GrammarKind::Typography;
    QTest::newRow("whitespace") << "whitespace" << "TYPOGRAPHY" << GrammarKind::Typography;
    // A specific issue type outranks the category.
    QTest::newRow("the type before the category") << "grammar" << "TYPOGRAPHY" << GrammarKind::Grammar;
    QTest::newRow("category when the type says nothing") << "uncategorized" << "TYPOGRAPHY" << GrammarKind::Typography;
    // When neither the type nor the category is known, the kind falls back to Grammar, as it does
    // when both are empty.
    QTest::newRow("unknown type and category") << "non-conformance" << "MISC" << GrammarKind::Grammar;
    QTest::newRow("nothing at all") << "" << "" << GrammarKind::Grammar;
}
// clang-format on

void tst_GrammarMatch::kinds()
{
    QFETCH(QString, issueType);
    QFETCH(QString, category);
    QFETCH(GrammarKind, kind);
    QCOMPARE(vexa::grammarKind(issueType, category), kind);
}

QTEST_GUILESS_MAIN(tst_GrammarMatch)
#include "tst_grammarmatch.moc"
