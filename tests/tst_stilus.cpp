/*
 * Drives the checker tab of the main window against a local HTTP server that serves fixture pages
 * and records every request. openChecker builds a window, points its checker address at a server
 * page, shows the tab and waits for the browser to hold a document. Most tests then type text and
 * an address, click the send button, and read the posted "/answer" form through answers(). One
 * checker window is shared by the table-driven test and several others, while tests that need a
 * fresh load build their own window. init clears the recorded messages and server requests before
 * each test, so the counts only cover the current test.
 */
#include "CheckerPage.h"
#include "Dialogs.h"
#include "Job.h"
#include "JobWait.h"
#include "LoopbackHttpServer.h"
#include "MessageRecorder.h"
#include "SettingsPage.h"
#include "WaitFor.h"
#include "WebBrowser.h"
#include "WebViews.h"
#include "vexa_main.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWebEngineView>
#include <QtTest>
#include <memory>

// Aborts the whole run when a fixture file is absent, since no test can run without its page.
static QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(VEXA_SOURCE_DIR "/tests/data/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// Message texts the window shows, compared word for word with what MessageRecorder caught.
static const QString kNotLoaded = QStringLiteral("¡Todavía no se ha cargado la web de consulta!");
static const QString kNothing = QStringLiteral("No hay nada que traductir");

// Waits for each job as the plain wait would, and notes what it was told.
class RecordingTracker final : public JobTracker {
public:
    QStringList waited;

    // Logs the job's description before waiting, so the order of entries is the order in which the
    // window asked for the waits.
    void wait(Job& job) override
    {
        waited << job.description();
        QEventLoop loop;
        // Connecting before the isFinished check means a finish that comes during exec quits the
        // loop; a job that is already done skips the loop, because no signal would come.
        QObject::connect(&job, &Job::finished, &loop, &QEventLoop::quit);
        if (!job.isFinished())
            loop.exec();
    }
};

class tst_Stilus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void notLoadedYet();
    void whatTheFormReceives_data();
    void whatTheFormReceives();
    void earlierTextStaysInForm();
    void formFillingWaitsThroughTheTracker();
    void clickWhileSendingIsIgnored();
    void closeWhileSendingCancelsIt();
    void notReloadedWhenAddressChanges();
    void unusableAddressIsRetried();
    void answerInNewWindow();
    void answerInHiddenBrowser();
    void checkerPageNotLoaded();
    void checkerPageWithoutForm();

private:
    std::unique_ptr<TfSYS_HID> openChecker(const QByteArray& path);
    static QVariant evaluate(QWebEnginePage* page, const QString& script);
    // The first window the checker opened, once it shows the answer.
    static QWidget* firstAnswer(const QWidget* window);
    // Only POSTs to "/answer" count as a sent form; page loads and other requests are left out.
    QList<LoopbackHttpServer::Request> answers() const { return m_server.requestsTo("/answer", "POST"); }

    LoopbackHttpServer m_server;
    // Opened once in initTestCase and reused, so each test that uses it must leave the form ready
    // for the next one.
    std::unique_ptr<TfSYS_HID> m_window; // one checker page for the table
    MessageRecorder m_messages;
};

void tst_Stilus::initTestCase()
{
    m_server.setPage("/frame.html", fixture("stilus_frame.html"));
    m_server.setPage("/blank.html", fixture("stilus_blank.html"));
    m_server.setPage("/self.html", fixture("stilus_self.html"));
    m_server.setPage("/other.html", "<!DOCTYPE html><title>Otra</title>");
    // A null result, from a window never exposed or a page that never loaded, fails initTestCase
    // and so every test.
    m_window = openChecker("/frame.html");
    QVERIFY(m_window);
}

void tst_Stilus::cleanupTestCase() { m_window.reset(); }

void tst_Stilus::init()
{
    m_messages.clear();
    m_server.clearRequests();
}

