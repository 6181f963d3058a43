/*
 * Answers the dictionary page's look-ups and synonym requests away from the caller's thread.
 * LocalDictionary stores each request under a number and posts a task to the m_lookUps queue. The
 * Worker there opens Hunspell, the thesaurus and the FreeDict dictionaries once, and puts the
 * answer together. The Mailbox carries results back to the owner's thread, where the request is
 * taken by its number and answered. prepare() opens the resources first and then starts building
 * indexes for reading the dictionaries into Spanish backwards on the m_indexing queue. Each
 * finished index goes back through m_lookUps, so only that queue touches the Worker, and
 * translationsIndexed is emitted once none is left.
 */
#include "LocalDictionary.h"

#include "DictdDatabase.h"
#include "Languages.h"
#include "SpellDictionary.h"
#include "SpellDictionaryFiles.h"
#include "Thesaurus.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <atomic>
#include <unordered_map>
#include <vector>

namespace {

const QString kSpanish = QStringLiteral("es");
constexpr int kMostSuggestions = 8;

QString failureOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Lower case, so that it fits inside a Spanish sentence.
QString nameInText(const QString& code) { return vexa::languageNameOfCode(code).toLower(); }

// Hunspell's stems of a word other than the word, and whether the word is
// not a base form itself.
QStringList baseFormsOf(SpellDictionary* spelling, const QString& word, bool* inflected)
{
    QStringList forms;
    *inflected = false;
    if (!spelling)
        return forms;
    // "casas" with stems ["casa"] is inflected and gives ["casa"]; "casa" with stems ["casa"] is
    // not inflected and gives nothing; a word with no stems is not inflected.
    const QStringList stems = spelling->stems(word);
    *inflected = !stems.isEmpty() && !stems.contains(word, Qt::CaseInsensitive);
    for (const QString& s : stems) {
        if (s.compare(word, Qt::CaseInsensitive) != 0)
            forms << s;
    }
    return forms;
}

// The senses of all of a form's entries, each once.
void addSenses(TranslationRow& row, const QList<BilingualEntry>& entries)
{
    // The part of speech comes from the first entry that has one. Senses with equal translations
    // and notes count as one, and the first is kept in its place.
    for (const BilingualEntry& e : entries) {
        if (row.partOfSpeech.isEmpty())
            row.partOfSpeech = e.partOfSpeech;
        for (const BilingualSense& s : e.senses) {
            const bool known = std::any_of(row.senses.cbegin(), row.senses.cend(), [&](const BilingualSense& other) {
                return other.translations == s.translations && other.notes == s.notes;
            });
            if (!known)
                row.senses << s;
        }
    }
}

} // namespace

LocalDictionaryPaths LocalDictionaryPaths::installed()
{
    return { vexa::systemSpellDictionaryDirectory(), QStringLiteral("/usr/share/mythes"),
        QStringLiteral("/usr/share/dictd") };
}

// Everything the look-ups read, and the look-ups themselves. Only the tasks
// of one worker queue touch it, one at a time; they keep it alive, so it
// outlives its LocalDictionary until the last of them is done.
class LocalDictionary::Worker final {
public:
    explicit Worker(LocalDictionaryPaths paths)
        : m_paths(std::move(paths))
    {
    }

    // A FreeDict dictionary between Spanish and another language.
    struct Bilingual {
        QString from; // codes of the lists
        QString to;
        QString indexPath;
        QString dataPath;
        // Either file being there counts, so that when only one is there, the DictdDatabase error
        // is reported instead of "none on this machine".
        bool present = false;
        // Null when the files are absent, failed to open, or an entry proved damaged.
        std::unique_ptr<DictdDatabase> database;
        QString failure;
        bool indexing = false; // its index of translations is being made
    };

    // Opens what the page's look-up needs, once.
    void open();
    // The dictionaries whose index of translations is to be made.
    std::vector<Bilingual*> toIndex() const;
    // Hands a made index to its database; true when it was the last one.
    bool takeIndex(Bilingual& b, DictdDatabase::TranslationIndex index, const QString& failure);

    DictionaryAnswer lookUp(const QString& word);
    Synonyms synonyms(const QString& code, const QString& word);

    // Set when the LocalDictionary goes: what is left to do is dropped.
    std::atomic<bool> stopping { false };

private:
    // `tried` means a resource is opened at most once per language code: a failure is remembered
    // and not tried again.
    struct OwnResource {
        std::unique_ptr<Thesaurus> thesaurus;
        std::unique_ptr<SpellDictionary> spelling;
        QString failure;
        bool tried = false;
    };

