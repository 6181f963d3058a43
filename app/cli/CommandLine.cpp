/*
 * Runs one command from the program's arguments without a window. exec() calls run(), which
 * answers help and version itself; otherwise it picks the command's method from a table in the
 * same order as commands(). It calls that method once without arguments so it registers its
 * options, parses, then calls it again to do the work. Text comes in through readInput(), answers
 * leave through writeOut() and messages through writeError(). Asynchronous work ends in finish(),
 * which records the first status and quits the loop wait() runs, and SIGINT or SIGTERM reach
 * stopped() through StopSignals; errors travel as thrown CommandError values that exec() turns
 * into a message and an exit status.
 */
#include "CommandLine.h"

#include "ChosenTranslationJob.h"
#include "DictionaryAnswer.h"
#include "EngineChoice.h"
#include "Exception.h"
#include "GrammarCheck.h"
#include "Languages.h"
#include "MisspellingsJob.h"
#include "Services.h"
#include "Settings.h"
#include "StopSignals.h"
#include "TerminalProgress.h"
#include "TextPlace.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPointer>
#include <csignal>
#include <cstdio>

namespace {

// Printed in place of the program's path in help, version and every error line.
const QString kProgram = QStringLiteral("tavolin-vexa");

// Ends a command early with its status and what standard error says.
struct CommandError {
    // One of CommandLine::Status, which exec() returns as the exit status.
    int status;
    QString message;
};

// The bytes are written as they are, with no newline added; standard output is flushed once, at
// the end of exec().
void writeOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void writeError(const QString& message)
{
    // Each message becomes one line prefixed with the program name, e.g. "tavolin-vexa: falta la
    // palabra".
    const QByteArray bytes = (kProgram + QStringLiteral(": ") + message + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

const QStringList& commands()
{
    // The order matters: run() indexes its table of command methods by a name's position in this
    // list.
    static const QStringList names { QStringLiteral("translate"), QStringLiteral("synonyms"), QStringLiteral("define"),
        QStringLiteral("spell"), QStringLiteral("grammar") };
    return names;
}

// Qt's own options, which the window takes: with a value, and without.
bool isQtOption(const QString& argument)
{
    static const QStringList withValue { QStringLiteral("platform"), QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"), QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"),
        QStringLiteral("qwindowicon"), QStringLiteral("qwindowtitle"), QStringLiteral("session"),
        QStringLiteral("display"), QStringLiteral("geometry"), QStringLiteral("style"), QStringLiteral("stylesheet"),
        QStringLiteral("title"), QStringLiteral("name"), QStringLiteral("fn"), QStringLiteral("font"),
        QStringLiteral("bg"), QStringLiteral("background"), QStringLiteral("fg"), QStringLiteral("foreground"),
        QStringLiteral("btn"), QStringLiteral("button"), QStringLiteral("im"), QStringLiteral("inputstyle"),
        QStringLiteral("qmljsdebugger"), QStringLiteral("webEngineArgs") };
    static const QStringList flags { QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
        QStringLiteral("dograb"), QStringLiteral("sync"), QStringLiteral("testability"), QStringLiteral("visual"),
        QStringLiteral("ncols"), QStringLiteral("cmap") };
    // One or two leading dashes and any "=value" are dropped, so "--style=fusion" and "-style"
    // both give "style", which is then compared case-sensitively.
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    name = name.section(u'=', 0, 0);
    return withValue.contains(name) || flags.contains(name);
}

QString languageCodes()
{
    QStringList codes;
    for (const Language& language : vexa::languages())
        codes << language.code;
    // Every known code, comma-separated, for help texts and error messages.
    return codes.join(QStringLiteral(", "));
}

// A code of the language lists; with `anyCode`, whatever the web decides.
QString languageOption(const QCommandLineParser& parser, const QCommandLineOption& option, bool anyCode = false)
{
    // Surrounding spaces are ignored. An empty value is refused even with anyCode; without it the
    // code must also be one that vexa::languageOfCode() knows.
    const QString code = parser.value(option).trimmed();
    if (code.isEmpty() || (!anyCode && !vexa::languageOfCode(code)))
        throw CommandError { CommandLine::Usage,
            QStringLiteral("«%1» no es un código de idioma de las listas (%2)").arg(code, languageCodes()) };
    return code;
}

// The input of a command that reads a text: the file named, or standard input.
struct Input {
    QString text;
    bool crLf = false; // its lines end in CR LF, and so do the answer's
};

Input readInput(const QStringList& positional)
{
    // Only one file is read, so a second positional argument is a usage error that names it.
    if (positional.size() > 1)
        throw CommandError { CommandLine::Usage,
            QStringLiteral("sobra «%1»: se lee un solo archivo").arg(positional.at(1)) };
    // No argument means standard input, the same as "-".
    const QString path = positional.value(0, QStringLiteral("-"));
    QFile file;
    // The name used in messages: "La entrada" for standard input, the quoted path for a file.
    QString name = QStringLiteral("La entrada");
    if (path == QLatin1String("-")) {
        if (!file.open(stdin, QIODevice::ReadOnly))
            throw CommandError { CommandLine::BadInput, QStringLiteral("no se puede leer la entrada estándar") };
    } else {
        name = QStringLiteral("«%1»").arg(path);
        const QFileInfo info(path);
        // Existence is checked first, so a missing file gets its own message instead of the
        // unreadable-file one.
        if (!info.exists())
            throw CommandError { CommandLine::BadInput, QStringLiteral("no existe el archivo «%1»").arg(path) };
        file.setFileName(path);
        // A directory is refused here, before any read is tried.
        if (info.isDir() || !file.open(QIODevice::ReadOnly))
            throw CommandError { CommandLine::BadInput, vexa::unreadableFileMessage(QStringLiteral("«%1»").arg(path)) };
    }
    QByteArray bytes = file.readAll();
    // A read that fails partway still ends the command with BadInput, with Qt's error text
    // appended.
    if (file.error() != QFileDevice::NoError)
        throw CommandError { CommandLine::BadInput,
            QStringLiteral("%1: %2").arg(vexa::unreadableFileMessage(name), file.errorString()) };
    // A byte-order mark says the text is UTF-8; it is not part of the text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // A negative result means every byte is valid. Otherwise the index is reported from 1, so a
    // bad byte at index 2 is shown as byte 3.
    if (const qsizetype bad = vexa::firstInvalidUtf8(bytes); bad >= 0) {
        const TextPlace place = vexa::placeOfByte(bytes, bad);
        const QString where
            = QStringLiteral("línea %1, columna %2 (byte %3)").arg(place.line).arg(place.column).arg(bad + 1);
        // When the byte found is NUL the message speaks of a null character; any other byte is
        // reported as text that is not UTF-8.
        throw CommandError { CommandLine::BadInput,
            bytes.at(bad) == '\0' ? QStringLiteral("%1 contiene un carácter nulo: %2").arg(name, where)
                                  : QStringLiteral("%1 no es texto UTF-8: %2").arg(name, where) };
    }
    Input input;
    input.text = QString::fromUtf8(bytes);
    // A single CR LF anywhere marks the whole input as CR LF, and translate() uses that to choose
    // the answer's line ends.
    input.crLf = input.text.contains(QLatin1String("\r\n"));
    return input;
}

// One field of a line of findings: no tab or line break inside.
QString field(QString text)
{
    // Tabs separate fields and line breaks separate findings, so each becomes a space and every
    // finding stays one line of exactly five fields.
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

QString generalHelp()
{
    return QStringLiteral("Uso: tavolin-vexa [ARCHIVO...]\n"
                          "     tavolin-vexa ORDEN [opciones] [argumentos]\n"
                          "\n"
                          "Sin orden, abre la ventana de Tavolin Vexa: herramientas para idiomas.\n"
                          "Las órdenes escriben su respuesta en la salida estándar, en UTF-8, y no\n"
                          "necesitan pantalla.\n"
                          "\n"
                          "Órdenes:\n"
                          "  translate  Traduce un texto de un idioma a otro.\n"
                          "  synonyms   Da los sinónimos de una palabra.\n"
                          "  define     Da lo que saben de una palabra los diccionarios de este equipo.\n"
                          "  spell      Da las palabras mal escritas de un texto, una por línea.\n"
                          "  grammar    Revisa la gramática de un texto con un servidor LanguageTool.\n"
                          "\n"
                          "Opciones:\n"
                          "  -h, --help     Muestra esta ayuda.\n"
                          "  -v, --version  Muestra la versión.\n"
                          "\n"
                          "«tavolin-vexa ORDEN --help» explica cada orden.\n");
}

} // namespace

bool CommandLine::requested(const QStringList& arguments)
{
    // With only the program's name the window opens.
    if (arguments.size() < 2)
        return false;
    const QString& first = arguments.at(1);
    // A command name wins even when a file of that name exists.
    if (commands().contains(first))
        return true;
    // Any other dash argument means a command, which run() then reports as an unknown option,
    // unless it is one of Qt's own: "-platform" keeps the window.
    if (first.startsWith(u'-'))
        return !isQtOption(first);
    // A plain word opens the window only when it names an existing file; otherwise run() reports
    // it as neither a command nor a file.
    return !QFileInfo::exists(first);
}

CommandLine::CommandLine(QObject* parent)
    : QObject(parent)
{
}

CommandLine::~CommandLine()
{
    // Nothing of Apertium outlives the command.
    m_services.reset();
    // The services end first, so the signal handlers are still in place while they shut down.
    m_stops.reset();
}

Services& CommandLine::services()
{
    // Made on first use only, so help and usage errors never install signal handlers or create an
    // HTTP client.
    if (!m_services) {
        // Before anything starts: a signal that comes later ends it cleanly.
        m_stops = std::make_unique<StopSignals>();
        connect(m_stops.get(), &StopSignals::stopped, this, &CommandLine::stopped);
        m_http = std::make_unique<QNetworkAccessManager>();
        Services::prepareHttpClient(*m_http);
        // m_http is declared before m_services, so when the members are destroyed the services go
        // before the client they were given.
        m_services = std::make_unique<Services>(*m_http);
    }
    return *m_services;
}

int CommandLine::exec()
{
    int status = Success;
    try {
        status = run(QCoreApplication::arguments());
    } catch (const CommandError& e) {
        writeError(e.message);
        // Only usage errors get a second line pointing to help: the general help before a command
        // was recognised, that command's help after.
        if (e.status == Usage)
            writeError(m_command.isEmpty()
                    ? QStringLiteral("«tavolin-vexa --help» explica las órdenes.")
                    : QStringLiteral("«tavolin-vexa %1 --help» explica la orden.").arg(m_command));
        status = e.status;
    } catch (const std::exception& e) {
        writeError(QString::fromUtf8(e.what()));
        status = Failed;
    }
    // Output is flushed before the services and the signal handlers are torn down.
    std::fflush(stdout);
    m_services.reset();
    m_stops.reset();
    return status;
}

int CommandLine::run(const QStringList& arguments)
{
    const QString first = arguments.value(1);
    // Help and version are answered only as the first argument; after a command name, -h belongs
    // to that command's parser.
    if (first == QLatin1String("-h") || first == QLatin1String("--help") || first == QLatin1String("-?")
        || first == QLatin1String("--help-all")) {
        writeOut(generalHelp());
        return Success;
    }
    if (first == QLatin1String("-v") || first == QLatin1String("--version")) {
        writeOut(kProgram + u' ' + QCoreApplication::applicationVersion() + u'\n');
        return Success;
    }
    // Not a command: either an unknown option or a word that requested() let through because no
    // such file exists.
    if (!commands().contains(first))
        throw CommandError { Usage,
            first.startsWith(u'-') ? QStringLiteral("opción desconocida «%1»").arg(first)
                                   : QStringLiteral("«%1» no es una orden ni un archivo").arg(first) };
    // Remembered so that a usage error can point to this command's help.
    m_command = first;

    QCommandLineParser parser;
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Muestra esta ayuda."));
    parser.addOption(help);
    using Command = int (CommandLine::*)(QCommandLineParser&, const QStringList*);
    // Same order as commands(), so each name's index there selects its method here.
    const Command run[] = { &CommandLine::translate, &CommandLine::synonyms, &CommandLine::define, &CommandLine::spell,
        &CommandLine::grammar };
    // Without arguments a command only adds its options.
    (this->*run[commands().indexOf(first)])(parser, nullptr);
    // Unknown options and missing option values end as usage errors carrying the parser's own
    // text.
    if (!parser.parse(arguments))
        throw CommandError { Usage, parser.errorText() };
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // The name the program was started by, path and all, as people type it.
        text.replace(arguments.constFirst(), kProgram);
        writeOut(text);
        return Success;
    }
    // The command's name is the first positional argument, so mid(1) drops it: "spell -l es a.txt"
    // gives ["a.txt"].
    const QStringList given = parser.positionalArguments().mid(1);
    return (this->*run[commands().indexOf(first)])(parser, &given);
}

int CommandLine::translate(QCommandLineParser& parser, const QStringList* given)
{
    // Read only for the default web address shown in help and used when --web-url is absent.
    const Settings defaults;
    // Static, so the options, whose help texts are built from the language list, are made once and
    // the same objects serve both calls. The defaults are the first and second entries of that
    // list.
    static const QCommandLineOption from({ QStringLiteral("f"), QStringLiteral("from") },
        QStringLiteral("Idioma del texto (%1).").arg(languageCodes()), QStringLiteral("código"),
        vexa::languages().at(0).code);
    static const QCommandLineOption to({ QStringLiteral("t"), QStringLiteral("to") },
        QStringLiteral("Idioma de la traducción."), QStringLiteral("código"), vexa::languages().at(1).code);
    static const QCommandLineOption engine(QStringLiteral("engine"),
        QStringLiteral("local: sólo este equipo (Apertium); server: el servidor Apertium de --apertium-server; "
                       "web: el servicio web. Sin ella, este equipo si tiene traductor entre los dos idiomas y, "
                       "si no, el servicio web, como «Automático» en la ventana."),
        QStringLiteral("motor"));
    static const QCommandLineOption web(QStringLiteral("web-url"),
        QStringLiteral("Dirección del servicio web de traducción (%1).").arg(defaults.translatorAddress),
        QStringLiteral("URL"), defaults.translatorAddress);
    static const QCommandLineOption server(QStringLiteral("apertium-server"),
        QStringLiteral("Dirección del servidor Apertium (APy)."), QStringLiteral("URL"));
    if (!given) {
        parser.setApplicationDescription(QStringLiteral(
            "Traduce ARCHIVO, o la entrada estándar, con los mismos motores que la ventana. Los saltos de línea "
            "de la traducción son los del texto."));
        parser.addPositionalArgument(
            QStringLiteral("translate"), QStringLiteral("Traduce un texto."), QStringLiteral("translate"));
        parser.addOptions({ from, to, engine, web, server });
        parser.addPositionalArgument(QStringLiteral("archivo"),
            QStringLiteral("El texto; sin él, o con «-», la entrada estándar."), QStringLiteral("[ARCHIVO]"));
        return Success;
    }
    const QStringList& arguments = *given;

    Settings settings;
    const QString engineName = parser.value(engine);
    // Without --engine the choice is Automatic, as in the window; any name other than the three is
    // a usage error.
    if (engineName.isEmpty())
        settings.engine = EngineSetting::Automatic;
    else if (engineName == QLatin1String("local"))
        settings.engine = EngineSetting::LocalOnly;
    else if (engineName == QLatin1String("server"))
        settings.engine = EngineSetting::ApertiumServer;
    else if (engineName == QLatin1String("web"))
        settings.engine = EngineSetting::WebOnly;
    else
        throw CommandError { Usage, QStringLiteral("--engine: «%1» no es local, server ni web").arg(engineName) };
    settings.translatorAddress = parser.value(web);
    settings.apertiumServer = parser.value(server).trimmed();
    // The server engine has no default address, so it needs one given.
    if (settings.engine == EngineSetting::ApertiumServer && settings.apertiumServer.isEmpty())
        throw CommandError { Usage,
            QStringLiteral("--engine server necesita la dirección del servidor (--apertium-server URL)") };
    // Only the web engine skips the check against the language lists.
    const bool anyCode = settings.engine == EngineSetting::WebOnly;
    const QString source = languageOption(parser, from, anyCode);
    const QString target = languageOption(parser, to, anyCode);

    const Input input = readInput(arguments);
    // Empty input succeeds with no output and starts no service.
    if (input.text.isEmpty())
        return Success;
    std::unique_ptr<ChosenTranslationJob> job;
    try {
        // A failure to set the job up, thrown as Exception, becomes a Failed exit with its
        // message.
        job = services().translate(settings, source, target, input.text);
    } catch (const Exception& e) {
        throw CommandError { Failed, e.message() };
    }
    // A failed or stopped job returns its status without writing any of the translation.
    const int status = runJob(*job);
    if (status != Success)
        return status;
    QString result = job->result();
    // The engines get and give CR LF, as the window's boxes do.
    if (!input.crLf)
        result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    writeOut(result);
    return Success;
}

int CommandLine::synonyms(QCommandLineParser& parser, const QStringList* given)
{
    static const QCommandLineOption language({ QStringLiteral("l"), QStringLiteral("language") },
        QStringLiteral("Idioma de la palabra (%1).").arg(languageCodes()), QStringLiteral("código"),
        vexa::languages().at(0).code);
    if (!given) {
        parser.setApplicationDescription(QStringLiteral(
            "Da los sinónimos de PALABRA según el diccionario de sinónimos de este equipo, una acepción por "
            "línea; los de sus formas base cuando es una forma flexionada o no tiene."));
        parser.addPositionalArgument(
            QStringLiteral("synonyms"), QStringLiteral("Da los sinónimos de una palabra."), QStringLiteral("synonyms"));
        parser.addOption(language);
        parser.addPositionalArgument(
            QStringLiteral("palabra"), QStringLiteral("La palabra o expresión."), QStringLiteral("PALABRA"));
        return Success;
    }
    const QStringList& arguments = *given;
    const QString code = languageOption(parser, language);
    // Every positional argument forms the word, with runs of whitespace collapsed, so the
    // arguments "buen" and "día" give "buen día".
    const QString word = arguments.join(u' ').simplified();
    if (word.isEmpty())
        throw CommandError { Usage, QStringLiteral("falta la palabra") };

    // The callback may run before wait() is reached; finish() then stores the status, and wait()
    // returns it without entering a loop.
    services().synonyms(code, word, this, [this, word, code](const LocalDictionary::Synonyms& found) {
        if (found.groups.isEmpty()) {
            // A non-empty missing text means the dictionary itself is absent, which is Failed;
            // otherwise the word is just not in it, which is NotFound.
            writeError(!found.missing.isEmpty() ? found.missing
                                                : QStringLiteral("el diccionario de sinónimos de %1 no tiene «%2»")
                                                      .arg(vexa::languageNameOfCode(code).toLower(), word));
            finish(found.missing.isEmpty() ? NotFound : Failed);
            return;
        }
        QString text;
        for (const SynonymGroup& g : found.groups) {
            // A heading is printed only when it adds something: several groups, a base form, or a
            // group for a word other than the one asked for.
            if (found.groups.size() > 1 || g.baseForm || g.word != word)
                text += g.word + (g.baseForm ? QStringLiteral(" (forma base)") : QString()) + QStringLiteral(":\n");
            for (const SynonymSense& sense : g.senses) {
                QStringList words;
                for (const Synonym& s : sense.synonyms)
                    words << (s.mark.isEmpty() ? s.word : QStringLiteral("%1 (%2)").arg(s.word, s.mark));
                // A part of speech of "-" is treated as none.
                const bool pos = !sense.partOfSpeech.isEmpty() && sense.partOfSpeech != QLatin1String("-");
                text += (pos ? QStringLiteral("(%1) ").arg(sense.partOfSpeech) : QString())
                    + words.join(QStringLiteral(", ")) + u'\n';
            }
        }
        writeOut(text);
        finish(Success);
    });
    return wait();
}

int CommandLine::define(QCommandLineParser& parser, const QStringList* given)
{
    if (!given) {
        parser.setApplicationDescription(QStringLiteral(
            "Da lo que saben de PALABRA los diccionarios de este equipo, sin conexión: sus formas base, sus "
            "sinónimos y sus traducciones, como la página del diccionario."));
        parser.addPositionalArgument(QStringLiteral("define"),
            QStringLiteral("Da lo que saben de una palabra los diccionarios de este equipo."),
            QStringLiteral("define"));
        parser.addPositionalArgument(
            QStringLiteral("palabra"), QStringLiteral("La palabra o expresión."), QStringLiteral("PALABRA"));
        return Success;
    }
    const QStringList& arguments = *given;
    const QString word = arguments.join(u' ').simplified();
    if (word.isEmpty())
        throw CommandError { Usage, QStringLiteral("falta la palabra") };
    services().lookUp(word, this, [this](const DictionaryAnswer& answer) {
        // Any suggestions are appended to the not-found message on standard error.
        if (answer.foundNothing()) {
            QString message = vexa::notFoundText(answer.word);
            if (!answer.suggestions.isEmpty())
                message += u' ' + vexa::similarWordsText(answer.suggestions.join(QStringLiteral(", ")));
            writeError(message);
            finish(NotFound);
            return;
        }
        writeOut(vexa::answerText(answer));
        finish(Success);
    });
    return wait();
}

int CommandLine::spell(QCommandLineParser& parser, const QStringList* given)
{
    static const QCommandLineOption language({ QStringLiteral("l"), QStringLiteral("language") },
        QStringLiteral("Idioma del texto (%1).").arg(languageCodes()), QStringLiteral("código"),
        vexa::languages().at(0).code);
    if (!given) {
        parser.setApplicationDescription(QStringLiteral(
            "Da las palabras de ARCHIVO, o de la entrada estándar, que no conoce el diccionario ortográfico "
            "de su idioma, una por línea: línea, columna y palabra, separadas por tabuladores. Las columnas "
            "cuentan caracteres desde 1."));
        parser.addPositionalArgument(QStringLiteral("spell"),
            QStringLiteral("Da las palabras mal escritas de un texto."), QStringLiteral("spell"));
        parser.addOption(language);
        parser.addPositionalArgument(QStringLiteral("archivo"),
            QStringLiteral("El texto; sin él, o con «-», la entrada estándar."), QStringLiteral("[ARCHIVO]"));
        return Success;
    }
    const QStringList& arguments = *given;
    const QString code = languageOption(parser, language);
    const Input input = readInput(arguments);
    if (input.text.isEmpty())
        return Success;
    const std::unique_ptr<MisspellingsJob> job = services().misspellings(code, input.text);
    const int status = runJob(*job);
    if (status != Success)
        return status;
    QString text;
    // Each word's start is a character offset into the text, which vexa::placeOf turns into a line
    // and a column.
    for (const SpellWord& w : job->words()) {
        const TextPlace place = vexa::placeOf(input.text, w.start);
        // One tab-separated line per word: line, column, then the word as it appears in the text.
        text += QStringLiteral("%1\t%2\t%3\n").arg(place.line).arg(place.column).arg(input.text.mid(w.start, w.length));
    }
    writeOut(text);
    return Success;
}

int CommandLine::grammar(QCommandLineParser& parser, const QStringList* given)
{
    const Settings defaults;
    static const QCommandLineOption server(QStringLiteral("server"),
        QStringLiteral("Dirección del servidor LanguageTool (%1).").arg(defaults.languageToolServer),
        QStringLiteral("URL"), defaults.languageToolServer);
    static const QCommandLineOption noLimits(QStringLiteral("no-limits"),
        QStringLiteral("El servidor es propio: sin los límites de tamaño y de ritmo del servicio público."));
    if (!given) {
        parser.setApplicationDescription(QStringLiteral(
            "Envía ARCHIVO, o la entrada estándar, a un servidor LanguageTool y da lo que encuentra en el texto "
            "en español, un hallazgo por línea: línea, columna, el texto señalado, el mensaje y las "
            "sustituciones propuestas (separadas por «|»), separados por tabuladores. Las columnas cuentan "
            "caracteres desde 1."));
        parser.addPositionalArgument(
            QStringLiteral("grammar"), QStringLiteral("Revisa la gramática de un texto."), QStringLiteral("grammar"));
        parser.addOptions({ server, noLimits });
        parser.addPositionalArgument(QStringLiteral("archivo"),
            QStringLiteral("El texto; sin él, o con «-», la entrada estándar."), QStringLiteral("[ARCHIVO]"));
        return Success;
    }
    const QStringList& arguments = *given;
    Settings settings;
    settings.languageToolServer = parser.value(server);
    // Without --no-limits the public service's limits on size and rate apply.
    settings.languageToolPublic = !parser.isSet(noLimits);
    const Input input = readInput(arguments);
    // Text made only of whitespace sends nothing to the server.
    if (input.text.trimmed().isEmpty())
        return Success;
    std::unique_ptr<GrammarCheckJob> job;
    try {
        job = services().checkGrammar(settings, input.text);
    } catch (const Exception& e) {
        // An address that is not http or https is the user's mistake and so a usage error; every
        // other setup failure is Failed.
        if (e.kind() == FailureKind::InvalidAddress)
            throw CommandError { Usage,
                QStringLiteral("--server: «%1» no es una dirección http o https").arg(settings.languageToolServer) };
        throw CommandError { Failed, e.message() };
    }
    const int status = runJob(*job);
    if (status != Success)
        return status;
    QString text;
    for (const GrammarMatch& m : job->findings().matches) {
        const TextPlace place = vexa::placeOf(input.text, m.offset);
        // The flagged text, the message and the replacements pass through field(); line and column
        // are numbers and need no cleaning.
        text += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                    .arg(place.line)
                    .arg(place.column)
                    .arg(field(input.text.mid(m.offset, m.length)), field(m.message), field(m.replacements.join(u'|')));
    }
    writeOut(text);
    // The findings are still written; the warning that the server did not check everything follows
    // them on standard error.
    if (job->findings().incompleteResults)
        writeError(vexa::incompleteCheckMessage(settings.grammarServer().base.host()));
    return Success;
}

int CommandLine::runJob(Job& job)
{
    // Shows progress on a terminal while the job runs and erases it when this method returns.
    const TerminalProgress progress(job);
    connect(&job, &Job::finished, this, [this](Job* done) {
        // A signal may kill the job's programs before the notifier delivers it, so a failure with
        // a signal pending is reported as that stop and not as the job's error. m_stops exists
        // here because services() made it before the job.
        if (done->state() == Job::State::Failed) {
            if (const int signal = m_stops->take()) {
                stopped(signal);
                return;
            }
            writeError(done->errorMessage());
        }
        finish(done->state() == Job::State::Succeeded ? Success : Failed);
    });
    // Lets stopped() kill the job during the wait; it is cleared afterwards so that a later signal
    // finds no job.
    m_job = &job;
    job.start();
    const int status = wait();
    m_job = nullptr;
    return status;
}

void CommandLine::finish(int status)
{
    // Only the first status counts, so a job that finishes after a stop keeps 128 + the signal.
    if (m_status < 0)
        m_status = status;
    // With no loop running, the status is kept for wait() to return.
    if (m_loop)
        m_loop->quit();
}

void CommandLine::stopped(int signal)
{
    // A signal that comes after the result is known changes nothing.
    if (m_status >= 0)
        return;
    // Ended and reaped before the process goes.
    m_status = 128 + signal;
    // The job is killed; whatever it reports afterwards cannot change the status set above, e.g.
    // 130 for SIGINT.
    if (m_job)
        m_job->kill();
    writeError(signal == SIGINT ? QStringLiteral("detenido (Ctrl+C)") : QStringLiteral("detenido (SIGTERM)"));
    finish(m_status);
}

int CommandLine::wait()
{
    // A loop runs only when there is no status yet, and finish() quits it through m_loop.
    if (m_status < 0) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
    return m_status;
}