std::unique_ptr<TfSYS_HID> tst_Stilus::openChecker(const QByteArray& path)
{
    // The window is returned owned, so an early null return destroys it.
    auto w = std::make_unique<TfSYS_HID>();
    w->tsConfigurar->eURLStilus->setText(m_server.url(QString::fromLatin1(path)).toString());
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    // The browser is only created once the checker tab is shown, which is why wbStilus is checked
    // for null before waiting up to 30 seconds for its document.
    w->pcTools->setCurrentWidget(w->tsStilus);
    if (!w->tsStilus->wbStilus || !waitFor([&] { return w->tsStilus->wbStilus->hasDocument(); }, 30000))
        return nullptr;
    return w;
}

// runJavaScript answers through a callback, so this waits up to 10 seconds for it and returns an
// invalid QVariant, after a warning, if none came.
QVariant tst_Stilus::evaluate(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    if (!waitFor([&] { return done; }, 10000))
        qWarning("no answer from the page");
    return result;
}

QWidget* tst_Stilus::firstAnswer(const QWidget* window)
{
    const QList<QWidget*> windows = answerWindows(window);
    // The answer window can exist before its page has loaded; the title check keeps this null
    // until then, so callers poll it through waitFor.
    if (windows.isEmpty() || !windows.first()->windowTitle().startsWith(QLatin1String("Respuesta")))
        return nullptr;
    return windows.first();
}

