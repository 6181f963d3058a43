#pragma once

#include "DictdDatabase.h"
#include "DictionaryAnswer.h"

#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class SpellDictionary;
class Thesaurus;

// The folders the resources are read from.
struct LocalDictionaryPaths {
    QString hunspell;
    QString thesauri;
    QString dictd;

    // Debian's folders.
    static LocalDictionaryPaths installed();
};

// What this machine's thesauri, Hunspell dictionaries and FreeDict
// dictionaries know of a word, without a connection. Resources open on first
// use, in worker threads, and stay open; one that is missing or cannot be
// read is left out and named in the answers. Reading the dictionaries into
// Spanish backwards needs an index of all their translations: it is made in
// the background, and until it is there answers say which languages wait for
// it. Called from the thread it lives in.
class LocalDictionary final : public QObject {
    Q_OBJECT
public:
    explicit LocalDictionary(LocalDictionaryPaths paths = LocalDictionaryPaths::installed(), QObject* parent = nullptr);
    // Waits for the workers.
    ~LocalDictionary() override;

    // Where Hunspell dictionaries that are open elsewhere come from; a
    // language it has none for gets one of its own here.
    using SpellingSource = std::function<SpellDictionary*(const QString& code)>;
    void setSpellingSource(SpellingSource source) { m_spellingSource = std::move(source); }

    // Starts opening what the page's look-up needs.
    void prepare();
    // Waits until everything is open and indexed (tests and benchmarks).
    void waitUntilComplete();

    // The word as Spanish, with its base forms, synonyms and translations,
    // and as a word of the other languages that have a dictionary. Waits for
    // the resources that open quickly, not for the index of translations.
    DictionaryAnswer lookUp(const QString& word);

    struct Synonyms {
        QList<SynonymGroup> groups;
        QString missing; // why there are none: no thesaurus, or a damaged entry
    };
    // The synonyms of a word of a language of the lists: its own, and those
    // of its base forms when it is inflected or has none.
    Synonyms synonyms(const QString& code, const QString& word);

Q_SIGNALS:
    // Every index of translations is made: answers given before may have more now.
    void translationsIndexed();

private:
    // A FreeDict dictionary between Spanish and another language.
    struct Bilingual {
        QString from; // codes of the lists
        QString to;
        QString indexPath;
        QString dataPath;
        bool present = false;
        std::unique_ptr<DictdDatabase> database;
        QString failure;
        // Its index of translations, made by a worker.
        bool indexing = false;
        std::atomic<bool> indexed { false };
        DictdDatabase::TranslationIndex index;
        QString indexFailure;
    };
    struct OwnResource {
        std::unique_ptr<Thesaurus> thesaurus;
        std::unique_ptr<SpellDictionary> spelling;
        QString failure;
        bool tried = false;
    };

    void waitUntilOpen();
    // Hands the indexes that workers have made to their databases.
    void takeIndexes();
    Thesaurus* thesaurus(const QString& code, QString* missing);
    SpellDictionary* spelling(const QString& code);
    QList<SynonymGroup> synonymGroups(Thesaurus& thesaurus, SpellDictionary* spelling, const QString& word,
        QStringList* baseForms, bool* inflected, QString* damaged);
    Bilingual* bilingual(const QString& from, const QString& to);
    QList<BilingualEntry> lookUpIn(Bilingual& b, const QString& word, QStringList& missing);

    LocalDictionaryPaths m_paths;
    SpellingSource m_spellingSource;
    bool m_prepared = false;
    bool m_announced = false;
    // What the look-up waits for: one release for each opening started.
    QSemaphore m_opened;
    int m_openings = 0;
    std::atomic<int> m_openingsLeft { 0 };
    std::atomic<bool> m_stopping { false };
    // Started by the worker that ends the last opening; not touched here after prepare().
    std::vector<std::function<void()>> m_indexings;
    std::vector<std::unique_ptr<Bilingual>> m_bilingual;
    // By language code; the Spanish ones are opened by workers.
    std::unordered_map<QString, OwnResource> m_thesauri;
    std::unordered_map<QString, OwnResource> m_spelling;
    QThreadPool m_pool;
};
