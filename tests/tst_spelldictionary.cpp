/*
 * Tests the spell-checking layer: SpellDictionary reading an .aff and .dic pair and judging or
 * suggesting words, SpellDictionaries loading on a worker thread with counted acquire and release,
 * and IgnoredWords. Installed system dictionaries come through the dictionary helper, which keeps
 * each one in m_loaded for the whole run, so rows of one language share a single load. Blocking or
 * missing files are made in temporary folders. HeldLanguage puts a named pipe where the .aff
 * should be, so a load stops in the worker until the test lets it go, which shows which loads were
 * started at all.
 */
#include "Exception.h"
#include "IgnoredWords.h"
#include "Languages.h"
#include "SpellDictionaries.h"
#include "SpellDictionary.h"
#include "SpellDictionaryFiles.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A language whose .aff file is a named pipe and whose .dic file is missing:
// reading it stops in the worker until the test lets it go, and then fails.
class HeldLanguage {
public:
    // The pipe goes where spellDictionaryFilesFor puts this code's .aff inside dir. If it cannot
    // be made, qFatal ends the whole run.
    HeldLanguage(const QTemporaryDir& dir, const QString& code)
        : m_path(QFile::encodeName(vexa::spellDictionaryFilesFor(code, dir.path()).aff))
    {
        if (::mkfifo(m_path.constData(), 0600) != 0)
            qFatal("mkfifo %s failed", m_path.constData());
    }
    // A test that fails early leaves no worker waiting, now or later: a
    // reader and writer at once never waits, and lets any waiting reader go.
    ~HeldLanguage()
    {
        const int fd = ::open(m_path.constData(), O_RDWR | O_NONBLOCK);
        ::unlink(m_path.constData());
        if (fd >= 0)
            ::close(fd);
    }
    HeldLanguage(const HeldLanguage&) = delete;
    HeldLanguage& operator=(const HeldLanguage&) = delete;
    // Lets a worker waiting on the file go on (it then finds no .dic file);
    // true from then on. False while nobody has the file open for reading.
    bool letGo()
    {
        if (m_letGo)
            return true;
        // Opening for writing without blocking fails while there is no reader, which is how false
        // tells that no worker is waiting. Closing the only writer gives the reader end of file.
        const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        ::close(fd);
        m_letGo = true;
        return true;
    }

private:
    QByteArray m_path;
    // Set once a reader was released, so later calls return true without opening again.
    bool m_letGo = false;
};

// The real dictionary of a language, linked into another folder.
bool linkInstalled(const QTemporaryDir& dir, const QString& code)
{
    // Creates symbolic links for both files. Returns false if either link fails.
    const SpellDictionaryFiles from = vexa::spellDictionaryFilesFor(code, vexa::systemSpellDictionaryDirectory());
    const SpellDictionaryFiles to = vexa::spellDictionaryFilesFor(code, dir.path());
    return QFile::link(from.aff, to.aff) && QFile::link(from.dic, to.dic);
}

} // namespace

// The Hunspell dictionaries of Debian's packages as the program reads them:
// verdicts, charsets, suggestions, the table of files, reading in the
// background, and what a missing or broken dictionary does.
class tst_SpellDictionary : public QObject {
    Q_OBJECT
private slots:
    void everyLanguageHasAnInstalledDictionary();
    void verdicts_data();
    void verdicts();
    void suggestions_data();
    void suggestions();
    void brokenFiles_data();
    void brokenFiles();
    void loadsInTheBackground();
    void loadsNobodyWantsAreDropped();
    void destructionWaitsForNoLoad();
    void unusedDictionariesKeepTheLastFew();
    void wordsOutsideTheCharset_data();
    void wordsOutsideTheCharset();
    void missingDictionaryWarnsOnce_data();
    void missingDictionaryWarnsOnce();
    void ignoredWords_data();
    void ignoredWords();

private:
    SpellDictionary* dictionary(const QString& code);
    // Dictionaries read so far, keyed by language code and kept until the test object is
    // destroyed.
    std::map<QString, std::unique_ptr<SpellDictionary>> m_loaded;
};

SpellDictionary* tst_SpellDictionary::dictionary(const QString& code)
{
    // operator[] makes an empty slot on first use. A constructor that throws leaves it empty, so
    // the next call tries again.
    auto& slot = m_loaded[code];
    if (!slot) {
        const SpellDictionaryFiles files = vexa::spellDictionaryFilesFor(code, vexa::systemSpellDictionaryDirectory());
        slot = std::make_unique<SpellDictionary>(files.aff, files.dic);
    }
    return slot.get();
}