void tst_Stilus::notLoadedYet()
{
    TfSYS_HID w;
    w.tsConfigurar->eURLStilus->setText(m_server.url(QStringLiteral("/frame.html")).toString());
    w.tsStilus->mStilus->setPlainText(QStringLiteral("Hola"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The browser engine must not start until the checker tab is first shown.
    QVERIFY2(!w.tsStilus->wbStilus, "the browser engine started before the page was shown");

    w.tsStilus->btStilus->click(); // never shown
    w.pcTools->setCurrentWidget(w.tsStilus);
    // Showing the tab creates the browser, but its widget is kept hidden, with an empty size and
    // no focus, while the form is filled behind it.
    QVERIFY(w.tsStilus->wbStilus);
    QVERIFY(!w.tsStilus->wbStilus->widget()->isVisible());
    QVERIFY(w.tsStilus->wbStilus->widget()->size().isEmpty());
    QCOMPARE(w.tsStilus->wbStilus->widget()->focusPolicy(), Qt::NoFocus);
    w.tsStilus->btStilus->click(); // shown, still loading
    // Both clicks, with the tab not yet shown and with the page still loading, give the same
    // message and send nothing.
    QCOMPARE(m_messages.texts(), QStringList({ kNotLoaded, kNotLoaded }));

    QVERIFY(waitFor([&] { return w.tsStilus->wbStilus->hasDocument(); }));
    m_messages.clear();
    w.tsStilus->btStilus->click(); // a later click tries again
    // A click after the load must send the text typed before the page was ready.
    waitFor([&] { return answers().size() == 1; });
    QCOMPARE(answers().size(), 1);
    QCOMPARE(LoopbackHttpServer::formValue(answers().first().body, "txt"), QStringLiteral("Hola"));
    QVERIFY(m_messages.isEmpty());
}

// clang-format off
void tst_Stilus::whatTheFormReceives_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("txt");
    QTest::addColumn<QString>("url");

    const QString pageText = QStringLiteral("texto de la página");
    // Columns: the checker text, the address box, whether a form is sent, and the txt and url
    // fields the server should get.
    QTest::newRow("no text, bare scheme") << ""
                                          << "http://" << false << ""
                                          << "";
    QTest::newRow("no text, no address") << ""
                                         << "" << false << ""
                                         << "";
    QTest::newRow("text only") << "Hola mundo"
                               << "http://" << true << "Hola mundo"
                               << "http://";
    QTest::newRow("text, empty address box") << "Hola"
                                             << "" << true << "Hola"
                                             << "http://";
    // With no text typed, txt keeps the form's own default text rather than becoming empty.
    QTest::newRow("address only") << ""
                                  << "http://example.org/a?b=c" << true << pageText << "http://example.org/a?b=c";
    QTest::newRow("text and address") << "Hola"
                                      << "http://example.org/" << true << "Hola"
                                      << "http://example.org/";
    // Line breaks reach the server as CR LF, as HTML form encoding sends them.
    QTest::newRow("a line break is text") << "\n"
                                          << "http://" << true << "\r\n"
                                          << "http://";
    QTest::newRow("lines") << "uno\ndos"
                           << "http://" << true << "uno\r\ndos"
                           << "http://";
    QTest::newRow("scheme in capitals") << ""
                                        << "HTTP://" << true << pageText << "HTTP://";
    QTest::newRow("scheme and a blank") << ""
                                        << "http:// " << true << pageText << "http:// ";
}
// clang-format on

void tst_Stilus::whatTheFormReceives()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(bool, sent);
    QFETCH(QString, txt);
    QFETCH(QString, url);

    TfSYS_HID& w = *m_window;
    // Resetting the form first stops text left by earlier rows from showing up in this row's
    // request.
    evaluate(webPage(w.tsStilus->wbStilus), QStringLiteral("document.forms[0].reset()"));
    w.tsStilus->mStilus->setPlainText(text);
    w.tsStilus->eStilusURL->setText(address);
    w.tsStilus->btStilus->click();

    // When nothing is sent the click only shows the message; sending a known text next proves that
    // no earlier form reached the server.
    if (!sent) {
        QCOMPARE(m_messages.texts(), QStringList { kNothing });
        // Whatever reaches the server first must be this known check.
        w.tsStilus->mStilus->setPlainText(QStringLiteral("centinela"));
        w.tsStilus->btStilus->click();
        waitFor([&] { return answers().size() == 1; });
        QCOMPARE(answers().size(), 1);
        QCOMPARE(LoopbackHttpServer::formValue(answers().first().body, "txt"), QStringLiteral("centinela"));
        return;
    }
    QVERIFY(m_messages.isEmpty());
    // A single answer is required: a second request would mean the click sent the form twice.
    waitFor([&] { return answers().size() == 1; });
    QCOMPARE(answers().size(), 1);
    const QByteArray body = answers().first().body;
    QCOMPARE(LoopbackHttpServer::formValue(body, "txt"), txt);
    QCOMPARE(LoopbackHttpServer::formValue(body, "url"), url);
}

void tst_Stilus::formFillingWaitsThroughTheTracker()
{
    // The browser module fills the form, but the waits are the window's: a
    // progress dialog the window installs sees every one of them.
    RecordingTracker tracker;
    // The window's own tracker is kept and put back after the click, since the click performs all
    // its waits before it returns.
    JobTracker* const windows = vexa::jobTracker();
    vexa::setJobTracker(&tracker);
    TfSYS_HID& w = *m_window;
    w.tsStilus->mStilus->setPlainText(QStringLiteral("Hola"));
    w.tsStilus->eStilusURL->setText(QStringLiteral("http://"));
    w.tsStilus->btStilus->click();
    vexa::setJobTracker(windows);
    QVERIFY(m_messages.isEmpty());
    // One wait to find the form, two to fill it and one to send it, in this order.
    QCOMPARE(tracker.waited,
        QStringList({ QString::fromUtf8("Buscando el formulario de la página..."),
            QString::fromUtf8("Rellenando el formulario de la página..."),
            QString::fromUtf8("Rellenando el formulario de la página..."),
            QString::fromUtf8("Enviando el formulario de la página...") }));
    waitFor([&] { return answers().size() == 1; });
    QCOMPARE(answers().size(), 1);
    QCOMPARE(LoopbackHttpServer::formValue(answers().first().body, "txt"), QStringLiteral("Hola"));
}

