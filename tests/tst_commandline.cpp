/*
 * Runs the built program as a child process without a display and checks its exit status, standard
 * output and standard error for translate, spell, grammar, synonyms and define. The expected
 * output often comes from doing the same work in this process through Services or the window, and
 * the command must match it exactly. Loopback servers answer for the web translator and for
 * LanguageTool. A child subreaper lets the stop test see the processes the program leaves behind.
 * run writes the input and closes it, and waitFor keeps this event loop running so those servers
 * can answer.
 */
#include "ChildProcesses.h"
#include "ChosenTranslationJob.h"
#include "CommandLine.h"
#include "DictionaryAnswer.h"
#include "JobWait.h"
#include "LanguageToolStandIn.h"
#include "LoopbackHttpServer.h"
#include "MessageRecorder.h"
#include "Services.h"
#include "Settings.h"
#include "TranslationPage.h"
#include "vexa_main.h"

#include <QComboBox>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/prctl.h>
#include <unistd.h>

// The command line as people and scripts run it: the real program, without
// a display, against the real Apertium, Hunspell and dictionaries of the
// machine and loopback stand-ins for the servers.
namespace {

// The exit code and status, with everything the program wrote on each stream.
struct Outcome {
    int status = -1;
    QProcess::ExitStatus exit = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
};

// With these variables removed the program has no display to open, as in a script or on a server.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QLatin1String(name));
    return environment;
}

void start(QProcess& program, const QStringList& arguments)
{
    program.setProcessEnvironment(withoutDisplay());
    program.start(QStringLiteral(VEXA_PROGRAM), arguments);
}

Outcome waitFor(QProcess& program)
{
    // The event loop runs meanwhile: the stand-in servers live on it.
    if (!QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 240000))
        program.kill();
    // After a kill on timeout, this collects the program, so the code, status and both streams
    // come from a finished process.
    program.waitForFinished();
    return { program.exitCode(), program.exitStatus(), program.readAllStandardOutput(),
        program.readAllStandardError() };
}

Outcome run(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess program;
    start(program, arguments);
    program.write(input);
    // Closing standard input after the write gives the program the end of its input, even when the
    // input is empty.
    program.closeWriteChannel();
    return waitFor(program);
}

// Turns CR LF into LF, for comparing a result that has CR LF with command output that has LF.
QString lfOnly(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String("\n")); }

} // namespace

class tst_CommandLine final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void translateAsTheServiceInProcess_data();
    void translateAsTheServiceInProcess();
    void translateAsTheWindow();
    void translateFallsBackOnTheWeb();
    void failuresSayWhy_data();
    void failuresSayWhy();
    void emptyInputGivesNothing_data();
    void emptyInputGivesNothing();
    void spellListsTheMisspeltWords();
    void grammarListsTheFindings();
    void synonymsAndDefineAnswerAsTheDictionaries();
    void stopLeavesNoProcess_data();
    void stopLeavesNoProcess();
    void progressOnlyOnATerminal();
    void windowOrCommand_data();
    void windowOrCommand();
    void helpAndVersion();

private:
    // Starts an asynchronous question with a receiver and a callback that stores the answer, then
    // waits up to two minutes with the event loop running. On timeout it returns a default Answer,
    // which the callers' checks then reject.
    template <typename Answer> Answer ask(std::function<void(QObject*, std::function<void(const Answer&)>)> question);

    QNetworkAccessManager m_http;
    std::unique_ptr<Services> m_services;
};

void tst_CommandLine::initTestCase()
{
    // Processes the program leaves behind become ours, where a test sees them.
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    Services::prepareHttpClient(m_http);
    // Services in this process give the expected results that the command must reproduce.
    m_services = std::make_unique<Services>(m_http);
}

template <typename Answer>
Answer tst_CommandLine::ask(std::function<void(QObject*, std::function<void(const Answer&)>)> question)
{
    QObject receiver;
    std::optional<Answer> got;
    question(&receiver, [&](const Answer& answer) { got = answer; });
    if (!QTest::qWaitFor([&] { return got.has_value(); }, 120000))
        return {};
    return *got;
}