void tst_SpellDictionary::everyLanguageHasAnInstalledDictionary()
{
    // Every language the program lists must resolve to files that exist. ja is expected to have no
    // valid entry in the table of files.
    for (const QString& entry : vexa::languageEntries()) {
        const QString code = vexa::languageCode(entry);
        const SpellDictionaryFiles files = vexa::spellDictionaryFilesFor(code, vexa::systemSpellDictionaryDirectory());
        QVERIFY2(files.isValid(), qPrintable(code));
        QVERIFY2(QFile::exists(files.aff) && QFile::exists(files.dic), qPrintable(files.dic));
    }
    QVERIFY(!vexa::spellDictionaryFilesFor(QStringLiteral("ja"), vexa::systemSpellDictionaryDirectory()).isValid());
}

// clang-format off
void tst_SpellDictionary::verdicts_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("correct");

    QTest::newRow("es accent missing") << "es" << "cancion" << false;
    // _qs builds QStrings from UTF-16 literals, so non-ASCII letters reach the dictionary
    // unchanged.
    QTest::newRow("es accent present") << "es" << u"canción"_qs << true;
    QTest::newRow("es all capitals") << "es" << u"ESPAÑA"_qs << true;
    QTest::newRow("es proper name") << "es" << "Madrid" << true;
    QTest::newRow("es proper name in small letters") << "es" << "madrid" << false;
    // An accent written as a separate combining mark must be judged like the composed letter.
    QTest::newRow("es decomposed accent") << "es" << u"cancio\u0301n"_qs << true;
    QTest::newRow("es hyphenated") << "es" << u"franco-alemán"_qs << true;
    QTest::newRow("ca apostrophe") << "ca" << "l'estiu" << true;
    QTest::newRow("ca typographic apostrophe") << "ca" << u"l’estiu"_qs << true;
    QTest::newRow("ca middle dot") << "ca" << u"col·lecció"_qs << true;
    QTest::newRow("en name with apostrophe") << "en" << "O'Donnell" << true;
    // The no and ga dictionaries use ISO8859-1 (checked in wordsOutsideTheCharset). Letters in
    // that charset pass, and one letter outside it makes the whole word wrong.
    QTest::newRow("no ISO-8859-1 letters") << "no" << u"blåbærsyltetøy"_qs << true;
    QTest::newRow("no same word without its letters") << "no" << "blabaersyltetoy" << false;
    QTest::newRow("no letter outside its charset") << "no" << u"blåbærsyltetøł"_qs << false;
    // The typographic apostrophe is outside that charset, yet the word is correct.
    QTest::newRow("ga typographic apostrophe outside its charset") << "ga" << u"d’fhéach"_qs << true;
    QTest::newRow("ga ISO-8859-1 capital") << "ga" << u"Éireannach"_qs << true;
    QTest::newRow("ga without the accent") << "ga" << "Eireannach" << false;
    QTest::newRow("de") << "de" << u"Straße"_qs << true;
    QTest::newRow("fr") << "fr" << u"aujourd’hui"_qs << true;
    QTest::newRow("pt") << "pt" << u"coração"_qs << true;
    QTest::newRow("it") << "it" << u"città"_qs << true;
    QTest::newRow("gl") << "gl" << u"galego"_qs << true;
    QTest::newRow("sv") << "sv" << u"smörgås"_qs << true;
    QTest::newRow("da") << "da" << u"rødgrød"_qs << true;
    QTest::newRow("is") << "is" << u"þjóð"_qs << true;
    QTest::newRow("nl") << "nl" << u"fiets"_qs << true;
    QTest::newRow("en rejects Spanish") << "en" << u"canción"_qs << false;
}
// clang-format on

void tst_SpellDictionary::verdicts()
{
    QFETCH(QString, code);
    QFETCH(QString, word);
    QFETCH(bool, correct);
    SpellDictionary* d = nullptr;
    // Loading may throw, so it is wrapped. On failure the macro returns before d is used.
    QVERIFY_THROWS_NO_EXCEPTION(d = dictionary(code));
    QCOMPARE(d->isCorrect(word), correct);
    // The remembered verdict is the same.
    QCOMPARE(d->isCorrect(word), correct);
}

