/*
 * Exercises GetDocumentForm, SetFormFieldValue, SubmitDocumentForm and FormScriptJob against a
 * real QWebEnginePage that loads pages served by a LoopbackHttpServer. initTestCase registers
 * three pages and creates one shared profile and page. init reloads /form.html before every test,
 * so each case starts from the untouched form with no recorded requests. Results are read back in
 * one of two ways: by evaluating JavaScript in the page, or by decoding the POST body the server
 * recorded for /answer. Tests that block a page, delete it or kill its renderer create their own
 * QWebEnginePage on the same profile, so the shared page stays usable.
 */
#include "Exception.h"
#include "FormScriptJob.h"
#include "HtmlForms.h"
#include "JobWait.h"
#include "LoopbackHttpServer.h"
#include "PageScriptRunner.h"
#include "WaitFor.h"

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>
#include <csignal>

// Pages of the checker stand-in, kept as files under tests/data.
static QByteArray fixture(const char* name)
{
    // VEXA_SOURCE_DIR is a compile-time macro. A missing file aborts the whole run through qFatal
    // instead of failing one case.
    QFile file(QStringLiteral(VEXA_SOURCE_DIR "/tests/data/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// pageWithoutForm reads this title back afterwards, to show that none of the helpers ran script
// that changed the page.
static const QByteArray kNoFormPage = "<!DOCTYPE html><title>Sin formulario</title><p>nada</p>";

// How a script job of a page ends.
enum class ScriptEnd { Answer, PageBusy, Killed };
// Registering the enum lets QTest use it as a data column in scriptJob_data.
Q_DECLARE_METATYPE(ScriptEnd)

class tst_FuncForHtml : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void getDocumentForm_data();
    void getDocumentForm();
    void setFieldValue_data();
    void setFieldValue();
    void nameSharedByFieldsIsNoElement();
    void tagNameCaseMatters();
    void submitUntouchedForm();
    void hostileValuesArriveExactly_data();
    void hostileValuesArriveExactly();
    void pageWithoutForm();
    void pageDiesDuringCall();
    void rendererDiesDuringCall();
    void scriptJob_data();
    void scriptJob();

private:
    bool load(QWebEnginePage* page, const QString& path);
    QVariant evaluate(const QString& script) { return evaluateOn(m_page, script); }
    static QVariant evaluateOn(QWebEnginePage* page, const QString& script);
    QByteArray submittedBody();

    // Serves the fixture pages and records every request, including the form posts to /answer and
    // /second that the tests inspect.
    LoopbackHttpServer m_server;
    QWebEngineProfile* m_profile = nullptr;
    QWebEnginePage* m_page = nullptr;
    // Set by the loadingChanged handler from initTestCase once the /answer navigation succeeds,
    // and reset in init for each test.
    bool m_answerLoaded = false;
};

void tst_FuncForHtml::initTestCase()
{
    m_server.setPage("/form.html", fixture("checker_form.html"));
    m_server.setPage("/form.xhtml", fixture("checker_form.xhtml"), "application/xhtml+xml; charset=utf-8");
    m_server.setPage("/plain.html", kNoFormPage);
    m_profile = new QWebEngineProfile(this);
    m_page = new QWebEnginePage(m_profile, this);
    // Watches the navigation that a submit triggers. submittedBody waits for it, so a later load
    // in the next test cannot cut the answer short.
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.url().path() == QLatin1String("/answer")
            && info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
            m_answerLoaded = true;
    });
}

void tst_FuncForHtml::cleanupTestCase()
{
    // The page is deleted before the profile it was created with.
    delete m_page;
    delete m_profile;
}

void tst_FuncForHtml::init()
{
    // Reloading gives every test fresh field values. Clearing afterwards drops the requests of
    // this load, so later checks see only the test's own posts.
    QVERIFY(load(m_page, QStringLiteral("/form.html")));
    m_server.clearRequests();
    m_answerLoaded = false;
}