void tst_CommandLine::translateAsTheServiceInProcess_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("text");
    QTest::newRow("es-en paragraph") << "es"
                                     << "en"
                                     << "El perro de mi vecino ladra toda la noche y nadie consigue dormir. "
                                        "Mañana hablaré con él, aunque no sé si me hará caso.";
    QTest::newRow("es-ca lines") << "es"
                                 << "ca"
                                 << "La casa es grande.\n\nTiene un jardín\tcon árboles.\n";
    QTest::newRow("es-en CR LF kept") << "es"
                                      << "en"
                                      << "Buenos días.\r\nHasta luego.\r\n";
    QTest::newRow("pt-en through Spanish") << "pt"
                                           << "en"
                                           << "O cão come uma maçã.";
}

void tst_CommandLine::translateAsTheServiceInProcess()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, text);
    // The same translation done in this process with default settings must run on this machine, so
    // the command is compared with a local result.
    const std::unique_ptr<ChosenTranslationJob> job = m_services->translate(Settings {}, from, to, text);
    vexa::runJob(*job);
    QVERIFY(job->onThisMachine());
    // When the input has no CR LF, the in-process result is compared with its CR LF turned into
    // LF; when it has them, the result must match unchanged.
    const QString expected = text.contains(QLatin1String("\r\n")) ? job->result() : lfOnly(job->result());
    QVERIFY(!expected.trimmed().isEmpty());

    const Outcome outcome
        = run({ QStringLiteral("translate"), QStringLiteral("-f"), from, QStringLiteral("-t"), to }, text.toUtf8());
    // Nothing on standard error, and status 0.
    QCOMPARE(outcome.err, QByteArray());
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.out, expected.toUtf8());
}

void tst_CommandLine::translateAsTheWindow()
{
    const QString text = QStringLiteral("El perro come una manzana.\nLa casa es grande y bonita.\n\n¿Qué tal estás?");
    MessageRecorder messages;
    TfSYS_HID window;
    window.show();
    TranslationPage* page = window.tsGTranslator;
    // The window is driven as a user would drive it: languages picked by their codes in the two
    // combo boxes, the text set, then the translate button's handler called.
    page->icbIdiomaO->setCurrentIndex(page->icbIdiomaO->findData(QStringLiteral("es")));
    page->icbIdiomaD->setCurrentIndex(page->icbIdiomaD->findData(QStringLiteral("en")));
    page->mmoOrigen->setPlainText(text);
    window.btnTranslateOClick(nullptr);
    // No message appeared during the window's translation.
    QCOMPARE(messages.texts(), QStringList());
    const QString windowAnswer = page->mmoDestino->toPlainText();
    QVERIFY(windowAnswer.contains(QLatin1String("dog")));

    const Outcome outcome = run({ QStringLiteral("translate"), QStringLiteral("-f"), QStringLiteral("es"),
                                    QStringLiteral("-t"), QStringLiteral("en") },
        text.toUtf8());
    QCOMPARE(outcome.status, 0);
    // The command gives exactly what the window showed, byte for byte.
    QCOMPARE(outcome.out, windowAnswer.toUtf8());
}

void tst_CommandLine::translateFallsBackOnTheWeb()
{
    // German to English has no route here: the automatic choice asks the web
    // translator, with the text's line breaks as the window sends them.
    LoopbackHttpServer web;
    LoopbackHttpServer::Reply reply;
    reply.headers = { { "Content-Type", "text/html; charset=UTF-8" } };
    // The page has the result in a result_box div with a <br>, which the program turns into a line
    // break.
    reply.body = "<html><body><div id=result_box dir=\"ltr\">Hello <br> world</div></body></html>";
    web.setDefaultReply(reply);
    const Outcome outcome = run(
        { QStringLiteral("translate"), QStringLiteral("-f"), QStringLiteral("de"), QStringLiteral("-t"),
            QStringLiteral("en"), QStringLiteral("--web-url"), web.url(QStringLiteral("/translate_t")).toString() },
        "Hallo\nWelt");
    QCOMPARE(outcome.err, QByteArray());
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.out, QByteArray("Hello\nworld"));
    const QList<LoopbackHttpServer::Request> posts = web.requestsTo("/translate_t", "POST");
    QCOMPARE(posts.size(), 1);
    // The request sends the input's LF as CR LF and the source language as sl.
    QCOMPARE(
        LoopbackHttpServer::formValue(posts.first().body, QStringLiteral("text")), QStringLiteral("Hallo\r\nWelt"));
    QCOMPARE(LoopbackHttpServer::formValue(posts.first().body, QStringLiteral("sl")), QStringLiteral("de"));
}