// clang-format off
void tst_SpellDictionary::suggestions_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("expected");

    QTest::newRow("es") << "es" << "cancion" << u"canción"_qs;
    QTest::newRow("no, back from ISO-8859-1") << "no" << u"blåbærsyltetoy"_qs << u"blåbærsyltetøy"_qs;
    QTest::newRow("ga, back from ISO-8859-1") << "ga" << "Eireannach" << u"Éireannach"_qs;
}
// clang-format on

void tst_SpellDictionary::suggestions()
{
    QFETCH(QString, code);
    QFETCH(QString, word);
    QFETCH(QString, expected);
    SpellDictionary* d = nullptr;
    QVERIFY_THROWS_NO_EXCEPTION(d = dictionary(code));
    // At most 6 suggestions are asked for. The list must hold the expected word, never the input
    // itself, and keep to the limit, also with a limit of 1.
    const QStringList found = d->suggestions(word, 6);
    QVERIFY2(found.contains(expected), qPrintable(found.join(u',')));
    QVERIFY(!found.contains(word));
    QVERIFY(found.size() <= 6);
    QVERIFY(d->suggestions(word, 1).size() <= 1);
}

// clang-format off
void tst_SpellDictionary::wordsOutsideTheCharset_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("correct");
    QTest::addColumn<bool>("suggested"); // whether replacements are offered

    // A character the charset lacks must not become another word ("huł" is
    // not "hu?"), in the verdict or in what is suggested.
    QTest::newRow("no, l with stroke") << "no" << u"huł"_qs << false << false;
    QTest::newRow("no, l with stroke at the start") << "no" << u"łue"_qs << false << false;
    QTest::newRow("no, oe ligature") << "no" << u"œvelse"_qs << false << false;
    // A character outside the BMP is a surrogate pair in QString, and it must still be rejected
    // like the single foreign letters.
    QTest::newRow("no, letter outside the BMP") << "no" << u"hu\U0001D51E"_qs << false << false;
    QTest::newRow("no, misspelt in its charset") << "no" << u"blåbærsyltetoy"_qs << false << true;
    QTest::newRow("no, correct in its charset") << "no" << u"blåbærsyltetøy"_qs << true << false;
    QTest::newRow("ga, dotted b") << "ga" << u"\u1E03ean"_qs << false << false;
    QTest::newRow("ga, long s") << "ga" << u"\u017Fl\u00E1inte"_qs << false << false;
    QTest::newRow("ga, misspelt in its charset") << "ga" << "Eireannach" << false << true;
    QTest::newRow("ga, typographic apostrophe made plain") << "ga" << u"d’fhéach"_qs << true << false;
}
// clang-format on

void tst_SpellDictionary::wordsOutsideTheCharset()
{
    QFETCH(QString, code);
    QFETCH(QString, word);
    QFETCH(bool, correct);
    QFETCH(bool, suggested);
    SpellDictionary* d = nullptr;
    QVERIFY_THROWS_NO_EXCEPTION(d = dictionary(code));
    // Every row uses an ISO8859-1 dictionary, so the rows test the step from Unicode into that
    // charset.
    QCOMPARE(d->encoding(), QStringLiteral("ISO8859-1"));
    QCOMPARE(d->isCorrect(word), correct);
    // Suggestions are checked only for rejected words.
    if (correct)
        return;
    const QStringList found = d->suggestions(word, 6);
    // When suggested is true the list must be non-empty; when it is false the list must be empty.
    QVERIFY2(found.isEmpty() != suggested, qPrintable(found.join(u',')));
}

// clang-format off
void tst_SpellDictionary::brokenFiles_data()
{
    QTest::addColumn<QByteArray>("aff"); // empty: no file
    QTest::addColumn<QByteArray>("dic");
    QTest::addColumn<bool>("loads");

    QTest::newRow("good") << QByteArray("SET UTF-8\n") << QByteArray("2\nhola\nadiós\n") << true;
    QTest::newRow("ISO-8859-15") << QByteArray("SET ISO8859-15\n") << QByteArray("1\n\xA4uro\n") << true;
    QTest::newRow("no aff file") << QByteArray() << QByteArray("1\nhola\n") << false;
    QTest::newRow("no dic file") << QByteArray("SET UTF-8\n") << QByteArray() << false;
    // The first line of a .dic must be the word count. Without it, loading throws.
    QTest::newRow("dic without a word count") << QByteArray("SET UTF-8\n") << QByteArray("hola\nadiós\n") << false;
    QTest::newRow("unknown charset") << QByteArray("SET X-NO-SUCH-CHARSET\n") << QByteArray("1\nhola\n") << false;
}
// clang-format on