    Thesaurus* thesaurus(const QString& code, QString* missing);
    SpellDictionary* spelling(const QString& code);
    QList<SynonymGroup> synonymGroups(Thesaurus& thesaurus, SpellDictionary* spelling, const QString& word,
        QStringList* baseForms, bool* inflected, QString* damaged);
    Bilingual* bilingual(const QString& from, const QString& to);
    QList<BilingualEntry> lookUpIn(Bilingual& b, const QString& word, QStringList& missing);

    LocalDictionaryPaths m_paths;
    bool m_opened = false;
    // Held by pointer because index tasks carry Bilingual* across queues.
    std::vector<std::unique_ptr<Bilingual>> m_bilingual;
    // By language code.
    std::unordered_map<QString, OwnResource> m_thesauri;
    std::unordered_map<QString, OwnResource> m_spelling;
};

// Where the worker leaves answers: with the LocalDictionary while it lives.
struct LocalDictionary::Mailbox {
    // Guards `owner`: the destructor clears it under this lock, so a post either finishes queuing
    // first or sees null.
    QMutex lock;
    LocalDictionary* owner = nullptr;

    // `deliver` runs on the owner's thread, and not at all once the owner is gone.
    void post(std::function<void(LocalDictionary&)> deliver)
    {
        const QMutexLocker locked(&lock);
        if (!owner)
            return;
        // With the owner as context, Qt runs the call on the owner's thread and drops it if the
        // owner is destroyed before it runs.
        QMetaObject::invokeMethod(
            owner, [to = owner, deliver = std::move(deliver)] { deliver(*to); }, Qt::QueuedConnection);
    }
};

void LocalDictionary::Worker::open()
{
    // Both prepare()'s task and every look-up call this; whichever runs first opens everything.
    if (m_opened)
        return;
    m_opened = true;
    // Hunspell takes longest.
    spelling(kSpanish);
    thesaurus(kSpanish, nullptr);

    // This needs Spanish to be among vexa::languages() with a FreeDict code.
    const QString spanish = vexa::languageOfCode(kSpanish)->freedict;
    const QDir dictd(m_paths.dictd);
    for (const Language& l : vexa::languages()) {
        if (l.code == kSpanish || l.freedict.isEmpty())
            continue;
        // Two dictionaries per language, one in each direction, named freedict-<from>-<to> with
        // FreeDict's codes.
        for (const bool fromSpanish : { true, false }) {
            auto b = std::make_unique<Bilingual>();
            b->from = fromSpanish ? kSpanish : l.code;
            b->to = fromSpanish ? l.code : kSpanish;
            const QString base = QStringLiteral("freedict-%1-%2")
                                     .arg(fromSpanish ? spanish : l.freedict, fromSpanish ? l.freedict : spanish);
            b->indexPath = dictd.filePath(base + QStringLiteral(".index"));
            b->dataPath = dictd.filePath(base + QStringLiteral(".dict.dz"));
            b->present = QFileInfo::exists(b->indexPath) || QFileInfo::exists(b->dataPath);
            m_bilingual.push_back(std::move(b));
        }
    }
    for (const std::unique_ptr<Bilingual>& owned : m_bilingual) {
        Bilingual& b = *owned;
        if (!b.present)
            continue;
        try {
            b.database = std::make_unique<DictdDatabase>(b.indexPath, b.dataPath);
        } catch (const std::exception& e) {
            b.failure = failureOf(e);
        }
        // Spanish words are looked up in the dictionaries into Spanish too,
        // read backwards. The index for that reads the files on its own.
        b.indexing = b.to == kSpanish;
    }
}

std::vector<LocalDictionary::Worker::Bilingual*> LocalDictionary::Worker::toIndex() const
{
    std::vector<Bilingual*> waiting;
    for (const std::unique_ptr<Bilingual>& b : m_bilingual) {
        if (b->indexing)
            waiting.push_back(b.get());
    }
    return waiting;
}

bool LocalDictionary::Worker::takeIndex(Bilingual& b, DictdDatabase::TranslationIndex index, const QString& failure)
{
    // A failure reported earlier is kept over this one. A false return from setTranslationIndex is
    // taken as the files having changed since the database opened.
    b.indexing = false;
    if (!failure.isEmpty() && b.failure.isEmpty())
        b.failure = failure;
    if (b.database && !b.database->setTranslationIndex(std::move(index)) && b.failure.isEmpty())
        b.failure = QStringLiteral("%1 cambió mientras se leía: sus traducciones no se buscan al revés hasta que se "
                                   "abra de nuevo el programa")
                        .arg(b.indexPath);
    return toIndex().empty();
}