void tst_CommandLine::failuresSayWhy_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // A port where nothing listens, so any request to it fails.
    const QString unused = QStringLiteral("http://127.0.0.1:%1/").arg(LoopbackHttpServer::unusedPort());
    // Status 4 when no translator or thesaurus serves the request, 2 for usage errors, 1 for an
    // unknown word, and 3 for input or a file that cannot be read.
    QTest::newRow("no route here") << QStringList { "translate", "-f", "de", "-t", "en", "--engine", "local" }
                                   << QByteArray("Hallo") << 4 << "No hay traductor sin conexión de Alemán a Inglés";
    QTest::newRow("no route, and no web")
        << QStringList { "translate", "-f", "de", "-t", "en", "--web-url", unused } << QByteArray("Hallo") << 4
        << "En este equipo no hay traductor de Alemán a Inglés, y el servicio web falló";
    QTest::newRow("server without address")
        << QStringList { "translate", "--engine", "server" } << QByteArray("Hola") << 2 << "--apertium-server";
    QTest::newRow("unknown language") << QStringList { "translate", "-t", "xx" } << QByteArray("Hola") << 2
                                      << "«xx» no es un código de idioma";
    QTest::newRow("unknown word, synonyms") << QStringList { "synonyms", "zzxqwv" } << QByteArray() << 1
                                            << "el diccionario de sinónimos de español no tiene «zzxqwv»";
    QTest::newRow("unknown word, define") << QStringList { "define", "zzxqwv" } << QByteArray() << 1
                                          << "Los diccionarios de este equipo no tienen «zzxqwv».";
    QTest::newRow("no thesaurus") << QStringList { "synonyms", "-l", "nl", "huis" } << QByteArray() << 4
                                  << "Sin diccionario de sinónimos de holandés en este equipo";
    QTest::newRow("missing file") << QStringList { "spell", "/nonexistent/carta.txt" } << QByteArray() << 3
                                  << "no existe el archivo «/nonexistent/carta.txt»";
    QTest::newRow("invalid UTF-8") << QStringList { "translate" } << QByteArray("Hola\nque \xe1 tal") << 3
                                   << "La entrada no es texto UTF-8: línea 2, columna 5 (byte 10)";
    // In "año", ñ takes two bytes, so the truncated sequence is at byte 6 but column 5.
    QTest::newRow("cut short at the end")
        << QStringList { "spell" } << QByteArray("año \xc3") << 3 << "línea 1, columna 5 (byte 6)";
    // The explicit length 10 keeps the NUL and "mundo" in the array.
    QTest::newRow("NUL") << QStringList { "grammar" } << QByteArray("Hola\0mundo", 10) << 3
                         << "La entrada contiene un carácter nulo: línea 1, columna 5";
    QTest::newRow("unknown command") << QStringList { "traducir" } << QByteArray() << 2
                                     << "«traducir» no es una orden ni un archivo";
    QTest::newRow("unknown option") << QStringList { "spell", "--rapido" } << QByteArray() << 2 << "«rapido»";
    QTest::newRow("no word") << QStringList { "define" } << QByteArray() << 2 << "falta la palabra";
}

void tst_CommandLine::failuresSayWhy()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, message);
    const Outcome outcome = run(arguments, input);
    QCOMPARE(outcome.exit, QProcess::NormalExit);
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.out, QByteArray());
    const QString err = QString::fromUtf8(outcome.err);
    // Every error starts with the program name and a colon, on standard error only.
    QVERIFY2(err.startsWith(QLatin1String("tavolin-vexa: ")), qPrintable(err));
    QVERIFY2(err.contains(message), qPrintable(err));
}

void tst_CommandLine::emptyInputGivesNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    // Nothing is sent anywhere: the servers named do not exist.
    const QString unused = QStringLiteral("http://127.0.0.1:%1/v2").arg(LoopbackHttpServer::unusedPort());
    QTest::newRow("translate") << QStringList { "translate", "--engine", "web", "--web-url", unused } << QByteArray();
    // Input that is only a UTF-8 byte-order mark counts as empty.
    QTest::newRow("translate, a mark") << QStringList { "translate" } << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("spell") << QStringList { "spell" } << QByteArray();
    QTest::newRow("grammar") << QStringList { "grammar", "--server", unused } << QByteArray();
    // Only blanks count as empty for grammar too, so nothing reaches the unused server.
    QTest::newRow("grammar, blanks") << QStringList { "grammar", "--server", unused } << QByteArray(" \n\t\n");
}

