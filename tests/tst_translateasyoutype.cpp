#include "ApertiumServerProcess.h"
#include "ApertiumTranslator.h"
#include "ChildProcesses.h"
#include "JobWait.h"
#include "LoopbackHttpServer.h"
#include "MessageRecorder.h"
#include "SettingsPage.h"
#include "TranslationPage.h"
#include "vexa_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace std::chrono_literals;
using Reply = LoopbackHttpServer::Reply;

namespace {

// Keys as the X server sends them to the window that has its focus.
void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(process.waitForFinished(30000), "xdotool did not finish");
}

void type(const QString& text) { xdotool({ "type", "--delay", "15", text }); }

// One key at a time, each after the window has had the one before, until
// `enough` holds or the text is typed.
void typeKeys(const QString& text, const std::function<bool()>& enough)
{
    for (const QChar c : text) {
        if (enough())
            return;
        type(QString(c));
        QTest::qWait(100);
    }
}

QString coldTranslation(const QString& from, const QString& to, const QString& text)
{
    ApertiumTranslator translator(ApertiumTranslator::defaultModesDirectory(), ApertiumTranslator::Pipelines::Cold);
    const std::unique_ptr<TranslationJob> job = translator.translate(from, to, text, RequestLimits());
    vexa::runJob(*job);
    return job->result();
}

// What the lower box showed each time it changed, beside the upper box then
// and the number of texts the upper box had shown until then.
struct Shown {
    QString source;
    QString answer;
    qsizetype typed = 0;
};

} // namespace

class tst_TranslateAsYouType final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void followsTheKeyboard();
    void followsWhileTyping();
    void heldRequestIsNotRepeated();
    void answerForOtherLanguagesNeverShown();
    void serverFollowsTheKeyboard();
    void offWhereNoApertiumTranslates_data();
    void offWhereNoApertiumTranslates();
    void acceleratorIsItsOwn();

private:
    void showWindow();
    void select(QComboBox* list, const char* code);
    void typeIntoSource();
    void checkAnswersInOrder(const QString& from, const QString& to);
    QString holdFirstRequest(QTemporaryDir& modes, const QStringList& plainModes);

    LoopbackHttpServer m_web;
    std::unique_ptr<TfSYS_HID> m_window;
    QList<Shown> m_shown;
    QStringList m_typed; // every text of the upper box, in turn
    MessageRecorder m_messages;
};

void tst_TranslateAsYouType::init()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QFAIL("no X server: run the tests through scripts/vexa.sh test, which starts Xvfb");
    m_shown.clear();
    m_typed.clear();
    m_messages.clear();
    m_window = std::make_unique<TfSYS_HID>();
    // Automatic would ask the web where this machine has no translator.
    m_window->tsConfigurar->eURLGTranslate->setText(m_web.url(QStringLiteral("/translate_t")).toString());
    m_window->tsConfigurar->cbMotor->setCurrentIndex(int(EngineSetting::Automatic));
    // A change of its text, not every signal the box sends.
    connect(m_window->tsGTranslator->mmoDestino, &QPlainTextEdit::textChanged, this, [this] {
        const QString answer = m_window->tsGTranslator->mmoDestino->toPlainText();
        if (answer != (m_shown.isEmpty() ? QString() : m_shown.last().answer))
            m_shown.append({ m_window->tsGTranslator->mmoOrigen->toPlainText(), answer, m_typed.size() });
    });
    m_typed.append(m_window->tsGTranslator->mmoOrigen->toPlainText());
    connect(m_window->tsGTranslator->mmoOrigen, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_window->tsGTranslator->mmoOrigen->toPlainText();
        if (m_typed.isEmpty() || m_typed.last() != text)
            m_typed.append(text);
    });
}

void tst_TranslateAsYouType::cleanup()
{
    m_window.reset();
    // Closing the window leaves nothing running.
    QCOMPARE(childProcesses(), QStringList());
    QVERIFY(m_web.requests().isEmpty());
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.texts().join(u'\n')));
}

