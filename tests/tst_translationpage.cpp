/*
 * Exercises the translator page of the main window against a loopback HTTP server, checking what
 * is sent, what is shown and which message boxes appear. init builds a fresh server whose default
 * reply is "Hello", points the window at its /translate_t path with the web-only engine, and puts
 * "Hola" in the source box. Each test may queue replies or set limits, presses a translate button
 * through press, then inspects the server's recorded requests, both text boxes, the status label
 * and the boxes captured by m_messages. The data functions feed rows to the test of the same name,
 * and cleanup destroys the window before the server.
 */
#include "Dialogs.h"
#include "LoopbackHttpServer.h"
#include "MessageRecorder.h"
#include "SettingsPage.h"
#include "TranslationPage.h"
#include "vexa_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

using Reply = LoopbackHttpServer::Reply;

namespace {

// Wraps the block in a div with id result_box, with a second div after it, so the block is never
// the last thing in the body.
QByteArray resultPage(const QByteArray& block)
{
    return "<html><body><div id=result_box dir=\"ltr\">" + block + "</div><div>pie</div></body></html>";
}

// Puts the result page around the block with the given Content-Type and leaves the status line at
// Reply's default; the charset rows pass their own contentType here.
Reply htmlReply(const QByteArray& block, const QByteArray& contentType = "text/html; charset=UTF-8")
{
    Reply reply;
    reply.headers = { { "Content-Type", contentType } };
    reply.body = resultPage(block);
    return reply;
}

// The body only echoes the status line and has no result_box, which is why the "no translation in
// the page" row can use a plain "200 OK" from here.
Reply statusReply(const QByteArray& statusLine, const LoopbackHttpServer::Headers& headers = {})
{
    Reply reply;
    reply.statusLine = statusLine;
    reply.headers = headers;
    reply.body = "<html>" + statusLine + "</html>";
    return reply;
}

// Down presses btnTranslateO and translates the source box into the target box; Up presses
// btnTranslateD and goes the other way.
enum Direction { Down, Up };

// Copies all three limits onto the page; failure calls it again with a default RequestLimits so
// the follow-up press runs without the short limits of the row.
void setLimits(TfSYS_HID& window, const RequestLimits& limits)
{
    window.tsGTranslator->setTranslationStallLimit(limits.stall);
    window.tsGTranslator->setTranslationDeadline(limits.deadline);
    window.tsGTranslator->setTranslationSizeLimit(limits.maxBodyBytes);
}

} // namespace

// The declarations let QTest::addColumn and QFETCH carry these types through data rows.
Q_DECLARE_METATYPE(Reply)
Q_DECLARE_METATYPE(RequestLimits)
Q_DECLARE_METATYPE(Direction)

class tst_TranslationPage final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void request_data();
    void request();
    void cookieKept_data();
    void cookieKept();
    void startingBoxAsksForText();
    void failure_data();
    void failure();
    void charset_data();
    void charset();
    void emptyBox_data();
    void emptyBox();
    void manualCode_data();
    void manualCode();
    void headings();
    void lineBreaksShown();
    void inputDuringRequestIgnored();
    void closeDuringRequest_data();
    void closeDuringRequest();

private:
    void press(Direction direction);

    // Owned here and rebuilt for every test by init, so no queued reply or recorded request leaks
    // from one test into the next.
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<TfSYS_HID> m_window;
    // Collects every message box the page raises; init clears it, so counts in a test cover only
    // that test.
    MessageRecorder m_messages;
};

void tst_TranslationPage::init()
{
    m_messages.clear();
    m_server = std::make_unique<LoopbackHttpServer>();
    // Any request without a queued reply gets this page, so tests that only need some translation
    // need not enqueue.
    m_server->setDefaultReply(htmlReply("Hello"));
    m_window = std::make_unique<TfSYS_HID>();
    // The URL field of the settings page decides where the translator posts.
    m_window->tsConfigurar->eURLGTranslate->setText(m_server->url(QStringLiteral("/translate_t")).toString());
    // The web translator alone, exactly as it always was; the other engines
    // are tried in tst_translationengines.
    m_window->tsConfigurar->cbMotor->setCurrentIndex(int(EngineSetting::WebOnly));
    // Waiting for the window to be exposed makes sure the simulated clicks reach visible, enabled
    // buttons.
    m_window->pcTools->setCurrentWidget(m_window->tsGTranslator);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // What a person would have typed before pressing.
    m_window->tsGTranslator->mmoOrigen->setPlainText(QStringLiteral("Hola"));
}