// Worker and mailbox are shared, so that queued tasks can keep them alive after this object is
// gone.
LocalDictionary::LocalDictionary(LocalDictionaryPaths paths, QObject* parent)
    : QObject(parent)
    , m_worker(std::make_shared<Worker>(std::move(paths)))
    , m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->owner = this;
}

LocalDictionary::~LocalDictionary()
{
    // The flag is set first, so that tasks already queued or running stop, and so does an index
    // build that was handed it. Clearing the owner under the lock then ends all delivery.
    m_worker->stopping.store(true);
    m_lookUps.clear();
    m_indexing.clear();
    const QMutexLocker locked(&m_mailbox->lock);
    m_mailbox->owner = nullptr;
}

void LocalDictionary::prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    // It is queued on m_lookUps before anything lookUp() posts after calling prepare(), so the
    // resources open ahead of the first look-up.
    m_lookUps.post([worker = m_worker, mailbox = m_mailbox, lookUps = m_lookUps, indexing = m_indexing]() mutable {
        if (worker->stopping.load())
            return;
        worker->open();
        mailbox->post([](LocalDictionary& d) { d.m_open = true; });
        const std::vector<Worker::Bilingual*> waiting = worker->toIndex();
        if (waiting.empty())
            mailbox->post([](LocalDictionary& d) { Q_EMIT d.translationsIndexed(); });
        // Only once all of the above is open: the first look-up has the
        // processors meanwhile.
        for (Worker::Bilingual* b : waiting) {
            // The paths are copied so the build never reads the Bilingual from its own thread;
            // only the pointer travels back.
            indexing.post([worker, mailbox, lookUps, b, indexPath = b->indexPath, dataPath = b->dataPath]() mutable {
                if (worker->stopping.load())
                    return;
                DictdDatabase::TranslationIndex index;
                QString failure;
                try {
                    index = DictdDatabase::buildTranslationIndex(indexPath, dataPath, &worker->stopping);
                } catch (const std::exception& e) {
                    failure = failureOf(e);
                }
                // The result returns through m_lookUps, so takeIndex runs between look-ups and
                // never during one.
                lookUps.post([worker, mailbox, b, index = std::move(index), failure]() mutable {
                    if (!worker->stopping.load() && worker->takeIndex(*b, std::move(index), failure))
                        mailbox->post([](LocalDictionary& d) { Q_EMIT d.translationsIndexed(); });
                });
            });
        }
    });
}

quint64 LocalDictionary::remember(QObject* receiver, Request request)
{
    // Numbers start at 1 and only grow. The stored receiver is checked before an answer is called,
    // and a missing receiver is replaced by this object.
    request.receiver = receiver ? receiver : this;
    m_requests.insert(++m_lastRequest, std::move(request));
    return m_lastRequest;
}

LocalDictionary::Request LocalDictionary::take(quint64 id) { return m_requests.take(id); }

void LocalDictionary::lookUp(
    const QString& word, QObject* receiver, std::function<void(const DictionaryAnswer&)> answer)
{
    prepare();
    const quint64 id = remember(receiver, { {}, std::move(answer), {} });
    m_lookUps.post([worker = m_worker, mailbox = m_mailbox, id, word] {
        if (worker->stopping.load())
            return;
        DictionaryAnswer found;
        try {
            // A failure still gets an answer, holding the word and the failure in `missing`.
            found = worker->lookUp(word);
        } catch (const std::exception& e) {
            found.word = word;
            found.missing << failureOf(e);
        }
        mailbox->post([id, found](LocalDictionary& d) {
            const Request r = d.take(id);
            if (r.receiver)
                r.answer(found);
        });
    });
}

void LocalDictionary::synonyms(
    const QString& code, const QString& word, QObject* receiver, std::function<void(const Synonyms&)> answer)
{
    const quint64 id = remember(receiver, { {}, {}, std::move(answer) });
    // Unlike lookUp(), this does not call prepare(): only the thesaurus and speller of `code` are
    // opened.
    m_lookUps.post([worker = m_worker, mailbox = m_mailbox, id, code, word] {
        if (worker->stopping.load())
            return;
        Synonyms found;
        try {
            found = worker->synonyms(code, word);
        } catch (const std::exception& e) {
            found = { {}, failureOf(e) };
        }
        mailbox->post([id, found](LocalDictionary& d) {
            const Request r = d.take(id);
            if (r.receiver)
                r.synonyms(found);
        });
    });
}