bool tst_FuncForHtml::load(QWebEnginePage* page, const QString& path)
{
    // The answer to an earlier submit may finish after this load has begun,
    // so only the end of the load of this very address counts.
    const QUrl url = m_server.url(path);
    // The lambda captures this local by reference, which is why the connection is cut before the
    // function returns.
    bool loaded = false;
    QMetaObject::Connection watch
        = connect(page, &QWebEnginePage::loadingChanged, this, [&](const QWebEngineLoadingInfo& info) {
              if (info.url() == url && info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
                  loaded = true;
          });
    page->load(url);
    // waitFor keeps events flowing until the predicate holds or 20 s pass. A false result means a
    // timeout, and the caller's QVERIFY then fails.
    const bool ok = waitFor([&] { return loaded; }, 20000);
    disconnect(watch);
    return ok;
}

QVariant tst_FuncForHtml::evaluateOn(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    // runJavaScript answers asynchronously through this callback. If no answer comes within 10 s,
    // an invalid QVariant is returned, and scriptJob uses that to tell "not answered yet".
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    if (!waitFor([&] { return done; }, 10000))
        qWarning("no answer from the page");
    return result;
}

QByteArray tst_FuncForHtml::submittedBody()
{
    // A load started while the answer is still on its way may be dropped.
    if (!waitFor([&] { return !m_server.requestsTo("/answer", "POST").isEmpty() && m_answerLoaded; }, 20000))
        return "<nothing sent>";
    // Only the first POST is read. init cleared earlier requests, so it is the one this test
    // caused.
    return m_server.requestsTo("/answer", "POST").constFirst().body;
}

// clang-format off
void tst_FuncForHtml::getDocumentForm_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("id"); // empty: no form
    QTest::newRow("index 0 is the first form") << 0 << "first";
    QTest::newRow("second form") << 1 << "second";
    // The fixture has two forms, so index 2 and a negative index must both give nullopt, not an
    // exception.
    QTest::newRow("past the last form") << 2 << "";
    QTest::newRow("negative index") << -1 << "";
}
// clang-format on

void tst_FuncForHtml::getDocumentForm()
{
    QFETCH(int, index);
    QFETCH(QString, id);
    std::optional<DocumentForm> form;
    // The helper reports a missing form through the optional and must not throw for any row.
    QVERIFY_THROWS_NO_EXCEPTION(form = GetDocumentForm(index, m_page));
    QCOMPARE(form.has_value(), !id.isEmpty());
    if (form) {
        QCOMPARE(form->index, index);
        QCOMPARE(form->id, id);
    }
}

// clang-format off
void tst_FuncForHtml::setFieldValue_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("element"); // id of the element read back
    QTest::addColumn<QString>("expected");

    QTest::newRow("textarea") << "txt" << "hola\nmundo" << "txt" << "hola\nmundo";
    QTest::newRow("textarea emptied") << "txt" << "" << "txt" << "";
    QTest::newRow("input emptied") << "url" << "" << "url" << "";
    QTest::newRow("select") << "lang" << "en" << "lang" << "en";
    // These rows cover fields the call must leave alone: button and output keep their page values,
    // names match case-sensitively, and a name with no exact match changes nothing.
    QTest::newRow("button untouched") << "go" << "otro" << "go" << "boton";
    QTest::newRow("output untouched") << "out" << "otro" << "out" << "salida";
    QTest::newRow("tag written in mixed case") << "Mixed" << "nuevo" << "Mixed" << "nuevo";
    QTest::newRow("name case picks its own field") << "TXT" << "nuevo" << "TXT" << "nuevo";
    QTest::newRow("name case leaves the other") << "TXT" << "nuevo" << "txt" << "texto de la página";
    QTest::newRow("no such field") << "Txt" << "nuevo" << "txt" << "texto de la página";
    // This name tries to close a quoted selector and set document.title. Every row then checks
    // that the title is still "Corrector".
    QTest::newRow("hostile name") << "txt\"]); document.title = 'x'; (\"" << "nuevo" << "txt"
                                  << "texto de la página";
}
// clang-format on

void tst_FuncForHtml::setFieldValue()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, element);
    QFETCH(QString, expected);

    QVERIFY_THROWS_NO_EXCEPTION(SetFormFieldValue(m_page, 0, field, value));
    QCOMPARE(evaluate(QStringLiteral("document.getElementById('%1').value").arg(element)).toString(), expected);
    QCOMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("Corrector"));
}

void tst_FuncForHtml::nameSharedByFieldsIsNoElement()
{
    try {
        // Several radio inputs share the name "choice". Setting it must raise an Exception rather
        // than pick one of them.
        SetFormFieldValue(m_page, 0, QStringLiteral("choice"), QStringLiteral("b"));
        QFAIL("a radio group was taken for one field");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QStringLiteral("Interface not supported"));
    }
}