void tst_SpellDictionary::brokenFiles()
{
    QFETCH(QByteArray, aff);
    QFETCH(QByteArray, dic);
    QFETCH(bool, loads);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString affPath = dir.filePath(QStringLiteral("xx.aff"));
    const QString dicPath = dir.filePath(QStringLiteral("xx.dic"));
    // Empty content writes no file, which is how the missing-file rows are made.
    for (const auto& [path, content] : { std::pair { affPath, aff }, std::pair { dicPath, dic } }) {
        if (content.isEmpty())
            continue;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    if (!loads) {
        // Every failing row must throw Exception from the constructor.
        QVERIFY_THROWS_EXCEPTION(Exception, SpellDictionary(affPath, dicPath));
        return;
    }
    std::unique_ptr<SpellDictionary> d;
    QVERIFY_THROWS_NO_EXCEPTION(d = std::make_unique<SpellDictionary>(affPath, dicPath));
    // The only UTF-8 row that loads holds hola and adiós; the other loading row is the ISO8859-15
    // one.
    if (d->encoding() == QLatin1String("UTF-8")) {
        QVERIFY(d->isCorrect(u"adiós"_qs));
        QVERIFY(!d->isCorrect(u"adios"_qs));
    } else {
        // A word the charset lacks is unknown, and the next word is judged
        // on its own.
        QVERIFY(!d->isCorrect(u"łuro"_qs));
        // The dic's one word is stored as raw ISO8859-15 bytes, and it is expected to match in its
        // Unicode form.
        QVERIFY(d->isCorrect(u"€uro"_qs));
    }
}

void tst_SpellDictionary::loadsInTheBackground()
{
    // With no folder given, the system dictionaries are used.
    SpellDictionaries dictionaries;
    QSignalSpy ready(&dictionaries, &SpellDictionaries::ready);
    QCOMPARE(dictionaries.status(QStringLiteral("gl")), SpellDictionaries::Status::NotRequested);
    dictionaries.acquire(QStringLiteral("gl"));
    // Asking returns at once; the dictionary arrives through the event loop.
    QCOMPARE(dictionaries.status(QStringLiteral("gl")), SpellDictionaries::Status::Loading);
    QVERIFY(!dictionaries.dictionary(QStringLiteral("gl")));
    // A second acquire while the load runs starts no second load: only one ready signal follows.
    dictionaries.acquire(QStringLiteral("gl"));
    QVERIFY(ready.wait(60000));
    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready.at(0).at(0).toString(), QStringLiteral("gl"));
    QCOMPARE(dictionaries.status(QStringLiteral("gl")), SpellDictionaries::Status::Ready);
    SpellDictionary* d = dictionaries.dictionary(QStringLiteral("gl"));
    QVERIFY(d);
    QVERIFY(d->isCorrect(QStringLiteral("galego")));
    // Acquiring a dictionary that is already ready emits nothing more. The short wait lets a
    // queued signal arrive if there is one.
    dictionaries.acquire(QStringLiteral("gl"));
    QTest::qWait(20);
    QCOMPARE(ready.size(), 1);
}

void tst_SpellDictionary::loadsNobodyWantsAreDropped()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // es and en block on their pipes, and fr links to the installed files in the same folder.
    HeldLanguage es(dir, QStringLiteral("es"));
    HeldLanguage en(dir, QStringLiteral("en"));
    QVERIFY(linkInstalled(dir, QStringLiteral("fr")));
    SpellDictionaries dictionaries(dir.path());
    // Spanish goes to the worker, which waits on it; the others wait for it.
    dictionaries.acquire(QStringLiteral("es"));
    dictionaries.acquire(QStringLiteral("en"));
    dictionaries.acquire(QStringLiteral("fr"));
    // en is queued but not started.
    QCOMPARE(dictionaries.status(QStringLiteral("en")), SpellDictionaries::Status::Loading);
    // Releasing the only request for a load that has not started drops it at once.
    dictionaries.release(QStringLiteral("en"));
    QCOMPARE(dictionaries.status(QStringLiteral("en")), SpellDictionaries::Status::NotRequested);
    // One release of two leaves French wanted.
    dictionaries.acquire(QStringLiteral("fr"));
    dictionaries.release(QStringLiteral("fr"));

    // es then finds no .dic and warns. ignoreMessage expects that warning.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("^Revisión ortográfica sin diccionario de «es»")));
    // QTRY is used because the worker opens the pipe some time after acquire, and letGo fails
    // until it does.
    QTRY_VERIFY_WITH_TIMEOUT(es.letGo(), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(dictionaries.status(QStringLiteral("fr")), SpellDictionaries::Status::Ready, 60000);
    QCOMPARE(dictionaries.status(QStringLiteral("es")), SpellDictionaries::Status::Missing);
    // English was never started: nobody waits on its file (had it started
    // before French, it would wait there still).
    QVERIFY(!en.letGo());
    QCOMPARE(dictionaries.status(QStringLiteral("en")), SpellDictionaries::Status::NotRequested);
}