void tst_TranslateAsYouType::showWindow()
{
    m_window->pcTools->setCurrentWidget(m_window->tsGTranslator);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void tst_TranslateAsYouType::select(QComboBox* list, const char* code)
{
    list->setCurrentIndex(list->findData(QString::fromLatin1(code)));
    QVERIFY(list->currentIndex() >= 0);
}

void tst_TranslateAsYouType::followsTheKeyboard()
{
    showWindow();
    select(m_window->tsGTranslator->icbIdiomaO, "es");
    select(m_window->tsGTranslator->icbIdiomaD, "en");
    // With the lower box kept, a press would add a heading; typing does not.
    m_window->tsGTranslator->ckbBorrar->setChecked(false);
    m_window->tsGTranslator->mmoDestino->setPlainText(QStringLiteral("antes"));
    QVERIFY(m_window->tsGTranslator->ckbAlEscribir->isEnabled());
    QVERIFY(!m_window->tsGTranslator->ckbAlEscribir->isChecked());
    xdotool({ "key", "alt+u" });
    QTRY_VERIFY(m_window->tsGTranslator->ckbAlEscribir->isChecked());
    m_window->tsGTranslator->mmoOrigen->setFocus();
    QTRY_VERIFY(m_window->tsGTranslator->mmoOrigen->hasFocus());

    const QString first = QStringLiteral("El perro come");
    const QString more = QStringLiteral(" y el gato duerme.");
    const QString firstAnswer = coldTranslation("es", "en", first);
    const QString wholeAnswer = coldTranslation("es", "en", first + more);
    type(first);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->tsGTranslator->mmoDestino->toPlainText(), firstAnswer, 60000);
    QCOMPARE(m_window->tsGTranslator->lStatus->text(), QStringLiteral("Traducido en este equipo"));
    // While the answers come the window takes every key.
    type(more);
    QTRY_COMPARE(m_window->tsGTranslator->mmoOrigen->toPlainText(), first + more);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->tsGTranslator->mmoDestino->toPlainText(), wholeAnswer, 60000);
    xdotool({ "key", "ctrl+a", "BackSpace" });
    QTRY_COMPARE(m_window->tsGTranslator->mmoDestino->toPlainText(), QString());

    // Every answer shown was the one to a text typed by then, in the order
    // they were typed.
    m_shown.removeIf([](const Shown& shown) { return shown.answer == QLatin1String("antes"); });
    checkAnswersInOrder("es", "en");
    if (QTest::currentTestFailed())
        return;
    // Switched off, typing translates nothing.
    // Xvfb has no window manager to give the window back its focus.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_window->tsGTranslator->mmoOrigen->setFocus();
    QTRY_VERIFY(m_window->tsGTranslator->mmoOrigen->hasFocus());
    xdotool({ "key", "alt+u" });
    QTRY_VERIFY(!m_window->tsGTranslator->ckbAlEscribir->isChecked());
    m_window->tsGTranslator->mmoOrigen->setFocus();
    const qsizetype before = m_shown.size();
    type(QStringLiteral("Hola"));
    QTest::qWait(1000);
    QCOMPARE(m_shown.size(), before);
}

void tst_TranslateAsYouType::typeIntoSource()
{
    showWindow();
    select(m_window->tsGTranslator->icbIdiomaO, "es");
    select(m_window->tsGTranslator->icbIdiomaD, "en");
    m_window->tsGTranslator->ckbAlEscribir->setChecked(true);
    m_window->tsGTranslator->mmoOrigen->setFocus();
    QTRY_VERIFY(m_window->tsGTranslator->mmoOrigen->hasFocus());
}