void tst_CommandLine::emptyInputGivesNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    const Outcome outcome = run(arguments, input);
    QCOMPARE(outcome.err, QByteArray());
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.out, QByteArray());
}

void tst_CommandLine::spellListsTheMisspeltWords()
{
    // Columns count characters: É, á and í are two bytes each.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("carta.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Él está aquí, cancion de cuna.\r\nEl arbol y la casa.\n");
    file.close();
    const Outcome outcome = run({ QStringLiteral("spell"), path });
    QCOMPARE(outcome.err, QByteArray());
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.out, QByteArray("1\t15\tcancion\n2\t4\tarbol\n"));

    const Outcome english
        = run({ QStringLiteral("spell"), QStringLiteral("-l"), QStringLiteral("en") }, "The house is beautifull.");
    QCOMPARE(english.status, 0);
    // beautifull starts at column 14: "The " and "house " and "is " take 13 characters.
    QCOMPARE(english.out, QByteArray("1\t14\tbeautifull\n"));
}

void tst_CommandLine::grammarListsTheFindings()
{
    LanguageToolStandIn languageTool;
    LanguageToolStandIn::Finding finding;
    finding.phrase = QStringLiteral("a el");
    finding.message = QStringLiteral("Se escribe «al»:\tcontracción.");
    finding.replacements = { QStringLiteral("al"), QStringLiteral("a él") };
    languageTool.setFindings({ finding });
    const QString text = QStringLiteral("Ñandú y más.\nVoy a el cine y a el teatro.\n");
    const Outcome outcome = run(
        { QStringLiteral("grammar"), QStringLiteral("--server"), languageTool.baseUrl().toString() }, text.toUtf8());
    QCOMPARE(outcome.err, QByteArray());
    QCOMPARE(outcome.status, 0);
    // Fields are separated by tabs, so the tab in the message comes out as a space, and the
    // replacements are joined with a bar.
    QCOMPARE(QString::fromUtf8(outcome.out),
        QStringLiteral("2\t5\ta el\tSe escribe «al»: contracción.\tal|a él\n"
                       "2\t17\ta el\tSe escribe «al»: contracción.\tal|a él\n"));
    // The server received the input once and whole.
    QCOMPARE(languageTool.checkedTexts(), QStringList { text });

    // A server that stops early says so, and what it found still counts.
    languageTool.setIncompleteResults(true);
    const Outcome incomplete = run(
        { QStringLiteral("grammar"), QStringLiteral("--server"), languageTool.baseUrl().toString() }, text.toUtf8());
    QCOMPARE(incomplete.status, 0);
    QCOMPARE(incomplete.out, outcome.out);
    // The warning goes to standard error, while the findings and the status stay as before.
    QVERIFY(incomplete.err.contains("no terminó de revisar el texto"));
}

