#pragma once

#include "LocalDictionary.h"
#include "RequestLimits.h"
#include "Settings.h"

#include <QObject>
#include <functional>
#include <memory>

class ChosenTranslationJob;
class EngineChoice;
class GrammarCheckJob;
class GrammarSession;
class IgnoredWords;
class MisspellingsJob;
class QNetworkAccessManager;
class SpellDictionaries;

// The program's jobs without widgets, one set for every front door: the
// window's pages and the command line ask these with the settings of the
// moment and are answered by jobs or callbacks on this object's thread. What
// a run keeps (the engines, open dictionaries, a grammar server's rate) is
// kept here, made on first use, and shared by every caller.
class Services final : public QObject {
    Q_OBJECT
public:
    explicit Services(QNetworkAccessManager& http, QObject* parent = nullptr);
    // Nothing of Apertium outlives it.
    ~Services() override;

    // The client as every front door uses it: redirects are the jobs' own
    // to judge, cookies stay in memory.
    static void prepareHttpClient(QNetworkAccessManager& http);

    QNetworkAccessManager& http() const { return m_http; }

    // The translators; translation as you type uses them too.
    EngineChoice& engines();
    // Where the translator on this machine finds Apertium's mode files; the
    // translators start afresh.
    void setApertiumModesDirectory(const QString& directory);
    // `text` from `from` to `to` with the engine the settings choose, not
    // started. Line breaks reach every engine as CR LF, as the window's
    // boxes give them, so that every caller gets the same answer. Throws
    // Exception when the settings allow no engine for the pair, of kind
    // InvalidAddress when the Apertium server they choose has no address.
    std::unique_ptr<ChosenTranslationJob> translate(const Settings& settings, const QString& from, const QString& to,
        const QString& text, const RequestLimits& limits = {});

    // This machine's dictionaries, the look-ups and synonyms of every caller.
    LocalDictionary& dictionary();
    // The whole answer for a word: given once the translations read
    // backwards are indexed, never from inside the call, and not at all when
    // `receiver` is gone by then.
    void lookUp(const QString& word, QObject* receiver, std::function<void(const DictionaryAnswer&)> answer);
    void synonyms(const QString& code, const QString& word, QObject* receiver,
        std::function<void(const LocalDictionary::Synonyms&)> answer);

    SpellDictionaries& spellDictionaries() const { return *m_spelling; }
    // The misspelt words of a text in a language of the lists, not started.
    std::unique_ptr<MisspellingsJob> misspellings(
        const QString& code, const QString& text, const IgnoredWords* ignored = nullptr);

    // A grammar check of a Spanish text by the LanguageTool server of the
    // settings, not started; `perRequest` bounds each of its requests.
    // Throws Exception of kind InvalidAddress when the server's address is
    // not an http or https one.
    std::unique_ptr<GrammarCheckJob> checkGrammar(
        const Settings& settings, const QString& text, const RequestLimits& perRequest = {});

private:
    QNetworkAccessManager& m_http;
    QString m_modesDirectory;
    std::unique_ptr<EngineChoice> m_engines;
    std::unique_ptr<LocalDictionary> m_dictionary;
    bool m_translationsIndexed = false;
    SpellDictionaries* m_spelling;
    std::unique_ptr<GrammarSession> m_grammar;
};

namespace vexa {

// The text with every line break as CR LF: a lone LF or CR becomes CR LF.
QString withCrLf(const QString& text);

} // namespace vexa