// Each answer shown is the cold answer to one of the texts typed until it
// showed, and to none older than the text of the answer before it.
void tst_TranslateAsYouType::checkAnswersInOrder(const QString& from, const QString& to)
{
    QHash<QString, QString> cold;
    const auto answerTo = [&](const QString& text) {
        if (!cold.contains(text))
            cold.insert(text, coldTranslation(from, to, text));
        return cold.value(text);
    };
    qsizetype earliest = 0;
    for (const Shown& shown : std::as_const(m_shown)) {
        qsizetype k = shown.typed - 1;
        while (k >= earliest && answerTo(m_typed.at(k)) != shown.answer)
            --k;
        QVERIFY2(k >= earliest,
            qPrintable(QStringLiteral("\"%1\" answers no text typed after \"%2\"")
                           .arg(shown.answer, m_typed.value(earliest))));
        earliest = k;
    }
}

void tst_TranslateAsYouType::followsWhileTyping()
{
    // A pause that never ends while the test runs: whatever shows while the
    // keys come, and after the last one, shows because the box follows the
    // typing.
    m_window->tsGTranslator->setTypingPause(std::chrono::hours(1));
    typeIntoSource();
    const QString text = QStringLiteral("El perro de mi vecino ladra toda la noche y nadie en la casa consigue "
                                        "dormir porque el gato corre por el tejado mientras llueve sin parar "
                                        "sobre las calles estrechas del pueblo");
    // Two answers while the keys still come, however long each takes.
    const auto twoShown = [this] { return m_shown.size() >= 2; };
    typeKeys(text, twoShown);
    QVERIFY2(twoShown(), qPrintable(QStringLiteral("%1 answers while typing").arg(m_shown.size())));
    const QString typed = m_window->tsGTranslator->mmoOrigen->toPlainText();
    QVERIFY(typed.size() < text.size());
    for (const Shown& shown : std::as_const(m_shown))
        QVERIFY(shown.source.size() < text.size());
    type(QStringLiteral(" hasta hoy"));
    const QString last = typed + QStringLiteral(" hasta hoy");
    QTRY_COMPARE(m_window->tsGTranslator->mmoOrigen->toPlainText(), last);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_window->tsGTranslator->mmoDestino->toPlainText(), coldTranslation("es", "en", last), 60000);
    checkAnswersInOrder("es", "en");
}

// Spanish to English as installed in a folder of modes, behind a first stage
// that holds the first text until the test creates the file whose name this
// returns, and notes every request it gets in "requests"; the modes named in
// `plainModes` as installed.
QString tst_TranslateAsYouType::holdFirstRequest(QTemporaryDir& modes, const QStringList& plainModes)
{
    const QString held = modes.filePath(QStringLiteral("held"));
    const QString go = modes.filePath(QStringLiteral("go"));
    QFile script(modes.filePath(QStringLiteral("hold.py")));
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write("import os, sys, time\n"
                 "text = sys.stdin.buffer.read()\n"
                 "with open(sys.argv[3], 'ab') as log:\n"
                 "    log.write(text + b'\\0')\n"
                 "if not os.path.exists(sys.argv[1]):\n"
                 "    open(sys.argv[1], 'w').close()\n"
                 "    while not os.path.exists(sys.argv[2]):\n"
                 "        time.sleep(0.02)\n"
                 "sys.stdout.buffer.write(text)\n");
    script.close();
    QFile installed(ApertiumTranslator::defaultModesDirectory() + QStringLiteral("/spa-eng.mode"));
    QFile mode(modes.filePath(QStringLiteral("spa-eng.mode")));
    if (!installed.open(QIODevice::ReadOnly) || !mode.open(QIODevice::WriteOnly))
        return {};
    mode.write("/usr/bin/python3 '" + script.fileName().toUtf8() + "' '" + held.toUtf8() + "' '" + go.toUtf8() + "' '"
        + modes.filePath(QStringLiteral("requests")).toUtf8() + "' | " + installed.readAll());
    mode.close();
    for (const QString& name : plainModes) {
        if (!QFile::copy(ApertiumTranslator::defaultModesDirectory() + QLatin1Char('/') + name + ".mode",
                modes.filePath(name + ".mode")))
            return {};
    }
    m_window->tsGTranslator->setApertiumModesDirectory(modes.path());
    return go;
}