void tst_CommandLine::synonymsAndDefineAnswerAsTheDictionaries()
{
    // The in-process answer for a conjugated form sets what the command must list.
    const auto synonyms = ask<LocalDictionary::Synonyms>([this](QObject* receiver, auto answer) {
        m_services->synonyms(QStringLiteral("es"), QStringLiteral("corrieron"), receiver, answer);
    });
    QVERIFY(!synonyms.groups.isEmpty());
    const Outcome listed
        = run({ QStringLiteral("synonyms"), QStringLiteral("-l"), QStringLiteral("es"), QStringLiteral("corrieron") });
    QCOMPARE(listed.err, QByteArray());
    QCOMPARE(listed.status, 0);
    const QStringList lines = QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts);
    // A heading for each base form, then a line for each sense with its words.
    qsizetype expectedLines = 0;
    QStringList words;
    for (const SynonymGroup& g : synonyms.groups) {
        // Each group must be a base form, shown under a "(forma base):" heading.
        QVERIFY(g.baseForm);
        expectedLines += 1 + g.senses.size();
        QVERIFY(lines.contains(g.word + QStringLiteral(" (forma base):")));
        for (const SynonymSense& sense : g.senses) {
            for (const Synonym& s : sense.synonyms)
                words << s.word;
        }
    }
    // There is no line beyond the headings and senses, and each synonym appears somewhere in the
    // output.
    QCOMPARE(lines.size(), expectedLines);
    for (const QString& word : std::as_const(words))
        QVERIFY2(listed.out.contains(word.toUtf8()), qPrintable(word));

    const auto answer = ask<DictionaryAnswer>(
        [this](QObject* receiver, auto got) { m_services->lookUp(QStringLiteral("casa"), receiver, got); });
    // No dictionary is still pending, so the answer is complete, and define's output must equal
    // answerText of it.
    QVERIFY(answer.pending.isEmpty());
    QVERIFY(!answer.fromSpanish.isEmpty());
    const Outcome defined = run({ QStringLiteral("define"), QStringLiteral("casa") });
    QCOMPARE(defined.status, 0);
    QCOMPARE(QString::fromUtf8(defined.out), vexa::answerText(answer));
}

void tst_CommandLine::stopLeavesNoProcess_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("wholeGroup");
    // A terminal's Ctrl+C reaches the program and the programs it started.
    QTest::newRow("Ctrl+C") << SIGINT << true;
    // SIGTERM reaches only the program, which must then stop its children itself.
    QTest::newRow("SIGTERM") << SIGTERM << false;
}

void tst_CommandLine::stopLeavesNoProcess()
{
    QFETCH(int, signal);
    QFETCH(bool, wholeGroup);
    // The warm Apertium of the translations in this process goes first.
    m_services.reset();
    // Waits until no child remains, so later counts see only the program's processes.
    QTRY_COMPARE(childProcesses(), QStringList());
    // Long enough that Apertium is still at it when the signal comes.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("largo.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 20000; ++i)
        file.write("El perro de mi vecino ladra toda la noche y nadie consigue dormir en el barrio.\n");
    file.close();

    QProcess program;
    // Run in the child after fork, setpgid makes the program lead its own process group, so a kill
    // with -pid reaches it and its children but not this test.
    program.setChildProcessModifier([] { ::setpgid(0, 0); });
    start(program,
        { QStringLiteral("translate"), QStringLiteral("-f"), QStringLiteral("es"), QStringLiteral("-t"),
            QStringLiteral("en"), path });
    QVERIFY(program.waitForStarted());
    const qint64 pid = program.processId();
    // At least three descendants show that the translation is running before the signal goes out.
    QVERIFY(QTest::qWaitFor([&] { return childProcessesOf(pid).size() >= 3; }, 60000));
    // Nothing of the window's world is loaded for a command.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(!mapped.contains("tavolin-vexa-web"));
    QVERIFY(!mapped.contains("WebEngine"));
    QVERIFY(!mapped.contains("/platforms/"));

    // A negative pid sends the signal to the whole group.
    QCOMPARE(::kill(wholeGroup ? -pid : pid, signal), 0);
    const Outcome outcome = waitFor(program);
    QCOMPARE(outcome.exit, QProcess::NormalExit);
    // A normal exit with status 128 plus the signal: 130 for SIGINT, 143 for SIGTERM.
    QCOMPARE(outcome.status, 128 + signal);
    QVERIFY2(outcome.err.contains("detenido"), outcome.err.constData());
    // No process is left, including orphans that the subreaper made children of this test.
    QCOMPARE(childProcesses(), QStringList());
    // Services are rebuilt for the tests that follow.
    m_services = std::make_unique<Services>(m_http);
}