Thesaurus* LocalDictionary::Worker::thesaurus(const QString& code, QString* missing)
{
    const Language* language = vexa::languageOfCode(code);
    const QString file = language ? language->thesaurus : QString();
    const QDir dir(m_paths.thesauri);
    OwnResource& r = m_thesauri[code];
    if (!r.tried) {
        r.tried = true;
        if (!file.isEmpty()) {
            try {
                r.thesaurus = std::make_unique<Thesaurus>(
                    dir.filePath(file + QStringLiteral(".idx")), dir.filePath(file + QStringLiteral(".dat")));
            } catch (const std::exception& e) {
                r.failure = failureOf(e);
            }
        }
    }
    // Once the index file exists, the error from opening it is reported. Otherwise, or for a
    // language with no thesaurus file, the note says there is none.
    if (!r.thesaurus && missing) {
        const bool present = !file.isEmpty() && QFileInfo::exists(dir.filePath(file + QStringLiteral(".idx")));
        *missing = present && !r.failure.isEmpty()
            ? r.failure
            : QStringLiteral("Sin diccionario de sinónimos de %1 en este equipo").arg(nameInText(code));
    }
    return r.thesaurus.get();
}

SpellDictionary* LocalDictionary::Worker::spelling(const QString& code)
{
    OwnResource& r = m_spelling[code];
    if (!r.tried) {
        r.tried = true;
        const SpellDictionaryFiles files = vexa::spellDictionaryFilesFor(code, m_paths.hunspell);
        // Without valid files, `spelling` stays null and no failure is recorded.
        if (files.isValid()) {
            try {
                r.spelling = std::make_unique<SpellDictionary>(files.aff, files.dic);
            } catch (const std::exception& e) {
                r.failure = failureOf(e);
            }
        }
    }
    return r.spelling.get();
}

QList<SynonymGroup> LocalDictionary::Worker::synonymGroups(Thesaurus& thesaurus, SpellDictionary* spelling,
    const QString& word, QStringList* baseForms, bool* inflected, QString* damaged)
{
    bool isInflected = false;
    const QStringList forms = baseFormsOf(spelling, word, &isInflected);
    if (baseForms)
        *baseForms = forms;
    if (inflected)
        *inflected = isInflected;

    // A damaged entry leaves out that word's synonyms, and says why.
    const auto lookUp = [&](const QString& w) {
        try {
            return thesaurus.lookUp(w);
        } catch (const std::exception& e) {
            // Only the first damage is reported, and the other words keep their synonyms.
            if (damaged && damaged->isEmpty())
                *damaged = failureOf(e);
            return QList<SynonymSense>();
        }
    };
    QList<SynonymGroup> groups;
    const QList<SynonymSense> own = lookUp(word);
    if (!own.isEmpty())
        groups << SynonymGroup { word, false, own };
    // Base forms are searched when the word is inflected, or when it has no synonyms of its own.
    // For "casas", its own synonyms come first, then those of "casa".
    if (isInflected || own.isEmpty()) {
        for (const QString& form : forms) {
            const QList<SynonymSense> senses = lookUp(form);
            if (!senses.isEmpty())
                groups << SynonymGroup { form, true, senses };
        }
    }
    return groups;
}

LocalDictionary::Synonyms LocalDictionary::Worker::synonyms(const QString& code, const QString& word)
{
    Synonyms result;
    Thesaurus* t = thesaurus(code, &result.missing);
    if (!t)
        return result;
    result.groups = synonymGroups(*t, spelling(code), vexa::collapsedBlanks(word), nullptr, nullptr, &result.missing);
    return result;
}

LocalDictionary::Worker::Bilingual* LocalDictionary::Worker::bilingual(const QString& from, const QString& to)
{
    for (const std::unique_ptr<Bilingual>& b : m_bilingual) {
        // Only a dictionary with an open database is returned, so one dropped by lookUpIn is
        // skipped from then on.
        if (b->from == from && b->to == to && b->database)
            return b.get();
    }
    return nullptr;
}

QList<BilingualEntry> LocalDictionary::Worker::lookUpIn(Bilingual& b, const QString& word, QStringList& missing)
{
    try {
        return b.database->lookUp(word);
    } catch (const std::exception& e) {
        // A damaged entry: the dictionary is left out from now on.
        b.failure = failureOf(e);
        // The database is dropped, and the failure goes into this answer now and into every later
        // one through the loop over m_bilingual.
        b.database.reset();
        missing << b.failure;
        return {};
    }
}