void tst_SpellDictionary::destructionWaitsForNoLoad()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList codes { "es", "en", "fr" };
    std::vector<std::unique_ptr<HeldLanguage>> held;
    for (const QString& code : codes)
        held.push_back(std::make_unique<HeldLanguage>(dir, code));
    // Three loads are requested: es blocks in the worker on its pipe, and the others queue behind
    // it.
    auto dictionaries = std::make_unique<SpellDictionaries>(dir.path());
    for (const QString& code : codes)
        dictionaries->acquire(code);

    // Should the destructor wait after all, the watchdog lets every load go
    // after a minute so that the test fails instead of hanging.
    std::mutex lock;
    std::condition_variable changed;
    bool destroyed = false;
    std::atomic<bool> rescued = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> locked(lock);
        // With the predicate, wait_for returns true once destroyed is set, so a prompt destructor
        // ends the watchdog here.
        if (changed.wait_for(locked, std::chrono::seconds(60), [&] { return destroyed; }))
            return;
        rescued = true;
        // The lock is dropped around letGo so that the main thread can set destroyed between
        // rounds.
        while (!destroyed) {
            locked.unlock();
            for (const auto& h : held)
                h->letGo();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            locked.lock();
        }
    });
    // Spanish is held in the worker, English and French wait for it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Revisión ortográfica")));
    // Destroying with a load held in the worker must return without waiting for it.
    dictionaries.reset();
    {
        const std::lock_guard<std::mutex> locked(lock);
        destroyed = true;
    }
    changed.notify_all();
    watchdog.join();
    QVERIFY2(!rescued, "the destructor waited for a load");

    // The load that was running ends in the worker and tells nobody.
    QTRY_VERIFY_WITH_TIMEOUT(held.at(0)->letGo(), 60000);
    // The worker runs on the global thread pool. Waiting for it and then running events makes a
    // late warning show up before the test ends.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCoreApplication::processEvents();
    // The waiting ones were dropped: none of them was ever started.
    for (qsizetype i = 1; i < codes.size(); ++i)
        QVERIFY2(!held.at(i)->letGo(), qPrintable(codes.at(i)));
}

void tst_SpellDictionary::unusedDictionariesKeepTheLastFew()
{
    SpellDictionaries dictionaries;
    QStringList codes;
    // kKeptUnused + 2 codes, written K+2. All but the last are released once, leaving K+1 unused,
    // so exactly one must be freed.
    for (const QString& entry : vexa::languageEntries().mid(0, SpellDictionaries::kKeptUnused + 2))
        codes << vexa::languageCode(entry);
    auto readyNow = [&](const QString& code) {
        return dictionaries.status(code) == SpellDictionaries::Status::Ready && dictionaries.dictionary(code);
    };
    for (const QString& code : codes) {
        dictionaries.acquire(code);
        // Each load must finish before the next acquire, so the codes are ready in list order.
        QTRY_VERIFY_WITH_TIMEOUT(readyNow(code), 60000);
    }
    // In use, none is freed, however many there are.
    for (const QString& code : codes)
        QVERIFY2(readyNow(code), qPrintable(code));

    // Used twice and released once, the last one stays in use.
    const QString twice = codes.last();
    dictionaries.acquire(twice);
    for (const QString& code : codes)
        dictionaries.release(code);
    QVERIFY(readyNow(twice));
    const QStringList unused = codes.mid(0, codes.size() - 1);
    // Released in the order they were acquired, the oldest unused ones go first: (K+1) - K = 1, so
    // only unused.at(0) is freed.
    const qsizetype freed = unused.size() - SpellDictionaries::kKeptUnused;
    for (qsizetype i = 0; i < unused.size(); ++i) {
        if (i < freed) {
            QCOMPARE(dictionaries.status(unused.at(i)), SpellDictionaries::Status::NotRequested);
            QVERIFY(!dictionaries.dictionary(unused.at(i)));
        } else {
            QVERIFY2(readyNow(unused.at(i)), qPrintable(unused.at(i)));
        }
    }

    // A kept one used again is there at once and no longer counts as unused:
    // freeing goes on from the next oldest.
    QSignalSpy ready(&dictionaries, &SpellDictionaries::ready);
    // again is the oldest kept one. Acquiring it reuses it with no load and no ready signal.
    const QString again = unused.at(freed);
    dictionaries.acquire(again);
    QVERIFY(readyNow(again));
    // twice joins the unused and brings their count back to K, so nothing is freed.
    dictionaries.release(twice);
    QVERIFY(readyNow(twice));
    QVERIFY(readyNow(again));
    QCOMPARE(dictionaries.status(unused.at(freed + 1)), SpellDictionaries::Status::Ready);
    // unused.at(0) was freed, so it loads anew, giving the single ready signal counted at the end.
    dictionaries.acquire(unused.at(0));
    QTRY_VERIFY_WITH_TIMEOUT(readyNow(unused.at(0)), 60000);
    dictionaries.release(unused.at(0));
    // Its release makes K+1 unused. The oldest by release, unused.at(freed + 1), is freed, while
    // again stays because it is in use.
    QCOMPARE(dictionaries.status(unused.at(freed + 1)), SpellDictionaries::Status::NotRequested);
    QVERIFY(readyNow(again));
    QCOMPARE(ready.size(), 1);
}