void tst_CommandLine::progressOnlyOnATerminal()
{
    // A web translation that takes two seconds whatever the machine: its
    // answer comes a few bytes at a time.
    LoopbackHttpServer web;
    LoopbackHttpServer::Reply reply;
    reply.headers = { { "Content-Type", "text/html; charset=UTF-8" } };
    reply.body = "<html><body><div id=result_box dir=\"ltr\">Hello</div></body></html>";
    reply.mode = LoopbackHttpServer::Reply::Mode::Trickle;
    // Four bytes every 120 ms.
    reply.dripBytes = 4;
    reply.dripInterval = std::chrono::milliseconds(120);
    web.setDefaultReply(reply);
    const QStringList arguments { QStringLiteral("translate"), QStringLiteral("--engine"), QStringLiteral("web"),
        QStringLiteral("--web-url"), web.url(QStringLiteral("/t")).toString() };

    // With standard error a pipe, nothing is written there.
    const Outcome piped = run(arguments, "Hola");
    QCOMPARE(piped.status, 0);
    QCOMPARE(piped.out, QByteArray("Hello"));
    QCOMPARE(piped.err, QByteArray());

    int terminal = -1;
    int side = -1;
    // openpty gives a master and a slave. The slave becomes the program's standard error in the
    // child, and the master, made non-blocking, is read here.
    QCOMPARE(::openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
    ::fcntl(terminal, F_SETFL, O_NONBLOCK);
    QProcess program;
    program.setChildProcessModifier([side] { ::dup2(side, STDERR_FILENO); });
    start(program, arguments);
    program.write("Hola");
    program.closeWriteChannel();
    QVERIFY(program.waitForStarted());
    ::close(side);
    QByteArray shown;
    const auto drain = [&] {
        char buffer[4096];
        ssize_t got;
        // Reads until read returns 0 or -1; in non-blocking mode that happens as soon as nothing
        // is waiting.
        while ((got = ::read(terminal, buffer, sizeof buffer)) > 0)
            shown.append(buffer, got);
    };
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Draining inside the wait collects the progress line while it is being written.
            drain();
            return program.state() == QProcess::NotRunning;
        },
        60000));
    drain();
    ::close(terminal);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardOutput(), QByteArray("Hello"));
    // The progress line names the host it is waiting for.
    QVERIFY2(shown.contains("Esperando a 127.0.0.1"), shown.constData());
    // The line is gone once the answer is there.
    QVERIFY2(shown.endsWith("\r\033[K"), shown.constData());
}

void tst_CommandLine::windowOrCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("command");
    // A file that exists, so naming it means opening it in the window.
    const QString existing = QStringLiteral(VEXA_SOURCE_DIR "/README.md");
    QTest::newRow("nothing") << QStringList {} << false;
    QTest::newRow("a file") << QStringList { existing } << false;
    // Qt's own options, with one or two dashes, and the browser engine's arguments still mean the
    // window.
    QTest::newRow("Qt's options") << QStringList { "-platform", "offscreen", "-style=fusion" } << false;
    QTest::newRow("Qt's options, two dashes") << QStringList { "--reverse", existing } << false;
    QTest::newRow("browser engine's") << QStringList { "--webEngineArgs", "--no-sandbox" } << false;
    QTest::newRow("a command") << QStringList { "spell", existing } << true;
    QTest::newRow("help") << QStringList { "-h" } << true;
    QTest::newRow("version") << QStringList { "--version" } << true;
    // A word that is no existing file is taken as a command, which then fails as unknown.
    QTest::newRow("a word that is no file") << QStringList { "traducir" } << true;
    QTest::newRow("an option of ours") << QStringList { "--engine", "local" } << true;
}

void tst_CommandLine::windowOrCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, command);
    // requested takes the whole argument list, the program name first.
    QCOMPARE(CommandLine::requested(QStringList { QStringLiteral("tavolin-vexa") } + arguments), command);
}

void tst_CommandLine::helpAndVersion()
{
    const Outcome help = run({ QStringLiteral("--help") });
    QCOMPARE(help.status, 0);
    // The general help names every command.
    for (const char* command : { "translate", "synonyms", "define", "spell", "grammar" })
        QVERIFY(help.out.contains(command));
    const Outcome translateHelp = run({ QStringLiteral("translate"), QStringLiteral("--help") });
    QCOMPARE(translateHelp.status, 0);
    // A command's help begins with its usage line and lists its options.
    QVERIFY(translateHelp.out.startsWith("Uso: tavolin-vexa [opciones] translate [ARCHIVO]"));
    QVERIFY(translateHelp.out.contains("--engine"));
    const Outcome version = run({ QStringLiteral("--version") });
    QCOMPARE(version.status, 0);
    // The version line is the program name, VEXA_VERSION and a line break.
    QCOMPARE(version.out, QByteArray("tavolin-vexa " VEXA_VERSION "\n"));
}

QTEST_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