void tst_FuncForHtml::tagNameCaseMatters()
{
    // The XHTML fixture is parsed as XML, where tagName keeps its lowercase spelling.
    // SetFormFieldValue is expected to leave this field unchanged.
    QVERIFY(load(m_page, QStringLiteral("/form.xhtml")));
    QCOMPARE(evaluate(QStringLiteral("document.getElementById('txt').tagName")).toString(), QStringLiteral("input"));
    QVERIFY_THROWS_NO_EXCEPTION(SetFormFieldValue(m_page, 0, QStringLiteral("txt"), QStringLiteral("nuevo")));
    QCOMPARE(evaluate(QStringLiteral("document.getElementById('txt').value")).toString(), QStringLiteral("sin tocar"));
}

void tst_FuncForHtml::submitUntouchedForm()
{
    // An unchanged form must post the page's own values. The "go" button is left out because it
    // did not submit the form, and the second form must post nothing to /second.
    QVERIFY_THROWS_NO_EXCEPTION(SubmitDocumentForm(m_page, 0));
    const QByteArray body = submittedBody();
    QCOMPARE(LoopbackHttpServer::formValue(body, "txt"), QStringLiteral("texto de la página"));
    QCOMPARE(LoopbackHttpServer::formValue(body, "url"), QStringLiteral("http://pagina"));
    QCOMPARE(LoopbackHttpServer::formValue(body, "lang"), QStringLiteral("es"));
    QCOMPARE(LoopbackHttpServer::formValue(body, "choice"), QStringLiteral("a"));
    QCOMPARE(LoopbackHttpServer::formValue(body, "go"), std::nullopt); // not the submitter
    QVERIFY(m_server.requestsTo("/second", "POST").isEmpty());
}

// clang-format off
void tst_FuncForHtml::hostileValuesArriveExactly_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("quotes") << "\"comillas\" y 'apóstrofos' `tildes`";
    QTest::newRow("backslashes") << "C:\\ruta\\\" \\u0041 \\n \\\\";
    QTest::newRow("end of script") << "</script><script>document.title='x'</script>";
    QTest::newRow("line and paragraph separators") << QString::fromUtf16(u"uno\u2028dos\u2029tres");
    QTest::newRow("placeholders") << "%1 %2 ${document.title} $& $'";
    QTest::newRow("beyond the basic plane") << QString::fromUtf16(u"ñ € \U0001F600 \u00A0");
    // Form encoding sends line breaks as CRLF, so a value written with CRLF is the one that can
    // arrive byte for byte.
    QTest::newRow("line breaks as the form sends them") << "a\r\nb\r\n";

    // Size, not the engine's layout of line separators (a benchmark times those).
    QString big;
    // Each line mixes multi-byte UTF-8, backslash escapes, a closing script tag and a template
    // placeholder. It repeats until big holds at least 1,048,576 UTF-16 code units.
    const QString line = QStringLiteral("Él dijo \"hola\\\" 'sí' </script> ñ € \\u2028 ${x}\r\n");
    while (big.size() < 1024 * 1024)
        big += line;
    QTest::newRow("one megabyte of lines") << big;
}
// clang-format on

void tst_FuncForHtml::hostileValuesArriveExactly()
{
    QFETCH(QString, value);
    // The url input gets at most 200 characters with CR and LF removed, because a single-line
    // input drops line breaks from its value.
    const QString address = QString(value.left(200)).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    QVERIFY_THROWS_NO_EXCEPTION(SetFormFieldValue(m_page, 0, QStringLiteral("txt"), value));
    QVERIFY_THROWS_NO_EXCEPTION(SetFormFieldValue(m_page, 0, QStringLiteral("url"), address));
    QVERIFY_THROWS_NO_EXCEPTION(SubmitDocumentForm(m_page, 0));
    const QByteArray body = submittedBody();
    // Decoded form values must equal the original QString exactly, with no escaping left in or
    // lost.
    QCOMPARE(LoopbackHttpServer::formValue(body, "txt"), value);
    QCOMPARE(LoopbackHttpServer::formValue(body, "url"), address);
}

void tst_FuncForHtml::pageWithoutForm()
{
    // On a page without any form, all three helpers must return quietly, and the unchanged title
    // shows the page was not touched.
    QVERIFY(load(m_page, QStringLiteral("/plain.html")));
    std::optional<DocumentForm> form;
    QVERIFY_THROWS_NO_EXCEPTION(form = GetDocumentForm(0, m_page));
    QCOMPARE(form, std::nullopt);
    QVERIFY_THROWS_NO_EXCEPTION(SetFormFieldValue(m_page, 0, QStringLiteral("txt"), QStringLiteral("x")));
    QVERIFY_THROWS_NO_EXCEPTION(SubmitDocumentForm(m_page, 0));
    QCOMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("Sin formulario"));
}