void tst_TranslationPage::cleanup()
{
    // The window goes first, while the server still exists to answer or drop whatever the page has
    // open.
    m_window.reset();
    m_server.reset();
}

// Tests check results straight after this returns, so they rely on the page finishing its request
// within the click.
void tst_TranslationPage::press(Direction direction)
{
    QTest::mouseClick(
        direction == Down ? m_window->tsGTranslator->btnTranslateO : m_window->tsGTranslator->btnTranslateD,
        Qt::LeftButton);
}

// clang-format off
void tst_TranslationPage::request_data()
{
    // sourceIndex and targetIndex are positions in the two language lists; body is the exact form
    // the server must receive.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("sourceIndex");
    QTest::addColumn<int>("targetIndex");
    QTest::addColumn<QByteArray>("body");

    // List order: es, en, fr, ... (see the language entries).
    QTest::newRow("Hola es-en") << "Hola" << 0 << 1 << QByteArray("sl=es&tl=en&ie=UTF-8&text=Hola");
    // The ampersand is escaped as %26 and spaces as %20, not as plus signs.
    QTest::newRow("rock & roll en-es") << "rock & roll" << 1 << 0
                                       << QByteArray("sl=en&tl=es&ie=UTF-8&text=rock%20%26%20roll");
    // Non-ASCII text is escaped byte by byte from UTF-8: ñ is C3 B1, giving a%C3%B1o.
    QTest::newRow("año") << "año" << 0 << 1 << QByteArray("sl=es&tl=en&ie=UTF-8&text=a%C3%B1o");
    // A line feed in the box goes out as CR LF, %0D%0A.
    QTest::newRow("two lines") << "uno\ndos" << 0 << 1 << QByteArray("sl=es&tl=en&ie=UTF-8&text=uno%0D%0Ados");
    // Blanks and a break count as text: unlike an empty box, this still sends a request.
    QTest::newRow("only blanks and a break")
        << " \n " << 0 << 1 << QByteArray("sl=es&tl=en&ie=UTF-8&text=%20%0D%0A%20");
    // Equal source and target languages are not refused; the request goes out as is.
    QTest::newRow("same language both sides") << "Hola" << 0 << 0 << QByteArray("sl=es&tl=es&ie=UTF-8&text=Hola");
    // The no-break space U+00A0 is sent as its UTF-8 bytes and not folded into a plain space.
    QTest::newRow("non-breaking space kept")
        << QString::fromUtf8("100\xC2\xA0km") << 0 << 1 << QByteArray("sl=es&tl=en&ie=UTF-8&text=100%C2%A0km");
}
// clang-format on

