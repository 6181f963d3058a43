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

QString coldTranslation(const QString& from, const QString& to, const QString& text)
{
    ApertiumTranslator translator(ApertiumTranslator::defaultModesDirectory(), ApertiumTranslator::Pipelines::Cold);
    const std::unique_ptr<TranslationJob> job = translator.translate(from, to, text, RequestLimits());
    vexa::runJob(*job);
    return job->result();
}

// What the lower box showed each time it changed, beside the upper box then.
struct Shown {
    QString source;
    QString answer;
};

} // namespace

class tst_TranslateAsYouType final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void followsTheKeyboard();
    void olderAnswerNeverShown();
    void serverFollowsTheKeyboard();
    void offWhereNoApertiumTranslates_data();
    void offWhereNoApertiumTranslates();
    void acceleratorIsItsOwn();

private:
    void showWindow();
    void select(QComboBox* list, const char* code);

    LoopbackHttpServer m_web;
    std::unique_ptr<TfSYS_HID> m_window;
    QList<Shown> m_shown;
    MessageRecorder m_messages;
};

void tst_TranslateAsYouType::init()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QFAIL("no X server: run the tests through scripts/vexa.sh test, which starts Xvfb");
    m_shown.clear();
    m_messages.clear();
    m_window = std::make_unique<TfSYS_HID>();
    // Automatic would ask the web where this machine has no translator.
    m_window->tsConfigurar->eURLGTranslate->setText(m_web.url(QStringLiteral("/translate_t")).toString());
    m_window->tsConfigurar->cbMotor->setCurrentIndex(int(EngineSetting::Automatic));
    // A change of its text, not every signal the box sends.
    connect(m_window->tsGTranslator->mmoDestino, &QPlainTextEdit::textChanged, this, [this] {
        const QString answer = m_window->tsGTranslator->mmoDestino->toPlainText();
        if (answer != (m_shown.isEmpty() ? QString() : m_shown.last().answer))
            m_shown.append({ m_window->tsGTranslator->mmoOrigen->toPlainText(), answer });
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

    // Every answer shown was the one to the text above it at that moment.
    for (const Shown& shown : std::as_const(m_shown)) {
        if (shown.answer != QLatin1String("antes"))
            QCOMPARE(shown.answer, coldTranslation("es", "en", shown.source));
    }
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

void tst_TranslateAsYouType::olderAnswerNeverShown()
{
    // Spanish to English as installed, behind a first stage that holds the
    // first text until the test lets it go: the text changes meanwhile, and
    // that request's answer must never show.
    QTemporaryDir modes;
    QVERIFY(modes.isValid());
    const QString held = modes.filePath(QStringLiteral("held"));
    const QString go = modes.filePath(QStringLiteral("go"));
    QFile script(modes.filePath(QStringLiteral("hold.py")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("import os, sys, time\n"
                 "text = sys.stdin.buffer.read()\n"
                 "if not os.path.exists(sys.argv[1]):\n"
                 "    open(sys.argv[1], 'w').close()\n"
                 "    while not os.path.exists(sys.argv[2]):\n"
                 "        time.sleep(0.02)\n"
                 "sys.stdout.buffer.write(text)\n");
    script.close();
    QFile installed(ApertiumTranslator::defaultModesDirectory() + QStringLiteral("/spa-eng.mode"));
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QFile mode(modes.filePath(QStringLiteral("spa-eng.mode")));
    QVERIFY(mode.open(QIODevice::WriteOnly));
    mode.write("/usr/bin/python3 '" + script.fileName().toUtf8() + "' '" + held.toUtf8() + "' '" + go.toUtf8() + "' | "
        + installed.readAll());
    mode.close();
    m_window->tsGTranslator->setApertiumModesDirectory(modes.path());
    showWindow();
    select(m_window->tsGTranslator->icbIdiomaO, "es");
    select(m_window->tsGTranslator->icbIdiomaD, "en");
    m_window->tsGTranslator->ckbAlEscribir->setChecked(true);
    m_window->tsGTranslator->mmoOrigen->setFocus();
    QTRY_VERIFY(m_window->tsGTranslator->mmoOrigen->hasFocus());

    type(QStringLiteral("Hola"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(held), 60000);
    type(QStringLiteral(" mundo"));
    QTRY_COMPARE(m_window->tsGTranslator->mmoOrigen->toPlainText(), QStringLiteral("Hola mundo"));
    QFile(go).open(QIODevice::WriteOnly);
    const QString answer = coldTranslation("es", "en", QStringLiteral("Hola mundo"));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->tsGTranslator->mmoDestino->toPlainText(), answer, 60000);
    QCOMPARE(m_window->tsGTranslator->lStatus->text(), QStringLiteral("Traducido en este equipo"));
    // The first answer came while the text had changed: it never showed.
    QTest::qWait(500);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown.at(0).source, QStringLiteral("Hola mundo"));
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
