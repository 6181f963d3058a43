#include "LocalDictionary.h"

#include "Languages.h"
#include "SpellDictionary.h"
#include "SpellDictionaryFiles.h"
#include "Thesaurus.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {

const QString kSpanish = QStringLiteral("es");
constexpr int kMostSuggestions = 8;

QString failureOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

QString nameInText(const QString& code) { return vexa::languageNameOfCode(code).toLower(); }

// Hunspell's stems of a word other than the word, and whether the word is
// not a base form itself.
QStringList baseFormsOf(SpellDictionary* spelling, const QString& word, bool* inflected)
{
    QStringList forms;
    *inflected = false;
    if (!spelling)
        return forms;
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

LocalDictionary::LocalDictionary(LocalDictionaryPaths paths, QObject* parent)
    : QObject(parent)
    , m_paths(std::move(paths))
{
    m_pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
}

LocalDictionary::~LocalDictionary()
{
    // Closing the window does not wait for indexes nobody will read.
    m_stopping.store(true);
    m_pool.waitForDone();
}

void LocalDictionary::prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;

    // What a look-up waits for, Hunspell first, which takes longest; the
    // indexes of translations start once all of it is open, so that the
    // first look-up has the processors meanwhile.
    std::vector<std::function<void()>> openings;
    auto open = [&openings](std::function<void()> work) { openings.push_back(std::move(work)); };

    // Hunspell takes longest: first. A context menu may have opened these already.
    if ((!m_spellingSource || !m_spellingSource(kSpanish)) && !m_spelling[kSpanish].tried) {
        OwnResource& spelling = m_spelling[kSpanish];
        spelling.tried = true;
        const SpellDictionaryFiles files = vexa::spellDictionaryFilesFor(kSpanish, m_paths.hunspell);
        open([&spelling, files] {
            try {
                spelling.spelling = std::make_unique<SpellDictionary>(files.aff, files.dic);
            } catch (const std::exception& e) {
                spelling.failure = failureOf(e);
            }
        });
    }
    OwnResource& thesaurus = m_thesauri[kSpanish];
    if (!thesaurus.tried) {
        thesaurus.tried = true;
        const QDir thesauri(m_paths.thesauri);
        const QString name = vexa::languageOfCode(kSpanish)->thesaurus;
        open([&thesaurus, idx = thesauri.filePath(name + QStringLiteral(".idx")),
                 dat = thesauri.filePath(name + QStringLiteral(".dat"))] {
            try {
                thesaurus.thesaurus = std::make_unique<Thesaurus>(idx, dat);
            } catch (const std::exception& e) {
                thesaurus.failure = failureOf(e);
            }
        });
    }

    const QString spanish = vexa::languageOfCode(kSpanish)->freedict;
    const QDir dictd(m_paths.dictd);
    for (const Language& l : vexa::languages()) {
        if (l.code == kSpanish || l.freedict.isEmpty())
            continue;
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
        open([&b] {
            try {
                b.database = std::make_unique<DictdDatabase>(b.indexPath, b.dataPath);
            } catch (const std::exception& e) {
                b.failure = failureOf(e);
            }
        });
    }
    // Spanish words are looked up in the dictionaries into Spanish too, read
    // backwards. The index for that reads the files on its own.
    for (const std::unique_ptr<Bilingual>& owned : m_bilingual) {
        Bilingual& b = *owned;
        if (!b.present || b.to != kSpanish)
            continue;
        b.indexing = true;
        m_indexings.push_back([this, &b] {
            try {
                b.index = DictdDatabase::buildTranslationIndex(b.indexPath, b.dataPath, &m_stopping);
            } catch (const std::exception& e) {
                b.indexFailure = failureOf(e);
            }
            b.indexed.store(true, std::memory_order_release);
            QMetaObject::invokeMethod(this, &LocalDictionary::takeIndexes, Qt::QueuedConnection);
        });
    }

    m_openings = int(openings.size());
    m_openingsLeft.store(m_openings);
    for (std::function<void()>& work : openings) {
        m_pool.start([this, work = std::move(work)] {
            work();
            m_opened.release();
            if (m_openingsLeft.fetch_sub(1) == 1) {
                for (const std::function<void()>& indexing : m_indexings)
                    m_pool.start(indexing);
            }
        });
    }
    if (openings.empty()) {
        for (const std::function<void()>& indexing : m_indexings)
            m_pool.start(indexing);
    }
}

void LocalDictionary::waitUntilOpen()
{
    prepare();
    if (m_openings > 0) {
        m_opened.acquire(m_openings);
        m_openings = 0;
    }
    takeIndexes();
}

void LocalDictionary::waitUntilComplete()
{
    prepare();
    m_pool.waitForDone();
    waitUntilOpen();
}

