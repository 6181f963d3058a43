#include "EngineChoice.h"
#include "Exception.h"
#include "JobWait.h"
#include "LoopbackHttpServer.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

// Registering EngineSetting lets QTest store it in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(EngineSetting)

namespace {

// What this machine has: its own modes, no Apertium at all, or one direction.
enum class Local { Machine, None, SpanishToEnglishOnly };
// What is known of the server at the address.
enum class Server { NotAsked, Asked };

const QByteArray kPairs = R"({"responseData": [{"sourceLanguage": "spa", "targetLanguage": "eng"},
    {"sourceLanguage": "por", "targetLanguage": "spa"}, {"sourceLanguage": "spa", "targetLanguage": "ita"}],
    "responseDetails": null, "responseStatus": 200})";

} // namespace

// Both test-local enums need the same registration as EngineSetting to serve as QTest columns.
Q_DECLARE_METATYPE(Local)
Q_DECLARE_METATYPE(Server)

class tst_EngineChoice final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choice_data();
    void choice();
};

// clang-format off
void tst_EngineChoice::choice_data()
{
    QTest::addColumn<EngineSetting>("setting");
    QTest::addColumn<Local>("local");
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // The expected text is compared against either the translator's name() or "error: " followed
    // by the caught Exception's message.
    QTest::addColumn<QString>("chosen"); // the translator's name, or "error: " and why none

    // Builds one data row, turning the Latin-1 pair codes and the UTF-8 expected text into
    // QString. The expected text needs UTF-8 because the Spanish error messages carry accented
    // letters.
    const auto row = [](const char* name, EngineSetting setting, Local local, Server server, const char* from,
                         const char* to, const char* chosen) {
        QTest::newRow(name) << setting << local << server << QString::fromLatin1(from) << QString::fromLatin1(to)
                            << QString::fromUtf8(chosen);
    };
    using S = EngineSetting;
    row("automatic, a route here", S::Automatic, Local::Machine, Server::NotAsked, "es", "en", "Apertium");
    row("automatic, through Spanish here", S::Automatic, Local::Machine, Server::NotAsked, "pt", "it", "Apertium");
    row("automatic, no German here", S::Automatic, Local::Machine, Server::NotAsked, "es", "de", "Google Translator");
    // "ja" stands for a code not in the usual list; the LocalOnly row with the same pair shows it
    // being echoed raw in place of a language name.
    row("automatic, a manual code", S::Automatic, Local::Machine, Server::NotAsked, "es", "ja", "Google Translator");
    row("automatic, no Apertium", S::Automatic, Local::None, Server::NotAsked, "es", "en", "Google Translator");
    // The temporary modes directory holds only spa-eng, so the reverse direction en to es falls
    // back to the web translator.
    row("automatic, only the other way here", S::Automatic, Local::SpanishToEnglishOnly, Server::NotAsked, "en", "es",
        "Google Translator");
    row("local only, a route", S::LocalOnly, Local::Machine, Server::NotAsked, "es", "ca", "Apertium");
    row("local only, no route", S::LocalOnly, Local::Machine, Server::NotAsked, "es", "de",
        "error: No hay traductor sin conexión de Español a Alemán");
    row("local only, a manual code", S::LocalOnly, Local::Machine, Server::NotAsked, "es", "ja",
        "error: No hay traductor sin conexión de Español a ja");
    // With Local::None the modes directory is an empty temporary one, which the choice reports as
    // Apertium not being installed.
    row("local only, no Apertium", S::LocalOnly, Local::None, Server::NotAsked, "es", "en",
        "error: Apertium no está instalado en este equipo");
    row("web only", S::WebOnly, Local::Machine, Server::NotAsked, "es", "en", "Google Translator");
    row("web only, a manual code", S::WebOnly, Local::None, Server::NotAsked, "es", "ja", "Google Translator");
    // Only a request can tell what a server not yet asked has.
    row("server not asked", S::ApertiumServer, Local::Machine, Server::NotAsked, "es", "de", "Servidor Apertium");
    // With the server asked, a route comes from its pair list, even though Local::None means
    // nothing is installed here.
    row("server with the pair", S::ApertiumServer, Local::None, Server::Asked, "es", "en", "Servidor Apertium");
    row("server through Spanish", S::ApertiumServer, Local::None, Server::Asked, "pt", "it", "Servidor Apertium");
    // es to de is absent from kPairs, so once the server's pairs are known, ApertiumServer fails
    // rather than falling back.
    row("server without the pair", S::ApertiumServer, Local::Machine, Server::Asked, "es", "de",
        "error: El servidor Apertium no tiene traductor de Español a Alemán");
}
// clang-format on

void tst_EngineChoice::choice()
{
    QFETCH(EngineSetting, setting);
    QFETCH(Local, local);
    QFETCH(Server, server);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, chosen);

    // The directory is created for every row, but a mode file is only written in it for
    // SpanishToEnglishOnly; Local::None therefore sees an empty directory.
    QTemporaryDir modes;
    if (local == Local::SpanishToEnglishOnly) {
        QFile mode(modes.filePath(QStringLiteral("spa-eng.mode")));
        QVERIFY(mode.open(QIODevice::WriteOnly));
        mode.write("lt-proc '/usr/share/apertium/apertium-eng-spa/spa-eng.automorf.bin'\n");
    }
    QNetworkAccessManager client;
    // Local::Machine reads the real default modes directory, so those rows depend on what Apertium
    // modes the test machine has installed.
    EngineChoice choice(client, local == Local::Machine ? ApertiumTranslator::defaultModesDirectory() : modes.path());
    LoopbackHttpServer standIn;
    standIn.setPage("/listPairs", kPairs, "application/json");
    standIn.setPage(
        "/translate", R"({"responseData": {"translatedText": "Hello"}, "responseStatus": 200})", "application/json");
    choice.server().setBase(standIn.url().toString());
    if (server == Server::Asked) {
        const std::unique_ptr<TranslationJob> job
            = choice.server().translate(QStringLiteral("es"), QStringLiteral("en"), QStringLiteral("Hola"), {});
        // One translation job brings the server translator into the Asked state; the macro fails
        // the row if the job throws.
        QVERIFY_THROWS_NO_EXCEPTION(vexa::runJob(*job));
    }
    // Requests from the warm-up job are dropped here, so the emptiness check at the end only
    // counts what translatorFor sends.
    standIn.clearRequests();

    QString got;
    try {
        got = choice.translatorFor(setting, from, to).name();
    } catch (const Exception& e) {
        got = QStringLiteral("error: ") + e.message();
    }
    QCOMPARE(got, chosen);
    // Choosing asks nobody.
    QVERIFY(standIn.requests().isEmpty());
}

QTEST_GUILESS_MAIN(tst_EngineChoice)
#include "tst_enginechoice.moc"