void tst_TranslationPage::request()
{
    QFETCH(QString, text);
    QFETCH(int, sourceIndex);
    QFETCH(int, targetIndex);
    QFETCH(QByteArray, body);

    m_window->tsGTranslator->mmoOrigen->setPlainText(text);
    m_window->tsGTranslator->icbIdiomaO->setCurrentIndex(sourceIndex);
    m_window->tsGTranslator->icbIdiomaD->setCurrentIndex(targetIndex);
    press(Down);

    // A single press must make exactly one request, with no retry or preflight.
    QCOMPARE(m_server->requests().size(), 1);
    const LoopbackHttpServer::Request& r = m_server->requests().first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.path, QByteArray("/translate_t"));
    QCOMPARE(r.version, QByteArray("HTTP/1.1"));
    QCOMPARE(r.body, body);
    QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(r.header("Accept"), QByteArray("text/html, */*"));
    // The User-Agent is compared byte for byte, so any change to the header the page sends fails
    // this row.
    QCOMPARE(r.header("User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
    QCOMPARE(r.header("Content-Length"), QByteArray::number(body.size()));
    // A fresh window holds no cookie, so the first request carries none.
    QVERIFY(r.header("Cookie").isNull());

    // A successful translation leaves the status label empty.
    QCOMPARE(m_window->tsGTranslator->mmoDestino->toPlainText(), QStringLiteral("Hello"));
    QCOMPARE(m_window->tsGTranslator->lStatus->text(), QString());
    QVERIFY(m_messages.isEmpty());
}

// clang-format off
void tst_TranslationPage::cookieKept_data()
{
    // errors is how many message boxes the first press is expected to raise.
    QTest::addColumn<Reply>("first");
    QTest::addColumn<int>("errors");

    Reply translation = htmlReply("uno");
    // The cookie carries a Path attribute that must not be sent back.
    translation.headers.append({ QByteArray("Set-Cookie"), QByteArray("PREF=ID=42; Path=/") });
    Reply redirect = statusReply("HTTP/1.1 302 Found",
        { { QByteArray("Location"), QByteArray("/elsewhere") },
            { QByteArray("Set-Cookie"), QByteArray("PREF=ID=42") } });
    QTest::newRow("set by a translation") << translation << 0;
    // A redirect is reported as an error, hence one box, yet its cookie is still kept.
    QTest::newRow("set by a redirect") << redirect << 1;
}
// clang-format on

void tst_TranslationPage::cookieKept()
{
    QFETCH(Reply, first);
    QFETCH(int, errors);
    // Queued replies are used in order: the first press gets first, the second gets "dos".
    m_server->enqueue(first);
    m_server->enqueue(htmlReply("dos"));

    press(Down);
    QCOMPARE(m_messages.boxes().size(), errors);
    press(Down);
    QCOMPARE(m_window->tsGTranslator->mmoDestino->toPlainText(), QStringLiteral("dos"));

    QCOMPARE(m_server->requests().size(), 2);
    QVERIFY(m_server->requests().at(0).header("Cookie").isNull());
    // Only the name=value pair goes back; "Path=/" from the first row is dropped.
    QCOMPARE(m_server->requests().at(1).header("Cookie"), QByteArray("PREF=ID=42"));
}

void tst_TranslationPage::startingBoxAsksForText()
{
    // The source box starts empty: a press straight away sends nothing.
    m_window = std::make_unique<TfSYS_HID>();
    m_window->tsConfigurar->eURLGTranslate->setText(m_server->url(QStringLiteral("/translate_t")).toString());
    m_window->pcTools->setCurrentWidget(m_window->tsGTranslator);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    press(Down);
    // The only box raised is the request for text, and nothing reaches the server.
    QCOMPARE(m_messages.texts(), QStringList { QStringLiteral("Nada que traducir!!") });
    QVERIFY(m_server->requests().isEmpty());
}

// clang-format off
void tst_TranslationPage::failure_data()
{
    // The word "server" means keep the URL init set; anything else replaces it.
    QTest::addColumn<QString>("url"); // "server": the stand-in server
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<RequestLimits>("limits");
    QTest::addColumn<QString>("message");

    Reply silent;
    silent.mode = Reply::Mode::Silent;
    Reply dropped;
    dropped.mode = Reply::Mode::Drop;
    // A port taken from unusedPort has no listener, so the connection is refused.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/t").arg(LoopbackHttpServer::unusedPort());
    // Only the rows about a limit get a short one: a busy machine must not
    // turn a slow answer into a time-out.
    RequestLimits quickStall;
    // A 200 ms stall limit shows up in the message as "0.2 segundos".
    quickStall.stall = std::chrono::milliseconds(200);
    Reply drip = htmlReply("Hello");
    drip.mode = Reply::Mode::Drip;
    // Bytes keep arriving every 20 ms, so no stall limit is reached; only the 400 ms deadline ends
    // the wait.
    drip.dripInterval = std::chrono::milliseconds(20);
    RequestLimits quickDeadline;
    quickDeadline.deadline = std::chrono::milliseconds(400);
    // One 64 KiB block is already 65536 bytes before the page around it is added, so even one copy
    // goes past a 64 * 1024 cap.
    Reply huge = htmlReply(QByteArray(64 * 1024, 'x'));
    huge.repeat = 512;
    RequestLimits smallCap;
    smallCap.maxBodyBytes = 64 * 1024;
    Reply cut = htmlReply("Hello");
    cut.mode = Reply::Mode::CutShort;
    // The header claims gzip but the body is plain HTML, so inflating it fails.
    Reply notGzip = htmlReply("Hello");
    notGzip.headers.append({ QByteArray("Content-Encoding"), QByteArray("gzip") });

    // The message names the host and the Location target and points the user at the settings page.
    QTest::newRow("redirect") << "server"
                              << statusReply("HTTP/1.1 302 Found", { { "Location", "https://translate.google.es/m" } })
                              << RequestLimits()
                              << QString::fromUtf8("127.0.0.1 responde con una redirección a https://translate.google.es/m; "
                                                   "cambie la URL en la página Configurar.");
    QTest::newRow("not found") << "server" << statusReply("HTTP/1.1 404 Not Found") << RequestLimits()
                               << "HTTP/1.1 404 Not Found.";
    QTest::newRow("server error") << "server" << statusReply("HTTP/1.1 500 Internal Server Error") << RequestLimits()
                                  << "HTTP/1.1 500 Internal Server Error.";
    // A lone percent sign in the translation is an invalid escape; the page reports the error text
    // it gets when decoding.
    QTest::newRow("bad escape in the translation")
        << "server" << htmlReply("100 %") << RequestLimits() << "Invalid hex digit in URL.";
    // A 200 page without result_box counts as a failure, not as an empty translation.
    QTest::newRow("no translation in the page")
        << "server" << statusReply("HTTP/1.1 200 OK") << RequestLimits()
        << QString::fromUtf8("La respuesta del servicio no contiene ninguna traducción.");
    QTest::newRow("refused connection") << refused << Reply() << RequestLimits()
                                        << QString::fromUtf8("Conexión rechazada por 127.0.0.1.");
    QTest::newRow("dropped connection") << "server" << dropped << RequestLimits()
                                        << QString::fromUtf8("127.0.0.1 cerró la conexión antes de responder.");
    QTest::newRow("silent server") << "server" << silent << quickStall
                                   << QString::fromUtf8("127.0.0.1 no respondió en 0.2 segundos.");
    QTest::newRow("endless drip") << "server" << drip << quickDeadline
                                  << QString::fromUtf8("127.0.0.1 tardó más de 0.4 segundos en responder.");
    QTest::newRow("reply above the size limit")
        << "server" << huge << smallCap << QString::fromUtf8("La respuesta de 127.0.0.1 supera el límite de 64 KB.");
    QTest::newRow("reply cut short") << "server" << cut << RequestLimits()
                                     << QString::fromUtf8("La respuesta de 127.0.0.1 llegó incompleta.");
    QTest::newRow("gzip that does not inflate")
        << "server" << notGzip << RequestLimits()
        << QString::fromUtf8("Error de conexión: la respuesta comprimida no es válida.");
    // An empty address is quoted back in the message as "".
    QTest::newRow("empty address") << QString("") << Reply() << RequestLimits()
                                   << QString::fromUtf8("Dirección no válida: \"\"");
}
// clang-format on

void tst_TranslationPage::failure()
{
    QFETCH(QString, url);
    QFETCH(Reply, reply);
    QFETCH(RequestLimits, limits);
    QFETCH(QString, message);

    // Only rows with a real address override the URL set by init.
    if (url != QStringLiteral("server"))
        m_window->tsConfigurar->eURLGTranslate->setText(url);
    // Every request of this press gets the reply: Qt retries a dropped one.
    m_server->setDefaultReply(reply);
    setLimits(*m_window, limits);
    // Putting text in the target box lets the checks below show that a failure leaves it
    // untouched.
    m_window->tsGTranslator->mmoDestino->setPlainText(QStringLiteral("antes\ndel error"));

    press(Down);

    QCOMPARE(m_messages.boxes().size(), 1);
    // Every failure row must raise an Error box, not a Plain one.
    QCOMPARE(m_messages.boxes().first().kind, vexa::MessageKind::Error);
    QCOMPARE(m_messages.boxes().first().text, message);
    QCOMPARE(m_window->tsGTranslator->mmoDestino->toPlainText(), QStringLiteral("antes\ndel error"));
    // Nothing runs any more: a status that said so would mislead.
    QCOMPARE(m_window->tsGTranslator->lStatus->text(), QString());
    // Nothing of the request stays open, also when the server was not done.
    QTRY_COMPARE(m_server->openConnections(), 0);

    // The next press works and clears the status.
    m_server->setDefaultReply(htmlReply("Hello"));
    setLimits(*m_window, RequestLimits());
    // url() without a path also answers with the default reply, so the recovery press works
    // whatever address the row used.
    m_window->tsConfigurar->eURLGTranslate->setText(m_server->url().toString());
    press(Down);
    QCOMPARE(m_window->tsGTranslator->mmoDestino->toPlainText(), QStringLiteral("Hello"));
    QCOMPARE(m_window->tsGTranslator->lStatus->text(), QString());
}

// clang-format off
void tst_TranslationPage::charset_data()
{
    // contentType is sent as the header; block is raw bytes in that charset; shown is the text
    // expected in the target box.
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("shown");

    QTest::newRow("UTF-8") << QByteArray("text/html; charset=UTF-8") << QByteArray("a\xC3\xB1o \xE2\x82\xAC")
                           << QString::fromUtf8("año €");
    // Byte F1 is ñ in ISO-8859-1.
    QTest::newRow("ISO-8859-1") << QByteArray("text/html; charset=ISO-8859-1") << QByteArray("a\xF1o")
                                << QString::fromUtf8("año");
    // The charset value is quoted and mixed case yet still recognised; byte 80 is the euro sign in
    // Windows-1252.
    QTest::newRow("windows-1252") << QByteArray("text/html; charset=\"Windows-1252\"") << QByteArray("\x80 a\xF1o")
                                  << QString::fromUtf8("€ año");
    // Without a charset, byte F1 still comes out as ñ, as it would in ISO-8859-1 or Windows-1252.
    QTest::newRow("none") << QByteArray("text/html") << QByteArray("a\xF1o") << QString::fromUtf8("año");
}
// clang-format on

void tst_TranslationPage::charset()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, block);
    QFETCH(QString, shown);

    m_server->enqueue(htmlReply(block, contentType));
    press(Down);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(m_window->tsGTranslator->mmoDestino->toPlainText(), shown);
}