void tst_Stilus::earlierTextStaysInForm()
{
    TfSYS_HID& w = *m_window;
    w.tsStilus->mStilus->setPlainText(QStringLiteral("primera"));
    w.tsStilus->eStilusURL->setText(QStringLiteral("http://"));
    w.tsStilus->btStilus->click();
    // The form keeps what the earlier check filled in: clearing the box and sending again posts
    // the old text with the new address.
    waitFor([&] { return answers().size() == 1; });
    QCOMPARE(answers().size(), 1);

    w.tsStilus->mStilus->clear();
    w.tsStilus->eStilusURL->setText(QStringLiteral("http://example.org/"));
    w.tsStilus->btStilus->click();
    waitFor([&] { return answers().size() == 2; });
    QCOMPARE(answers().size(), 2);
    QCOMPARE(LoopbackHttpServer::formValue(answers().at(1).body, "txt"), QStringLiteral("primera"));
    QCOMPARE(LoopbackHttpServer::formValue(answers().at(1).body, "url"), QStringLiteral("http://example.org/"));
}

void tst_Stilus::clickWhileSendingIsIgnored()
{
    TfSYS_HID& w = *m_window;
    w.tsStilus->mStilus->setPlainText(QStringLiteral("una vez"));
    w.tsStilus->eStilusURL->setText(QStringLiteral("http://"));
    // Posted input reaches the button while the first click waits for the page.
    const QPointF centre = QRectF(w.tsStilus->btStilus->rect()).center();
    const QPointF global = w.tsStilus->btStilus->mapToGlobal(centre);
    QCoreApplication::postEvent(w.tsStilus->btStilus,
        new QMouseEvent(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w.tsStilus->btStilus,
        new QMouseEvent(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    w.tsStilus->btStilus->click();
    QVERIFY(waitFor([&] { return answers().size() == 1; }));
    // The first answer arriving does not prove there is no second one, so the test waits a while
    // longer before counting.
    QTest::qWait(300); // a second form would have arrived by now
    QCOMPARE(answers().size(), 1);
}

void tst_Stilus::closeWhileSendingCancelsIt()
{
    std::unique_ptr<TfSYS_HID> w = openChecker("/frame.html");
    QVERIFY(w);
    w->tsStilus->mStilus->setPlainText(QStringLiteral("adiós"));
    // The close arrives while the click waits for the page to find the form:
    // the window closes once the handler is over, and nothing is sent.
    bool visibleAfterClose = false;
    // A zero-length timer fires inside the click's wait for the form, so the close comes while
    // sending is still under way.
    QTimer::singleShot(0, w.get(), [&] {
        w->close();
        visibleAfterClose = w->isVisible();
    });
    w->tsStilus->btStilus->click();
    // The window is still visible right after close(); it only hides once the click handler has
    // returned.
    QVERIFY(visibleAfterClose);
    QVERIFY(!w->isVisible());
    QVERIFY(m_messages.isEmpty());
    QTest::qWait(300);
    QCOMPARE(answers().size(), 0);
    // The form still holds its default text, so it was never filled in.
    QCOMPARE(evaluate(webPage(w->tsStilus->wbStilus), QStringLiteral("document.forms[0].txt.value")).toString(),
        QString::fromUtf8("texto de la página"));
}

void tst_Stilus::notReloadedWhenAddressChanges()
{
    // Once while the first load is under way, once after it.
    TfSYS_HID w;
    w.tsConfigurar->eURLStilus->setText(m_server.url(QStringLiteral("/frame.html")).toString());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.pcTools->setCurrentWidget(w.tsStilus);
    // The address is changed while the first load is running, then again after it has finished
    // below.
    w.tsConfigurar->eURLStilus->setText(m_server.url(QStringLiteral("/other.html")).toString());
    w.pcTools->setCurrentWidget(w.tsConfigurar);
    w.pcTools->setCurrentWidget(w.tsStilus);
    QVERIFY(waitFor([&] { return w.tsStilus->wbStilus->hasDocument(); }));
    w.pcTools->setCurrentWidget(w.tsConfigurar);
    w.pcTools->setCurrentWidget(w.tsStilus);

    QTest::qWait(300); // a reload would have asked by now
    // Neither change may load the new address; the page loaded once stays.
    QCOMPARE(m_server.requestsTo("/other.html").size(), 0);
    QCOMPARE(m_server.requestsTo("/frame.html").size(), 1);
    QCOMPARE(webPage(w.tsStilus->wbStilus)->url().path(), QStringLiteral("/frame.html"));
}

void tst_Stilus::unusableAddressIsRetried()
{
    TfSYS_HID w;
    // An address with no scheme cannot be loaded; showing the tab reports the error once.
    w.tsConfigurar->eURLStilus->setText(QStringLiteral("stilus sin esquema"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.pcTools->setCurrentWidget(w.tsStilus);
    QCOMPARE(m_messages.texts(), QStringList { "error: Exception in safecall method." });

    // A usable address takes effect the next time the tab is shown.
    w.tsConfigurar->eURLStilus->setText(m_server.url(QStringLiteral("/frame.html")).toString());
    w.pcTools->setCurrentWidget(w.tsConfigurar);
    w.pcTools->setCurrentWidget(w.tsStilus);
    QVERIFY(waitFor([&] { return w.tsStilus->wbStilus->hasDocument(); }));
    QCOMPARE(webPage(w.tsStilus->wbStilus)->url().path(), QStringLiteral("/frame.html"));
}

void tst_Stilus::answerInNewWindow()
{
    // The blank fixture makes the answer open in a window of its own.
    std::unique_ptr<TfSYS_HID> w = openChecker("/blank.html");
    QVERIFY(w);
    w->tsStilus->mStilus->setPlainText(QStringLiteral("Hola"));
    w->tsStilus->btStilus->click();

    QWidget* shown = nullptr;
    QVERIFY(waitFor([&] { return (shown = firstAnswer(w.get())) != nullptr; }));
    QVERIFY(shown->isVisible());
    QVERIFY(shown->isWindow());
    // Closing an answer window must not end the application.
    QVERIFY(!shown->testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(answerPage(shown)->url().path(), QStringLiteral("/answer"));
    QCOMPARE(answers().size(), 1);
    QCOMPARE(LoopbackHttpServer::formValue(answers().first().body, "txt"), QStringLiteral("Hola"));

    // The form stays in the hidden browser for the next check.
    QCOMPARE(webPage(w->tsStilus->wbStilus)->url().path(), QStringLiteral("/blank.html"));
    w->tsStilus->mStilus->setPlainText(QStringLiteral("Adiós"));
    w->tsStilus->btStilus->click();
    waitFor([&] { return answers().size() == 2; });
    QCOMPARE(answers().size(), 2);
    QCOMPARE(LoopbackHttpServer::formValue(answers().at(1).body, "txt"), QStringLiteral("Adiós"));
    waitFor([&] { return answerWindows(w.get()).size() == 2; });
    QCOMPARE(answerWindows(w.get()).size(), 2);

    QPointer<QWidget> closed(shown);
    shown->close(); // deletes itself
    // The QPointer turns null once the window is destroyed; QTRY_VERIFY keeps handling events
    // until that has happened.
    QTRY_VERIFY(!closed);
    QCOMPARE(answerWindows(w.get()).size(), 1);
}

void tst_Stilus::answerInHiddenBrowser()
{
    // The self fixture shows the answer in the hidden browser that sent the form.
    std::unique_ptr<TfSYS_HID> w = openChecker("/self.html");
    QVERIFY(w);
    w->tsStilus->mStilus->setPlainText(QStringLiteral("Hola"));
    w->tsStilus->btStilus->click();

    QWidget* shown = nullptr;
    QVERIFY(waitFor([&] { return (shown = firstAnswer(w.get())) != nullptr; }));
    QVERIFY(shown->isVisible());
    QCOMPARE(answerPage(shown)->url().path(), QStringLiteral("/answer"));
    QCOMPARE(evaluate(answerPage(shown), QStringLiteral("document.getElementById('answer').textContent")).toString(),
        QStringLiteral("Recibido"));
    // The answer window shows what the hidden browser received, without posting the form a second
    // time.
    QCOMPARE(answers().size(), 1); // the answer was not asked for twice

    // The hidden browser holds the checker's form again, from its first address.
    w->tsConfigurar->eURLStilus->setText(m_server.url(QStringLiteral("/other.html")).toString());
    QVERIFY(waitFor([&] { return w->tsStilus->wbStilus->hasDocument(); }));
    QCOMPARE(webPage(w->tsStilus->wbStilus)->url().path(), QStringLiteral("/self.html"));
    QVERIFY(!w->tsStilus->wbStilus->widget()->isVisible());
    w->tsStilus->mStilus->setPlainText(QStringLiteral("Adiós"));
    w->tsStilus->btStilus->click();
    waitFor([&] { return answers().size() == 2; });
    QCOMPARE(answers().size(), 2);
    QCOMPARE(LoopbackHttpServer::formValue(answers().at(1).body, "txt"), QStringLiteral("Adiós"));
    waitFor([&] { return answerWindows(w.get()).size() == 2; });
    QCOMPARE(answerWindows(w.get()).size(), 2);
    QVERIFY(m_messages.isEmpty());
}

void tst_Stilus::checkerPageNotLoaded()
{
    // Nobody answers on that port: the page fails to load.
    const QString address = QStringLiteral("http://127.0.0.1:%1/stilus-es.php").arg(LoopbackHttpServer::unusedPort());
    TfSYS_HID w;
    w.tsConfigurar->eURLStilus->setText(address);
    w.tsStilus->mStilus->setPlainText(QStringLiteral("Hola"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.pcTools->setCurrentWidget(w.tsStilus);
    QVERIFY(w.tsStilus->wbStilus);
    // The browser counts as holding a document even after the load has failed.
    QVERIFY(waitFor([&] { return w.tsStilus->wbStilus->hasDocument(); }));
    const QString failed
        = QStringLiteral("No se pudo cargar la web de consulta: %1.\nConexión rechazada.").arg(address);
    // The first click after the failure reports it and starts a new load of the address.
    w.tsStilus->btStilus->click();
    QCOMPARE(m_messages.texts(), QStringList { failed });

    // The click loads the page again: until that load ends, it is not loaded yet.
    w.tsStilus->btStilus->click();
    QCOMPARE(m_messages.texts(), (QStringList { failed, kNotLoaded }));
    QVERIFY(waitFor([&] { return w.tsStilus->wbStilus->hasDocument(); }));
    // Once the second load has failed as well, the next click reports the failure again.
    w.tsStilus->btStilus->click();
    QCOMPARE(m_messages.texts(), (QStringList { failed, kNotLoaded, failed }));
}

void tst_Stilus::checkerPageWithoutForm()
{
    std::unique_ptr<TfSYS_HID> w = openChecker("/other.html");
    QVERIFY(w);
    w->tsStilus->mStilus->setPlainText(QStringLiteral("Hola"));
    w->tsStilus->btStilus->click();
    // A page with no form gives this message and sends nothing.
    QCOMPARE(m_messages.texts(), QStringList { QStringLiteral("La web de consulta no tiene ningún formulario.") });
    QTest::qWait(300); // a form would have been sent by now
    QVERIFY(answers().isEmpty());
}

QTEST_MAIN(tst_Stilus)
#include "tst_stilus.moc"
