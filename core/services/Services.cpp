/*
 * Builds the program's jobs from the settings of the moment. Translation goes through the engine
 * choice, look-ups and synonyms through one local dictionary, spelling through the shared spell
 * dictionaries, and grammar through one grammar session. The engine choice and the local
 * dictionary are made on first use. Changing the Apertium modes directory drops the engine choice
 * so that the next use rebuilds it.
 */
#include "Services.h"

#include "ChosenTranslationJob.h"
#include "EngineChoice.h"
#include "Exception.h"
#include "GrammarCheck.h"
#include "MisspellingsJob.h"
#include "SpellDictionaries.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QPointer>

Services::Services(QNetworkAccessManager& http, QObject* parent)
    : QObject(parent)
    , m_http(http)
    , m_modesDirectory(ApertiumTranslator::defaultModesDirectory())
    , m_spelling(new SpellDictionaries(vexa::systemSpellDictionaryDirectory(), this))
    , m_grammar(std::make_unique<GrammarSession>())
{
}

Services::~Services() = default;

void Services::prepareHttpClient(QNetworkAccessManager& http)
{
    http.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // The jar is parented to the client, so it is freed along with it.
    http.setCookieJar(new QNetworkCookieJar(&http));
}

EngineChoice& Services::engines()
{
    if (!m_engines)
        m_engines = std::make_unique<EngineChoice>(m_http, m_modesDirectory);
    return *m_engines;
}

void Services::setApertiumModesDirectory(const QString& directory)
{
    m_modesDirectory = directory;
    // Dropped rather than updated, so the next engines() call builds a new choice that reads the
    // new directory.
    m_engines.reset();
}

std::unique_ptr<ChosenTranslationJob> Services::translate(
    const Settings& settings, const QString& from, const QString& to, const QString& text, const RequestLimits& limits)
{
    EngineChoice& choice = engines();
    // The addresses are set again on every call, so a change in the settings reaches the shared
    // engines at once.
    choice.server().setBase(settings.apertiumServer);
    choice.web().setUrl(settings.translatorAddress);
    Translator& translator = choice.translatorFor(settings.engine, from, to);
    if (settings.engine == EngineSetting::ApertiumServer && settings.apertiumServer.trimmed().isEmpty())
        throw Exception(ApertiumServerTranslator::missingAddressMessage(), FailureKind::InvalidAddress);

    // With the automatic choice the web answers only where this machine has
    // no translator; if the web fails too, both are the reason.
    QString fallbackReason;
    // Compared by address. The web counts as a fallback only under the Automatic setting, not when
    // the user chose the web.
    if (&translator == &choice.web() && settings.engine == EngineSetting::Automatic)
        fallbackReason = choice.local().installed() ? ApertiumTranslator::noRouteHereMessage(from, to)
                                                    : ApertiumTranslator::notInstalledMessage();
    return std::make_unique<ChosenTranslationJob>(
        translator.translate(from, to, vexa::withCrLf(text), limits), &translator == &choice.local(), fallbackReason);
}

LocalDictionary& Services::dictionary()
{
    if (!m_dictionary) {
        m_dictionary = std::make_unique<LocalDictionary>();
        connect(
            m_dictionary.get(), &LocalDictionary::translationsIndexed, this, [this] { m_translationsIndexed = true; });
    }
    return *m_dictionary;
}

void Services::lookUp(const QString& word, QObject* receiver, std::function<void(const DictionaryAnswer&)> answer)
{
    dictionary().lookUp(word, receiver,
        [this, word, receiver = QPointer<QObject>(receiver), answer = std::move(answer)](const DictionaryAnswer& got) {
            // The receiver is gone, so the answer is dropped.
            if (!receiver)
                return;
            // Nothing pending: the answer is already whole.
            if (got.pending.isEmpty()) {
                answer(got);
                return;
            }
            // The index's signal comes on this thread, before or after this
            // answer: the flag tells which.
            if (m_translationsIndexed) {
                // Indexing finished before this answer arrived, so asking again gives the whole
                // answer.
                lookUp(word, receiver, answer);
                return;
            }
            // The connection is kept in a shared pointer so that the slot can disconnect itself on
            // its first call. Its context is the receiver, so the connection also goes with it.
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = connect(m_dictionary.get(), &LocalDictionary::translationsIndexed, receiver,
                [this, word, receiver, answer, once] {
                    disconnect(*once);
                    // The new look-up passes through the same checks, so an answer that is still
                    // pending waits again.
                    lookUp(word, receiver, answer);
                });
        });
}

void Services::synonyms(const QString& code, const QString& word, QObject* receiver,
    std::function<void(const LocalDictionary::Synonyms&)> answer)
{
    dictionary().synonyms(code, word, receiver, std::move(answer));
}

std::unique_ptr<MisspellingsJob> Services::misspellings(
    const QString& code, const QString& text, const IgnoredWords* ignored)
{
    // Every job refers to the one shared SpellDictionaries, so jobs in the same language share one
    // loaded dictionary.
    return std::make_unique<MisspellingsJob>(*m_spelling, code, text, ignored);
}

std::unique_ptr<GrammarCheckJob> Services::checkGrammar(
    const Settings& settings, const QString& text, const RequestLimits& perRequest)
{
    const GrammarServer server = settings.grammarServer();
    const QUrl& base = server.base;
    if (!base.isValid() || (base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https"))
        || base.host().isEmpty())
        throw Exception(QStringLiteral("Falta la URL del servidor LanguageTool en la página Configurar, o no es "
                                       "una dirección http o https"),
            FailureKind::InvalidAddress);
    // The checked text is always sent as Spanish, whatever mother tongue the settings give.
    return std::make_unique<GrammarCheckJob>(m_http, *m_grammar, server, QStringLiteral("es"), text, perRequest);
}

QString vexa::withCrLf(const QString& text)
{
    QString result;
    // Reserves room for one extra CR per 32 characters; the string still grows past that if
    // needed.
    result.reserve(text.size() + text.size() / 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Example: "a\rb\r\nc\nd" becomes "a\r\nb\r\nc\r\nd". A CR that is followed by LF is
        // written once, not doubled.
        if (c == u'\r') {
            result += QLatin1String("\r\n");
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            result += QLatin1String("\r\n");
        } else {
            result += c;
        }
    }
    return result;
}