// clang-format off
void tst_TranslationPage::emptyBox_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::newRow("down") << Down;
    QTest::newRow("up") << Up;
}
// clang-format on

void tst_TranslationPage::emptyBox()
{
    QFETCH(Direction, direction);
    // Down reads the source box and writes the target box; Up swaps the two.
    QPlainTextEdit* from = direction == Down ? m_window->tsGTranslator->mmoOrigen : m_window->tsGTranslator->mmoDestino;
    QPlainTextEdit* to = direction == Down ? m_window->tsGTranslator->mmoDestino : m_window->tsGTranslator->mmoOrigen;
    from->clear();
    to->setPlainText(QStringLiteral("sin cambios"));
    // The status is preset so the check below can show the empty press does not touch it.
    m_window->tsGTranslator->lStatus->setText(QStringLiteral("estado"));

    press(direction);

    QCOMPARE(m_messages.boxes().size(), 1);
    // An empty box is a Plain notice, not an Error, and no request is sent.
    QCOMPARE(m_messages.boxes().first().kind, vexa::MessageKind::Plain);
    QCOMPARE(m_messages.boxes().first().text, QStringLiteral("Nada que traducir!!"));
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(to->toPlainText(), QStringLiteral("sin cambios"));
    QCOMPARE(m_window->tsGTranslator->lStatus->text(), QStringLiteral("estado"));
}