void LocalDictionary::takeIndexes()
{
    // Only once the databases are open: the index goes into one.
    if (m_openings > 0)
        return;
    bool waiting = false;
    for (const std::unique_ptr<Bilingual>& owned : m_bilingual) {
        Bilingual& b = *owned;
        if (!b.indexing)
            continue;
        if (!b.indexed.load(std::memory_order_acquire)) {
            waiting = true;
            continue;
        }
        b.indexing = false;
        if (!b.indexFailure.isEmpty() && b.failure.isEmpty())
            b.failure = b.indexFailure;
        if (b.database && !b.database->setTranslationIndex(std::move(b.index)) && b.failure.isEmpty())
            b.failure = QStringLiteral("%1 cambió mientras se leía: sus traducciones no se buscan al revés hasta "
                                       "que se abra de nuevo el programa")
                            .arg(b.indexPath);
    }
    if (!waiting && m_prepared && !m_announced) {
        m_announced = true;
        // Not from inside a look-up that found the indexes ready.
        QMetaObject::invokeMethod(this, &LocalDictionary::translationsIndexed, Qt::QueuedConnection);
    }
}

Thesaurus* LocalDictionary::thesaurus(const QString& code, QString* missing)
{
    // Workers may be opening the Spanish one; if nobody asked them, it opens here.
    if (code == kSpanish && m_prepared)
        waitUntilOpen();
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
    if (!r.thesaurus && missing) {
        const bool present = !file.isEmpty() && QFileInfo::exists(dir.filePath(file + QStringLiteral(".idx")));
        *missing = present && !r.failure.isEmpty()
            ? r.failure
            : QStringLiteral("Sin diccionario de sinónimos de %1 en este equipo").arg(nameInText(code));
    }
    return r.thesaurus.get();
}

SpellDictionary* LocalDictionary::spelling(const QString& code)
{
    if (m_spellingSource) {
        if (SpellDictionary* shared = m_spellingSource(code))
            return shared;
    }
    if (code == kSpanish && m_prepared)
        waitUntilOpen();
    OwnResource& r = m_spelling[code];
    if (!r.tried) {
        r.tried = true;
        const SpellDictionaryFiles files = vexa::spellDictionaryFilesFor(code, m_paths.hunspell);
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

QList<SynonymGroup> LocalDictionary::synonymGroups(Thesaurus& thesaurus, SpellDictionary* spelling, const QString& word,
    QStringList* baseForms, bool* inflected, QString* damaged)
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
            if (damaged && damaged->isEmpty())
                *damaged = failureOf(e);
            return QList<SynonymSense>();
        }
    };
    QList<SynonymGroup> groups;
    const QList<SynonymSense> own = lookUp(word);
    if (!own.isEmpty())
        groups << SynonymGroup { word, false, own };
    if (isInflected || own.isEmpty()) {
        for (const QString& form : forms) {
            const QList<SynonymSense> senses = lookUp(form);
            if (!senses.isEmpty())
                groups << SynonymGroup { form, true, senses };
        }
    }
    return groups;
}

LocalDictionary::Synonyms LocalDictionary::synonyms(const QString& code, const QString& word)
{
    Synonyms result;
    Thesaurus* t = thesaurus(code, &result.missing);
    if (!t)
        return result;
    result.groups = synonymGroups(*t, spelling(code), vexa::collapsedBlanks(word), nullptr, nullptr, &result.missing);
    return result;
}

LocalDictionary::Bilingual* LocalDictionary::bilingual(const QString& from, const QString& to)
{
    for (const std::unique_ptr<Bilingual>& b : m_bilingual) {
        if (b->from == from && b->to == to && b->database)
            return b.get();
    }
    return nullptr;
}

QList<BilingualEntry> LocalDictionary::lookUpIn(Bilingual& b, const QString& word, QStringList& missing)
{
    try {
        return b.database->lookUp(word);
    } catch (const std::exception& e) {
        // A damaged entry: the dictionary is left out from now on.
        b.failure = failureOf(e);
        b.database.reset();
        missing << b.failure;
        return {};
    }
}

DictionaryAnswer LocalDictionary::lookUp(const QString& typed)
{
    waitUntilOpen();
    DictionaryAnswer answer;
    const QString word = vexa::collapsedBlanks(typed);
    answer.word = word;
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
        answer.missing << (present && !failure.isEmpty()
                ? failure
                : QStringLiteral("Sin diccionario ortográfico de español en este equipo: no se buscan formas base"));
    }

    const QStringList forms = QStringList { word } + answer.baseForms;
    for (const Language& l : vexa::languages()) {
        if (l.code == kSpanish || l.freedict.isEmpty())
            continue;
        bool anyPresent = false;
        for (const std::unique_ptr<Bilingual>& b : m_bilingual) {
            if (b->from != l.code && b->to != l.code)
                continue;
            anyPresent = anyPresent || b->present;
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

        if (Bilingual* b = bilingual(l.code, kSpanish)) {
            TranslationRow row;
            row.form = word;
            addSenses(row, lookUpIn(*b, word, answer.missing));
            if (!row.senses.isEmpty())
                answer.intoSpanish << TranslationGroup { l.code, { row } };
        }
    }

    if (answer.foundNothing() && answer.pending.isEmpty() && spanish)
        answer.suggestions = spanish->suggestions(word, kMostSuggestions);
    return answer;
}