void tst_TranslateAsYouType::heldRequestIsNotRepeated()
{
    // While the first request is held, the text changes and the pause and
    // the typing's own time pass: no request starts beside it, and once it
    // is answered only the latest text goes.
    QTemporaryDir modes;
    QVERIFY(modes.isValid());
    const QString go = holdFirstRequest(modes, {});
    QVERIFY(!go.isEmpty());
    typeIntoSource();
    type(QStringLiteral("Hola"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(modes.filePath(QStringLiteral("held"))), 60000);
    type(QStringLiteral(" mundo"));
    QTRY_COMPARE(m_window->tsGTranslator->mmoOrigen->toPlainText(), QStringLiteral("Hola mundo"));
    type(QStringLiteral(" bonito"));
    QTRY_COMPARE(m_window->tsGTranslator->mmoOrigen->toPlainText(), QStringLiteral("Hola mundo bonito"));
    QTest::qWait(1200);
    QFile(go).open(QIODevice::WriteOnly);
    const QString answer = coldTranslation("es", "en", QStringLiteral("Hola mundo bonito"));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->tsGTranslator->mmoDestino->toPlainText(), answer, 60000);
    QCOMPARE(m_window->tsGTranslator->lStatus->text(), QStringLiteral("Traducido en este equipo"));
    QTest::qWait(500);
    QFile log(modes.filePath(QStringLiteral("requests")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> requests = log.readAll().split('\0');
    QCOMPARE(requests.size(), 3); // the last one empty
    QVERIFY2(requests.at(0).startsWith("Hola.") && requests.at(1).startsWith("Hola mundo bonito."),
        requests.at(0) + " | " + requests.at(1));
    // The held answer shows, as the box follows the typing, and then the
    // newer one.
    QCOMPARE(m_shown.size(), 2);
    QCOMPARE(m_shown.at(0).answer, coldTranslation("es", "en", QStringLiteral("Hola")));
    QCOMPARE(m_shown.at(1).answer, answer);
}

void tst_TranslateAsYouType::answerForOtherLanguagesNeverShown()
{
    // The target language changes while the request for the former one is
    // held: its answer never shows.
    QTemporaryDir modes;
    QVERIFY(modes.isValid());
    const QString go = holdFirstRequest(modes, { QStringLiteral("spa-cat") });
    QVERIFY(!go.isEmpty());
    typeIntoSource();
    type(QStringLiteral("Hola mundo"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(modes.filePath(QStringLiteral("held"))), 60000);
    select(m_window->tsGTranslator->icbIdiomaD, "ca");
    QVERIFY(m_window->tsGTranslator->ckbAlEscribir->isEnabled());
    QFile(go).open(QIODevice::WriteOnly);
    const QString catalan = coldTranslation("es", "ca", QStringLiteral("Hola mundo"));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->tsGTranslator->mmoDestino->toPlainText(), catalan, 60000);
    QTest::qWait(500);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown.at(0).answer, catalan);
}

void tst_TranslateAsYouType::serverFollowsTheKeyboard()
{
    // The Apertium server chosen on the settings page answers while one
    // types; the web service is never asked.
    ApertiumServerProcess apy(ApertiumTranslator::defaultModesDirectory());
    QVERIFY2(apy.start(), qPrintable(apy.error()));
    showWindow();
    select(m_window->tsGTranslator->icbIdiomaO, "es");
    select(m_window->tsGTranslator->icbIdiomaD, "en");
    m_window->tsConfigurar->cbMotor->setCurrentIndex(int(EngineSetting::ApertiumServer));
    m_window->tsConfigurar->eURLApertium->setText(apy.url().toString());
    QVERIFY(m_window->tsGTranslator->ckbAlEscribir->isEnabled());
    m_window->tsGTranslator->ckbAlEscribir->setChecked(true);
    m_window->tsGTranslator->mmoOrigen->setFocus();
    QTRY_VERIFY(m_window->tsGTranslator->mmoOrigen->hasFocus());

    type(QStringLiteral("Hola"));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->tsGTranslator->mmoDestino->toPlainText(), QStringLiteral("Hello"), 60000);
    QCOMPARE(m_window->tsGTranslator->lStatus->text(), QStringLiteral("Traducido por el servidor Apertium"));
    // This machine's Apertium ran nothing: only the server's processes live.
    QCOMPARE(childProcesses().size(), 1);
}