// clang-format off
void tst_TranslationPage::manualCode_data()
{
    // body checks the request; shown is the whole text expected in the receiving box after
    // appending.
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");

    // Upper list on "fr: Francés", lower list on "en: Inglés", manual code "ja".
    QTest::newRow("down") << Down << QByteArray("sl=fr&tl=ja&ie=UTF-8&text=Bonjour")
                          << QString::fromUtf8("Hello\n* Inglés \nkonnichiwa");
    // The manual code replaces the target in both directions, while sl comes from the list of the
    // box being translated: fr for Down, en for Up.
    QTest::newRow("up") << Up << QByteArray("sl=en&tl=ja&ie=UTF-8&text=Hello")
                        << QString::fromUtf8("Bonjour\n* Francés \nkonnichiwa");
}
// clang-format on

void tst_TranslationPage::manualCode()
{
    QFETCH(Direction, direction);
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);

    m_window->tsGTranslator->icbIdiomaO->setCurrentIndex(
        m_window->tsGTranslator->icbIdiomaO->findText(QString::fromUtf8("fr: Francés")));
    m_window->tsGTranslator->icbIdiomaD->setCurrentIndex(
        m_window->tsGTranslator->icbIdiomaD->findText(QString::fromUtf8("en: Inglés")));
    // findText returns -1 for a missing entry, which would leave a list without a selection, so
    // the test stops here in that case.
    QVERIFY(m_window->tsGTranslator->icbIdiomaO->currentIndex() >= 0
        && m_window->tsGTranslator->icbIdiomaD->currentIndex() >= 0);
    m_window->tsConfigurar->eIM->setText(QStringLiteral("ja"));
    // Unchecked, the translation is appended under a heading instead of replacing the box.
    m_window->tsGTranslator->ckbBorrar->setChecked(false);
    m_window->tsGTranslator->mmoOrigen->setPlainText(QStringLiteral("Bonjour"));
    m_window->tsGTranslator->mmoDestino->setPlainText(QStringLiteral("Hello"));
    m_server->enqueue(htmlReply("konnichiwa"));

    press(direction);

    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().body, body);
    QCOMPARE(
        (direction == Down ? m_window->tsGTranslator->mmoDestino : m_window->tsGTranslator->mmoOrigen)->toPlainText(),
        shown);
}