// clang-format off
void tst_SpellDictionary::missingDictionaryWarnsOnce_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("emptyDirectory");
    QTest::newRow("files missing") << "es" << true;
    QTest::newRow("language without a dictionary") << "ja" << false;
}
// clang-format on

void tst_SpellDictionary::missingDictionaryWarnsOnce()
{
    QFETCH(QString, code);
    QFETCH(bool, emptyDirectory);
    QTemporaryDir empty;
    // The files-missing row gets an empty folder. ja uses the system folder, where it has no files
    // at all.
    SpellDictionaries dictionaries(emptyDirectory ? empty.path() : vexa::systemSpellDictionaryDirectory());
    QSignalSpy ready(&dictionaries, &SpellDictionaries::ready);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Revisión ortográfica sin diccionario")));
    dictionaries.acquire(code);
    QTRY_COMPARE_WITH_TIMEOUT(dictionaries.status(code), SpellDictionaries::Status::Missing, 60000);
    // Asking again says nothing more (an unexpected warning fails the test).
    dictionaries.release(code);
    dictionaries.acquire(code);
    // The short wait gives a queued warning or signal time to show up.
    QTest::qWait(20);
    QCOMPARE(dictionaries.status(code), SpellDictionaries::Status::Missing);
    QVERIFY(!dictionaries.dictionary(code));
    // A missing dictionary never signals ready.
    QCOMPARE(ready.size(), 0);
}

// clang-format off
void tst_SpellDictionary::ignoredWords_data()
{
    QTest::addColumn<QString>("ignored");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("contained");

    // Small letters cover the capitalised and all-capitals forms. A capitalised word covers only
    // all capitals. Other mixes and other words are not covered.
    QTest::newRow("same word") << u"tavolín"_qs << u"tavolín"_qs << true;
    QTest::newRow("small letters cover capitalised") << u"tavolín"_qs << u"Tavolín"_qs << true;
    QTest::newRow("small letters cover capitals") << u"tavolín"_qs << u"TAVOLÍN"_qs << true;
    QTest::newRow("small letters do not cover odd mixes") << u"tavolín"_qs << u"taVolín"_qs << false;
    QTest::newRow("capitalised covers capitals") << u"Tavolín"_qs << u"TAVOLÍN"_qs << true;
    QTest::newRow("capitalised does not cover small letters") << u"Tavolín"_qs << u"tavolín"_qs << false;
    QTest::newRow("other word") << u"tavolín"_qs << u"tavolines"_qs << false;
}
// clang-format on

void tst_SpellDictionary::ignoredWords()
{
    QFETCH(QString, ignored);
    QFETCH(QString, word);
    QFETCH(bool, contained);
    IgnoredWords words;
    QSignalSpy added(&words, &IgnoredWords::added);
    words.add(ignored);
    // Adding the same word twice signals added only once.
    words.add(ignored);
    QCOMPARE(added.size(), 1);
    QCOMPARE(words.contains(word), contained);
}

QTEST_GUILESS_MAIN(tst_SpellDictionary)
#include "tst_spelldictionary.moc"