void tst_FuncForHtml::pageDiesDuringCall()
{
    // This page has no parent: the timer deletes it while SetFormFieldValue is still waiting, and
    // that must surface as an Exception.
    auto* page = new QWebEnginePage(m_profile);
    QVERIFY(load(page, QStringLiteral("/form.html")));
    // Scripts run in turn: ours waits behind this one for ever.
    page->runJavaScript(QStringLiteral("for (;;) {}"));
    // The timer's context is the page itself, so the deletion fires during the blocked call, 300
    // ms after it starts.
    QTimer::singleShot(300, page, [page] { delete page; });
    try {
        SetFormFieldValue(page, 0, QStringLiteral("txt"), QStringLiteral("x"));
        QFAIL("a call without answer went unnoticed");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QStringLiteral("Exception in safecall method"));
    }
}

void tst_FuncForHtml::rendererDiesDuringCall()
{
    auto* page = new QWebEnginePage(m_profile);
    QVERIFY(load(page, QStringLiteral("/form.html")));
    page->runJavaScript(QStringLiteral("for (;;) {}"));
    // A value of 0 would mean no renderer is running. The check makes sure there is a process to
    // kill.
    const qint64 renderer = page->renderProcessPid();
    QVERIFY(renderer > 0);
    // SIGKILL is sent through POSIX kill, which ends the renderer immediately while the busy loop
    // holds it.
    QTimer::singleShot(300, page, [renderer] { ::kill(pid_t(renderer), SIGKILL); });
    try {
        SetFormFieldValue(page, 0, QStringLiteral("txt"), QStringLiteral("x"));
        QFAIL("a call whose renderer died went unnoticed");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QStringLiteral("Exception in safecall method"));
    }
    // The page object outlives its dead renderer and is deleted here.
    delete page;
}

// clang-format off
void tst_FuncForHtml::scriptJob_data()
{
    QTest::addColumn<ScriptEnd>("how");
    QTest::addColumn<QString>("failure"); // empty: success

    QTest::newRow("the answer ends it") << ScriptEnd::Answer << QString();
    QTest::newRow("no answer within the stall limit")
        << ScriptEnd::PageBusy << QStringLiteral("Exception in safecall method");
    QTest::newRow("killed while the page is busy") << ScriptEnd::Killed << QStringLiteral("(cancelado)");
}
// clang-format on

void tst_FuncForHtml::scriptJob()
{
    QFETCH(ScriptEnd, how);
    QFETCH(QString, failure);

    auto* page = new QWebEnginePage(m_profile);
    QVERIFY(load(page, QStringLiteral("/form.html")));
    // A 2-second busy loop delays the job's own script. The stall limit (300 ms) or the kill (at
    // 100 ms) therefore ends the job before the page answers.
    if (how != ScriptEnd::Answer)
        page->runJavaScript(QStringLiteral("const until = Date.now() + 2000; while (Date.now() < until) {}"));
    PageScriptRunner runner(page);
    FormScriptJob job(runner, QStringLiteral("JSON.stringify({ title: document.title })"));
    RequestLimits limits;
    limits.stall = std::chrono::milliseconds(300);
    job.setLimits(limits);
    if (how == ScriptEnd::Killed)
        QTimer::singleShot(100, &job, [&job] { job.kill(); });
    QSignalSpy finished(&job, &Job::finished);
    QString got;
    try {
        // runJob is expected to throw ECancelled after a kill and Exception after a failure. Any
        // other outcome leaves got empty.
        vexa::runJob(job);
    } catch (const ECancelled&) {
        got = QStringLiteral("(cancelado)");
    } catch (const Exception& e) {
        got = e.message();
    }
    QCOMPARE(got, failure);
    if (failure.isEmpty())
        QCOMPARE(job.answer().value(QLatin1String("title")).toString(), QStringLiteral("Corrector"));
    // The answer that comes at last changes nothing.
    QVERIFY(waitFor([&] { return evaluateOn(page, QStringLiteral("1")).isValid(); }));
    QCOMPARE(finished.size(), 1);
    // Each row maps to one end state: success gives Succeeded, a kill gives Killed, and the stall
    // gives Failed.
    QCOMPARE(job.state(),
        failure.isEmpty()              ? Job::State::Succeeded
            : how == ScriptEnd::Killed ? Job::State::Killed
                                       : Job::State::Failed);
    delete page;
}

QTEST_MAIN(tst_FuncForHtml)
#include "tst_func_for_html.moc"