DictionaryAnswer LocalDictionary::Worker::lookUp(const QString& typed)
{
    open();
    DictionaryAnswer answer;
    const QString word = vexa::collapsedBlanks(typed);
    answer.word = word;
    // An empty word gets an answer that holds only itself: it finds nothing and gets no
    // suggestions.
    if (word.isEmpty())
        return answer;

    SpellDictionary* spanish = spelling(kSpanish);
    QString missingThesaurus;
    if (Thesaurus* t = thesaurus(kSpanish, &missingThesaurus)) {
        QString damaged;
        answer.synonyms = synonymGroups(*t, spanish, word, &answer.baseForms, &answer.inflected, &damaged);
        if (!damaged.isEmpty())
            answer.missing << damaged;
    } else {
        answer.missing << missingThesaurus;
        answer.baseForms = baseFormsOf(spanish, word, &answer.inflected);
    }
    if (!spanish) {
        const QString failure = m_spelling[kSpanish].failure;
        const bool present = QFileInfo::exists(vexa::spellDictionaryFilesFor(kSpanish, m_paths.hunspell).aff);
        // When the .aff file is there but opening failed, the failure is shown; otherwise the note
        // says there is no speller.
        answer.missing << (present && !failure.isEmpty()
                ? failure
                : QStringLiteral("Sin diccionario ortográfico de español en este equipo: no se buscan formas base"));
    }

    // The typed word comes first, so its row is shown above those of its base forms.
    const QStringList forms = QStringList { word } + answer.baseForms;
    for (const Language& l : vexa::languages()) {
        if (l.code == kSpanish || l.freedict.isEmpty())
            continue;
        bool anyPresent = false;
        for (const std::unique_ptr<Bilingual>& b : m_bilingual) {
            if (b->from != l.code && b->to != l.code)
                continue;
            anyPresent = anyPresent || b->present;
            // A failure shared by both directions is listed once. A language counts as pending
            // only while an opened database awaits its index.
            if (!b->failure.isEmpty() && !answer.missing.contains(b->failure))
                answer.missing << b->failure;
            if (b->indexing && b->database && !answer.pending.contains(l.code))
                answer.pending << l.code;
        }
        if (!anyPresent)
            answer.missing
                << QStringLiteral("Sin diccionario entre español y %1 en este equipo").arg(nameInText(l.code));

        TranslationGroup from { l.code, {} };
        for (const QString& form : forms) {
            TranslationRow row;
            row.form = form;
            if (Bilingual* b = bilingual(kSpanish, l.code))
                addSenses(row, lookUpIn(*b, form, answer.missing));
            // If the Spanish-to-English side gives "dog" for "perro", the English-to-Spanish
            // headword "dog" translated as "perro" is skipped, but "hound" would be added to
            // `reversed`.
            if (Bilingual* b = bilingual(l.code, kSpanish)) {
                // Only what the other dictionary did not give already.
                for (const QString& headword : b->database->headwordsTranslatedAs(form)) {
                    const bool given
                        = std::any_of(row.senses.cbegin(), row.senses.cend(), [&](const BilingualSense& s) {
                              return std::any_of(
                                  s.translations.cbegin(), s.translations.cend(), [&](const BilingualTerm& t) {
                                      return t.term.compare(headword, Qt::CaseInsensitive) == 0;
                                  });
                          });
                    if (!given)
                        row.reversed << headword;
                }
            }
            if (!row.senses.isEmpty() || !row.reversed.isEmpty())
                from.rows << row;
        }
        if (!from.rows.isEmpty())
            answer.fromSpanish << from;

        // Only the typed word is read as foreign: Spanish base forms mean nothing there.
        if (Bilingual* b = bilingual(l.code, kSpanish)) {
            TranslationRow row;
            row.form = word;
            addSenses(row, lookUpIn(*b, word, answer.missing));
            if (!row.senses.isEmpty())
                answer.intoSpanish << TranslationGroup { l.code, { row } };
        }
    }

    // Suggestions are sought only when nothing was found, no index is pending that might still
    // find something, and the speller is open.
    if (answer.foundNothing() && answer.pending.isEmpty() && spanish)
        answer.suggestions = spanish->suggestions(word, kMostSuggestions);
    return answer;
}