void tst_TranslationPage::headings()
{
    m_window->tsGTranslator->icbIdiomaD->setCurrentIndex(
        m_window->tsGTranslator->icbIdiomaD->findText(QString::fromUtf8("en: Inglés")));
    // Four presses follow, each consuming one queued reply in order.
    m_server->enqueue(htmlReply("one"));
    m_server->enqueue(htmlReply("two"));
    m_server->enqueue(htmlReply("three"));
    m_server->enqueue(htmlReply("four"));
    m_window->tsGTranslator->mmoDestino->setPlainText(QStringLiteral("old"));

    // Checked (the default): the translation replaces the box.
    QVERIFY(m_window->tsGTranslator->ckbBorrar->isChecked());
    press(Down);
    QCOMPARE(m_window->tsGTranslator->mmoDestino->toPlainText(), QStringLiteral("one"));

    // Cleared, empty box: heading and translation only.
    m_window->tsGTranslator->ckbBorrar->setChecked(false);
    m_window->tsGTranslator->mmoDestino->clear();
    press(Down);
    // In an empty box no leading newline is added; the heading line keeps its trailing space.
    QCOMPARE(m_window->tsGTranslator->mmoDestino->toPlainText(), QString::fromUtf8("* Inglés \ntwo"));

    // Repeated presses keep appending blocks.
    press(Down);
    press(Down);
    QCOMPARE(m_window->tsGTranslator->mmoDestino->toPlainText(),
        QString::fromUtf8("* Inglés \ntwo\n* Inglés \nthree\n* Inglés \nfour"));
    // Three presses give three headings and three translations, six blocks in all.
    QCOMPARE(m_window->tsGTranslator->mmoDestino->blockCount(), 6);
}