void tst_TranslateAsYouType::offWhereNoApertiumTranslates_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("tip");
    QTest::newRow("no route") << int(EngineSetting::Automatic) << "de"
                              << "En este equipo no hay traductor de Español a Alemán";
    QTest::newRow("web only") << int(EngineSetting::WebOnly) << "en"
                              << "Al escribir se traduce sólo con Apertium, en este equipo o en un servidor: el "
                                 "servicio web recibiría cada pausa";
    QTest::newRow("server without an address") << int(EngineSetting::ApertiumServer) << "en"
                                               << "Falta la URL del servidor Apertium (página Configurar)";
}

void tst_TranslateAsYouType::offWhereNoApertiumTranslates()
{
    QFETCH(int, engine);
    QFETCH(QString, to);
    QFETCH(QString, tip);
    showWindow();
    select(m_window->tsGTranslator->icbIdiomaO, "es");
    select(m_window->tsGTranslator->icbIdiomaD, "en");
    m_window->tsGTranslator->ckbAlEscribir->setChecked(true);
    m_window->tsConfigurar->cbMotor->setCurrentIndex(engine);
    m_window->tsConfigurar->eURLApertium->clear();
    select(m_window->tsGTranslator->icbIdiomaD, qPrintable(to));
    QVERIFY(!m_window->tsGTranslator->ckbAlEscribir->isEnabled());
    QCOMPARE(m_window->tsGTranslator->ckbAlEscribir->toolTip(), tip);
    m_window->tsGTranslator->mmoOrigen->setFocus();
    type(QStringLiteral("Hola"));
    QTest::qWait(1000);
    QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.value(0).source + QStringLiteral(" -> ") + m_shown.value(0).answer));
    // Back to a pair this machine translates, the box translates again.
    m_window->tsConfigurar->cbMotor->setCurrentIndex(int(EngineSetting::Automatic));
    select(m_window->tsGTranslator->icbIdiomaD, "en");
    QVERIFY(m_window->tsGTranslator->ckbAlEscribir->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->tsGTranslator->mmoDestino->toPlainText(), QStringLiteral("Hello"), 60000);
}

void tst_TranslateAsYouType::acceleratorIsItsOwn()
{
    // Alt with a letter reaches one control of the window: the tabs, the
    // buttons, the check boxes and the captions of every page.
    const QString own = m_window->tsGTranslator->ckbAlEscribir->text();
    const QChar letter = own.at(own.indexOf(u'&') + 1).toLower();
    QStringList holders;
    const auto check = [&](const QString& text, const QString& holder) {
        const qsizetype at = text.indexOf(u'&');
        if (at >= 0 && at + 1 < text.size() && text.at(at + 1).toLower() == letter)
            holders.append(holder);
    };
    for (int i = 0; i < m_window->pcTools->count(); ++i)
        check(m_window->pcTools->tabText(i), QStringLiteral("tab %1").arg(i));
    for (const QAbstractButton* button : m_window->findChildren<QAbstractButton*>())
        check(button->text(), button->objectName());
    for (const QLabel* label : m_window->findChildren<QLabel*>()) {
        if (label->buddy())
            check(label->text(), label->objectName());
    }
    for (const QAction* menu : m_window->menuBar()->actions())
        check(menu->text(), menu->objectName());
    QCOMPARE(holders, QStringList { QStringLiteral("ckbAlEscribir") });
}

QTEST_MAIN(tst_TranslateAsYouType)
#include "tst_translateasyoutype.moc"