void tst_TranslationPage::lineBreaksShown()
{
    m_window->tsGTranslator->mmoDestino->setPlainText(QStringLiteral("old"));
    m_window->tsGTranslator->ckbBorrar->setChecked(false);
    // The reply mixes a br tag with a raw CR LF inside the translation.
    m_server->enqueue(htmlReply("Hola<br>mundo\r\nfin"));

    press(Down);

    // Tag breaks (CR LF) and the source's own breaks (LF) are both lines.
    QCOMPARE(m_window->tsGTranslator->mmoDestino->toPlainText(), QString::fromUtf8("old\n* Inglés \nHola\nmundo\nfin"));
    // Five blocks: old, the heading, Hola, mundo and fin.
    QCOMPARE(m_window->tsGTranslator->mmoDestino->blockCount(), 5);
    // No carriage return may reach the document; a stray one would not show as a line of its own.
    QVERIFY(!m_window->tsGTranslator->mmoDestino->document()->toRawText().contains(QLatin1Char('\r')));
}

void tst_TranslationPage::inputDuringRequestIgnored()
{
    m_window->tsGTranslator->mmoOrigen->setPlainText(QStringLiteral("Hola"));
    m_window->tsGTranslator->mmoDestino->setPlainText(QStringLiteral("Hello"));
    bool statusShown = false;
    // requestReceived fires while the page is waiting for its first answer; later indexes are
    // ignored so the handler acts once.
    connect(m_server.get(), &LoopbackHttpServer::requestReceived, this, [&](int index) {
        if (index != 0)
            return;
        // Catching the status here shows it is set while the request runs, since success clears it
        // again.
        statusShown = m_window->tsGTranslator->lStatus->text() == QStringLiteral("Traduciendo...");
        QTest::mouseClick(m_window->tsGTranslator->btnTranslateD, Qt::LeftButton);
        QTest::keyClicks(m_window->tsGTranslator->mmoOrigen, QStringLiteral("xyz"));
        // click() skips mouse events and goes through the button itself, a different path from the
        // simulated click above.
        m_window->tsGTranslator->btnTranslateD->click();
        const QPointF centre = QRectF(m_window->tsGTranslator->btnTranslateO->rect()).center();
        for (const QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            // These events are posted rather than sent, so they sit in the event queue until it is
            // next processed.
            QCoreApplication::postEvent(m_window->tsGTranslator->btnTranslateO,
                new QMouseEvent(type, centre, m_window->tsGTranslator->btnTranslateO->mapToGlobal(centre),
                    Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
        }
    });

    press(Down);
    QVERIFY(statusShown);
    // Delivers any posted events still queued before the counts and boxes are checked.
    QCoreApplication::processEvents();

    QCOMPARE(m_server->requests().size(), 1);
    // Neither the typed "xyz" nor any of the extra presses may change the boxes or add a request.
    QCOMPARE(m_window->tsGTranslator->mmoOrigen->toPlainText(), QStringLiteral("Hola"));
    QCOMPARE(m_window->tsGTranslator->mmoDestino->toPlainText(), QStringLiteral("Hello"));
    QVERIFY(m_messages.isEmpty());
}

// clang-format off
void tst_TranslationPage::closeDuringRequest_data()
{
    QTest::addColumn<Reply>("reply");
    // messages is the expected number of boxes; both rows expect none, since the closed page never
    // reads its answer.
    QTest::addColumn<int>("messages");
    // The close cancels the request before its answer is read: no error box.
    QTest::newRow("success") << htmlReply("Hello") << 0;
    QTest::newRow("failure") << statusReply("HTTP/1.1 500 Internal Server Error") << 0;
}
// clang-format on

void tst_TranslationPage::closeDuringRequest()
{
    QFETCH(Reply, reply);
    QFETCH(int, messages);

    m_server->enqueue(reply);
    bool stillOpen = false;
    // Closing from inside the request handler means the close arrives while the page is still
    // waiting.
    connect(m_server.get(), &LoopbackHttpServer::requestReceived, this, [&] {
        m_window->close();
        stillOpen = m_window->isVisible();
    });

    press(Down);

    // The close did not hide the window at once while the request was running.
    QVERIFY(stillOpen);
    QCOMPARE(m_messages.boxes().size(), messages);
    // QTRY_VERIFY waits for the window to disappear once the request has been given up.
    QTRY_VERIFY(!m_window->isVisible());
}

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class lives in this file.
QTEST_MAIN(tst_TranslationPage)
#include "tst_translationpage.moc"
