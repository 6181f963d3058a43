/*
 * Tests LocalDictionary against the installed resources and against temporary directories that
 * hold copied, damaged or blocking files. The helpers in the anonymous namespace turn the
 * asynchronous callback API into plain calls by running this thread's event loop until the
 * callback fires, and flatten answer groups into word lists for the assertions. The shared
 * m_dictionary is prepared once in initTestCase and reused by the data-driven tests. Tests about
 * opening, ordering, damage or shutdown build their own LocalDictionary, some with redirected
 * LocalDictionaryPaths. The shutdown test relies on Linux's /proc/self/fd and a FIFO.
 */
#include "Languages.h"
#include "LocalDictionary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <fcntl.h>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Look-ups against the thesauri, Hunspell dictionaries and FreeDict
// dictionaries that scripts/vexa.sh installs, as the dictionary page and the
// text boxes' "Sinónimos" make them.
namespace {

// Keeps the order in which the sense lists its synonyms, so a QCOMPARE against a QStringList
// checks the order as well.
QStringList wordsOf(const SynonymSense& sense)
{
    QStringList words;
    for (const Synonym& s : sense.synonyms)
        words << s.word;
    return words;
}

// Returns the first group whose headword matches exactly, or nullptr if none does; the pointer is
// valid only while `groups` lives unchanged.
const SynonymGroup* groupOf(const QList<SynonymGroup>& groups, const QString& word)
{
    for (const SynonymGroup& g : groups) {
        if (g.word == word)
            return &g;
    }
    return nullptr;
}

// Same search as above, keyed by language code instead of headword.
const TranslationGroup* groupOf(const QList<TranslationGroup>& groups, const QString& language)
{
    for (const TranslationGroup& g : groups) {
        if (g.language == language)
            return &g;
    }
    return nullptr;
}

// Every translation of a language's group, forward and backward.
QStringList translationsOf(const QList<TranslationGroup>& groups, const QString& language)
{
    // An absent language gives an empty list, which answersAtOnceAndMoreWhenIndexed reads as "not
    // there".
    QStringList terms;
    const TranslationGroup* g = groupOf(groups, language);
    if (!g)
        return terms;
    // Each row adds its forward translations first and then what `reversed` holds, so both reading
    // directions land in one list.
    for (const TranslationRow& r : g->rows) {
        for (const BilingualSense& s : r.senses) {
            for (const BilingualTerm& t : s.translations)
                terms << t.term;
        }
        terms << r.reversed;
    }
    return terms;
}

// An empty `wanted` yields true; order and duplicates in either list are ignored.
bool containsAll(const QStringList& list, const QStringList& wanted)
{
    return std::all_of(wanted.cbegin(), wanted.cend(), [&](const QString& w) { return list.contains(w); });
}

// The answer as the window gets it: later, in this thread's event loop.
DictionaryAnswer lookUp(LocalDictionary& dictionary, const QString& word)
{
    // The optional tells "no answer yet" apart from an answer that is default-constructed or
    // empty.
    std::optional<DictionaryAnswer> answer;
    // The callback is bound to this local receiver, and destroying it on return keeps a late
    // answer from reaching the dead `answer`, as answersOnceOpenInTheOrderAsked checks with a
    // deleted receiver.
    QObject receiver;
    dictionary.lookUp(word, &receiver, [&](const DictionaryAnswer& a) { answer = a; });
    // qWaitFor processes events while it polls, which is what lets the queued answer arrive; on
    // the 60 s timeout it only warns and returns a default answer, so the test's assertions fail
    // instead of hanging.
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 60000))
        qWarning("no answer for %s", qPrintable(word));
    return answer.value_or(DictionaryAnswer {});
}

// Same pattern as lookUp, for the synonyms of one word in the thesaurus of the given language
// code.
LocalDictionary::Synonyms synonyms(LocalDictionary& dictionary, const QString& code, const QString& word)
{
    std::optional<LocalDictionary::Synonyms> answer;
    QObject receiver;
    dictionary.synonyms(code, word, &receiver, [&](const LocalDictionary::Synonyms& s) { answer = s; });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 60000))
        qWarning("no synonyms for %s", qPrintable(word));
    return answer.value_or(LocalDictionary::Synonyms {});
}

// How many descriptors of this process have the file open.
int openCount(const QString& path)
{
    // On Linux each entry here is a symbolic link from a descriptor number to what that descriptor
    // has open.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // The canonical path is compared because the link targets are absolute paths with no symbolic
    // links in them.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    // QDir::System keeps entries listed whose targets aren't ordinary files.
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
            ++count;
    }
    return count;
}

// Everything open and indexed.
bool complete(LocalDictionary& dictionary)
{
    // The spy is created before prepare() so that the signal is caught however soon it is emitted.
    QSignalSpy indexed(&dictionary, &LocalDictionary::translationsIndexed);
    dictionary.prepare();
    // True only if translationsIndexed arrived within 60 s.
    return indexed.wait(60000);
}

} // namespace

// QtTest runs the private slots in declaration order, and each `_data` slot supplies the rows of
// the test of the same name.
class tst_LocalDictionary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answersAtOnceAndMoreWhenIndexed();
    void baseForms_data();
    void baseForms();
    void synonymsBySense();
    void translations_data();
    void translations();
    void notesKeepTheirOwnBrackets_data();
    void notesKeepTheirOwnBrackets();
    void foundNowhere();
    void linksGiveBackTheirWord_data();
    void linksGiveBackTheirWord();
    void synonymsInEveryLanguage_data();
    void synonymsInEveryLanguage();
    void missingResourcesAreNamed();
    void damagedThesaurusEntryIsNamed();
    void answersOnceOpenInTheOrderAsked();
    void goingAwayWaitsForNoLoad();

private:
    // Prepared once by initTestCase and shared by every test that doesn't build its own instance.
    LocalDictionary m_dictionary;
};

// If preparation fails, QtTest skips every remaining test.
void tst_LocalDictionary::initTestCase() { QVERIFY(complete(m_dictionary)); }

void tst_LocalDictionary::answersAtOnceAndMoreWhenIndexed()
{
    // The first look-up does not wait for the index of translations: what
    // reading backwards would add is either there or announced.
    LocalDictionary fresh;
    // `fresh` is never prepared, so this spy counts the indexing that the first look-up itself
    // sets off.
    QSignalSpy indexed(&fresh, &LocalDictionary::translationsIndexed);
    const DictionaryAnswer first = lookUp(fresh, QStringLiteral("correr"));
    QVERIFY(!first.synonyms.isEmpty());
    // Spanish-English is read forwards and needs no index, so it is there at once.
    QVERIFY(translationsOf(first.fromSpanish, QStringLiteral("en")).contains(QStringLiteral("flow")));
    for (const QString& language :
        { QStringLiteral("fr"), QStringLiteral("it"), QStringLiteral("nl"), QStringLiteral("sv") }) {
        // Languages read only backwards must be either already in the answer or listed as pending;
        // `!=` rejects both and neither.
        const bool there = !translationsOf(first.fromSpanish, language).isEmpty();
        QVERIFY2(there != first.pending.contains(language), qPrintable(language));
    }
    // Exactly one indexing signal for the first look-up.
    QVERIFY(indexed.wait(60000));
    QCOMPARE(indexed.size(), 1);
    const DictionaryAnswer later = lookUp(fresh, QStringLiteral("correr"));
    QCOMPARE(later.pending, QStringList());
    QVERIFY(translationsOf(later.fromSpanish, QStringLiteral("fr")).contains(QStringLiteral("courir")));
    // The short wait lets any stray second signal arrive, proving that a look-up after indexing
    // does not index again.
    QTest::qWait(50);
    QCOMPARE(indexed.size(), 1);
}

// clang-format off
void tst_LocalDictionary::baseForms_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("inflected");
    QTest::addColumn<QStringList>("baseForms");
    QTest::addColumn<QString>("synonymsOf"); // whose synonyms come first
    QTest::newRow("past tense") << "corrieron" << true << QStringList { "correr" } << "correr";
    QTest::newRow("capitalised") << "Corrieron" << true << QStringList { "correr" } << "correr";
    QTest::newRow("imperfect with accent") << "llevábamos" << true << QStringList { "llevar" } << "llevar";
    // QCOMPARE on lists checks the order of the base forms too, here "casa" before "casar".
    QTest::newRow("plural of two words") << "casas" << true << QStringList { "casa", "casar" } << "casa";
    // A base form itself, that is also a form of another.
    QTest::newRow("noun and verb form") << "casa" << false << QStringList { "casar" } << "casa";
    QTest::newRow("base form") << "correr" << false << QStringList {} << "correr";
}
// clang-format on

void tst_LocalDictionary::baseForms()
{
    QFETCH(QString, word);
    QFETCH(bool, inflected);
    QFETCH(QStringList, baseForms);
    QFETCH(QString, synonymsOf);
    const DictionaryAnswer a = lookUp(m_dictionary, word);
    // All resources are installed, so nothing may be reported missing.
    QVERIFY2(a.missing.isEmpty(), qPrintable(a.missing.join(u'\n')));
    QCOMPARE(a.inflected, inflected);
    QCOMPARE(a.baseForms, baseForms);
    QVERIFY(!a.synonyms.isEmpty());
    QCOMPARE(a.synonyms.first().word, synonymsOf);
    // The first group is marked as a base form exactly when the word looked up was inflected.
    QCOMPARE(a.synonyms.first().baseForm, inflected);
}

void tst_LocalDictionary::synonymsBySense()
{
    // Senses as the thesaurus groups them, in its order; the Spanish one is
    // ISO-8859-1 ("hazaña").
    const DictionaryAnswer correr = lookUp(m_dictionary, QStringLiteral("correr"));
    const SynonymGroup* g = groupOf(correr.synonyms, QStringLiteral("correr"));
    QVERIFY(g);
    // Six senses, kept in the thesaurus's order.
    QCOMPARE(g->senses.size(), 6);
    QCOMPARE(wordsOf(g->senses.at(0)), QStringList({ "andar", "transcurrir", "pasar" }));
    QCOMPARE(wordsOf(g->senses.at(2)), QStringList({ "hazaña" }));
    QCOMPARE(g->senses.at(0).partOfSpeech, QString()); // "-" says nothing

    // Parts of speech and marks.
    const DictionaryAnswer abalorio = lookUp(m_dictionary, QStringLiteral("abalorio"));
    g = groupOf(abalorio.synonyms, QStringLiteral("abalorio"));
    QVERIFY(g);
    QCOMPARE(g->senses.at(0).partOfSpeech, QStringLiteral("f."));
    QCOMPARE(g->senses.at(1).partOfSpeech, QStringLiteral("m."));
    const QList<Synonym> third = g->senses.at(2).synonyms;
    // value(1) yields a default Synonym if the sense has fewer than two, so a short list fails the
    // comparison instead of crashing.
    QCOMPARE(third.value(1), (Synonym { QStringLiteral("cuentecilla"), QStringLiteral("NoRAE") }));

    // A phrase is one entry.
    const DictionaryAnswer phrase = lookUp(m_dictionary, QStringLiteral("sin  embargo"));
    // The double space in the query is collapsed to one before the phrase is looked up.
    QCOMPARE(phrase.word, QStringLiteral("sin embargo"));
    g = groupOf(phrase.synonyms, QStringLiteral("sin embargo"));
    QVERIFY(g);
    QVERIFY(wordsOf(g->senses.at(0)).contains(QStringLiteral("no obstante")));
    // The phrase is also translated as a whole.
    QVERIFY(containsAll(translationsOf(phrase.fromSpanish, QStringLiteral("fr")), { "cependant", "néanmoins" }));
}

// clang-format off
void tst_LocalDictionary::translations_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("fromSpanish"); // else the word read as another language's
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("some");
    // Spanish-English forward, and English-Spanish read backwards.
    QTest::newRow("es>en of a base form") << "corrieron" << true << "en" << QStringList { "flow", "run" };
    QTest::newRow("es>en backwards") << "correr" << true << "en" << QStringList { "run" };
    QTest::newRow("es>de") << "casa" << true << "de" << QStringList { "Haus" };
    // Only the dictionaries into Spanish: read backwards.
    QTest::newRow("es>fr backwards") << "correr" << true << "fr" << QStringList { "courir" };
    QTest::newRow("es>it backwards") << "casa" << true << "it" << QStringList { "casa" };
    QTest::newRow("es>nl backwards") << "casa" << true << "nl" << QStringList { "huis" };
    QTest::newRow("es>sv backwards") << "casa" << true << "sv" << QStringList { "hus" };
    QTest::newRow("es>pt") << "casa" << true << "pt" << QStringList { "casa" };
    QTest::newRow("en>es") << "house" << false << "en" << QStringList { "casa" };
    QTest::newRow("fr>es") << "courir" << false << "fr" << QStringList { "correr" };
    QTest::newRow("de>es, capitalised noun") << "haus" << false << "de" << QStringList { "casa" };
}
// clang-format on

void tst_LocalDictionary::translations()
{
    QFETCH(QString, word);
    QFETCH(bool, fromSpanish);
    QFETCH(QString, language);
    QFETCH(QStringList, some);
    const DictionaryAnswer a = lookUp(m_dictionary, word);
    // For a word read as another language's, `language` names the source side and the terms come
    // from intoSpanish.
    const QStringList found = translationsOf(fromSpanish ? a.fromSpanish : a.intoSpanish, language);
    QVERIFY2(containsAll(found, some), qPrintable(found.join(u',')));
    // With every resource installed, no row may report anything missing.
    QCOMPARE(a.missing, QStringList());
}

// clang-format off
void tst_LocalDictionary::notesKeepTheirOwnBrackets_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("note"); // as shown
    // Portuguese-Spanish writes this note in brackets of its own.
    QTest::newRow("note in brackets") << "casa" << "(local de moradia)";
    QTest::newRow("note that opens with brackets") << "logement" << "(Militaire) Action de loger des troupes";
    QTest::newRow("note without brackets") << "attaquer" << "(Assaillir par agression)";
}
// clang-format on

void tst_LocalDictionary::notesKeepTheirOwnBrackets()
{
    QFETCH(QString, word);
    QFETCH(QString, note);
    const QString html = vexa::answerHtml(lookUp(m_dictionary, word));
    // The note must be a whole text node between tags, HTML-escaped, which checks it as displayed.
    QVERIFY2(html.contains(u'>' + note.toHtmlEscaped() + u'<'), qPrintable(html));
    // A note that already has brackets is not wrapped again; the third row shows that one without
    // them gets them.
    QVERIFY2(!html.contains(QStringLiteral("((")), qPrintable(html));
}

void tst_LocalDictionary::foundNowhere()
{
    // A misspelling found in no dictionary; the spelling suggestions must still offer "casa".
    const DictionaryAnswer a = lookUp(m_dictionary, QStringLiteral("kasa"));
    QVERIFY(a.foundNothing());
    QVERIFY(a.baseForms.isEmpty());
    QVERIFY2(a.suggestions.contains(QStringLiteral("casa")), qPrintable(a.suggestions.join(u',')));
    const QString html = vexa::answerHtml(a);
    QVERIFY(html.contains(QStringLiteral("Los diccionarios de este equipo no tienen «kasa».")));
    // Suggestions are rendered as links in the "palabra:" form that wordOfLink reads back.
    QVERIFY(html.contains(QStringLiteral("<a href=\"palabra:casa\">casa</a>")));
}

// clang-format off
void tst_LocalDictionary::linksGiveBackTheirWord_data()
{
    QTest::addColumn<QString>("word");
    QTest::newRow("word") << "casa";
    QTest::newRow("phrase") << "sin embargo";
    QTest::newRow("accents") << "¿Qué pingüino?";
    // DICT servers and headwords hold words such as these.
    QTest::newRow("two slashes") << "//";
    QTest::newRow("starts with two slashes") << "//casa";
    QTest::newRow("starts with one") << "/casa";
    QTest::newRow("slash inside") << "y/o";
    QTest::newRow("colon") << "c:d";
    QTest::newRow("percent") << "50 %";
    QTest::newRow("escape-like") << "%2F";
    QTest::newRow("question and hash") << "¿sí? #1";
    QTest::newRow("dots") << "..";
    QTest::newRow("brackets and quotes") << "[a] \"b\" <c> 'd'";
}
// clang-format on

void tst_LocalDictionary::linksGiveBackTheirWord()
{
    QFETCH(QString, word);
    // Every row must survive the round trip word → link → word.
    const QUrl link = vexa::wordLink(word);
    QVERIFY2(link.isValid(), qPrintable(link.errorString()));
    QCOMPARE(vexa::wordOfLink(link), word);
    // As the page's text browser reads the link back from its HTML.
    const QString href = QString::fromLatin1(link.toEncoded());
    QVERIFY(!href.isEmpty());
    QCOMPARE(vexa::wordOfLink(QUrl(href)), word);
    // The HTML of a minimal answer for the word must carry this very href, escaped for HTML, so a
    // link read from the page decodes back to the word.
    QVERIFY(vexa::answerHtml(DictionaryAnswer { word, { word }, true, {}, {}, {}, {}, {}, {} })
                .contains(QStringLiteral("<a href=\"%1\">").arg(href.toHtmlEscaped())));
}

// clang-format off
void tst_LocalDictionary::synonymsInEveryLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("of"); // the word whose synonyms come first
    QTest::addColumn<bool>("baseForm");
    QTest::addColumn<QString>("some");
    QTest::addColumn<QString>("missing");
    QTest::newRow("en, base form") << "en" << "houses" << "house" << true << "home" << "";
    QTest::newRow("en, own entry of a form") << "en" << "running" << "running" << false << "moving" << "";
    QTest::newRow("en, capitalised") << "en" << "House" << "House" << false << "home" << "";
    QTest::newRow("fr") << "fr" << "maison" << "maison" << false << "demeure" << "";
    QTest::newRow("de") << "de" << "Haus" << "Haus" << false << "Gebäude" << "";
    // ISO-8859-1 thesauri.
    QTest::newRow("sv, latin-1") << "sv" << "glädje" << "glädje" << false << "lycka" << "";
    QTest::newRow("no, latin-1") << "no" << "hus" << "hus" << false << "bolig" << "";
    QTest::newRow("gl, latin-1") << "gl" << "abázcaro" << "abázcaro" << false << "abáboro" << "";
    // An empty `of` marks a language with no thesaurus: no groups, only the message.
    QTest::newRow("nl, none in Debian") << "nl" << "huis" << "" << false << "" << "Sin diccionario de sinónimos de holandés en este equipo";
    QTest::newRow("ga, none in Debian") << "ga" << "teach" << "" << false << "" << "Sin diccionario de sinónimos de irlandés en este equipo";
}
// clang-format on

void tst_LocalDictionary::synonymsInEveryLanguage()
{
    QFETCH(QString, code);
    QFETCH(QString, word);
    QFETCH(QString, of);
    QFETCH(bool, baseForm);
    QFETCH(QString, some);
    QFETCH(QString, missing);
    const LocalDictionary::Synonyms s = synonyms(m_dictionary, code, word);
    // Compared exactly, so a language with a thesaurus must report an empty message.
    QCOMPARE(s.missing, missing);
    if (of.isEmpty()) {
        QVERIFY(s.groups.isEmpty());
        return;
    }
    QVERIFY(!s.groups.isEmpty());
    QCOMPARE(s.groups.first().word, of);
    QCOMPARE(s.groups.first().baseForm, baseForm);
    QStringList all;
    for (const SynonymSense& sense : s.groups.first().senses)
        all << wordsOf(sense);
    // `some` is a single word that must occur in some sense of the first group.
    QVERIFY2(all.contains(some), qPrintable(all.join(u',')));
}

void tst_LocalDictionary::missingResourcesAreNamed()
{
    // A machine with the English dictionary, a damaged French one and no
    // thesaurus: the answer has what there is and names the rest.
    QTemporaryDir dir;
    // `mythes` stays empty, which stands for a machine with no thesaurus.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("dictd")) && QDir(dir.path()).mkpath(QStringLiteral("mythes")));
    // Spanish-English is copied whole, both its index and its data.
    for (const QString& suffix : { QStringLiteral(".index"), QStringLiteral(".dict.dz") }) {
        QVERIFY(QFile::copy(QStringLiteral("/usr/share/dictd/freedict-spa-eng") + suffix,
            dir.filePath(QStringLiteral("dictd/freedict-spa-eng") + suffix)));
    }
    // French-Spanish keeps its real index, but its data file is replaced with bytes that aren't
    // gzip.
    QVERIFY(QFile::copy(QStringLiteral("/usr/share/dictd/freedict-fra-spa.index"),
        dir.filePath(QStringLiteral("dictd/freedict-fra-spa.index"))));
    QFile damaged(dir.filePath(QStringLiteral("dictd/freedict-fra-spa.dict.dz")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("no es gzip");
    damaged.close();

    // Starting from the installed paths keeps every other resource; only the dictionaries and
    // thesauri are redirected.
    LocalDictionaryPaths paths = LocalDictionaryPaths::installed();
    paths.dictd = dir.filePath(QStringLiteral("dictd"));
    paths.thesauri = dir.filePath(QStringLiteral("mythes"));
    LocalDictionary local(paths);
    // Preparation must still finish even though one dictionary is damaged.
    QVERIFY(complete(local));
    const DictionaryAnswer a = lookUp(local, QStringLiteral("corrieron"));
    QCOMPARE(a.baseForms, QStringList { "correr" });
    QVERIFY(containsAll(translationsOf(a.fromSpanish, QStringLiteral("en")), { "flow", "run" }));
    QVERIFY(a.synonyms.isEmpty());
    // Compared as a whole list, so the order is fixed: the thesaurus first, then the damaged file
    // by its path, then each absent language pair.
    QCOMPARE(a.missing,
        QStringList({ QStringLiteral("Sin diccionario de sinónimos de español en este equipo"),
            dir.filePath(QStringLiteral("dictd/freedict-fra-spa.dict.dz"))
                + QStringLiteral(" no es un archivo dictzip"),
            QStringLiteral("Sin diccionario entre español y alemán en este equipo"),
            QStringLiteral("Sin diccionario entre español y portugués en este equipo"),
            QStringLiteral("Sin diccionario entre español y italiano en este equipo"),
            QStringLiteral("Sin diccionario entre español y sueco en este equipo"),
            QStringLiteral("Sin diccionario entre español y holandés en este equipo") }));
    // In the HTML each missing item ends with a full stop.
    QVERIFY(vexa::answerHtml(a).contains(QStringLiteral("Sin diccionario entre español y sueco en este equipo.")));
}

void tst_LocalDictionary::damagedThesaurusEntryIsNamed()
{
    // A Spanish thesaurus whose entry of "casa" claims a million senses in a
    // few bytes: the look-up and "Sinónimos" say so, and the rest answers.
    QTemporaryDir dir;
    // The first line names the encoding, then "headword|count" is followed by that many sense
    // lines; "casa" claims 1000000 but has one.
    const QByteArray dat = "UTF-8\ncasa|1000000\n(-)|hogar\nperro|1\n(s.)|can\n";
    // Index: encoding, the number of entries, then "headword|byte offset into dat"; 6 is the
    // length of "UTF-8\n", where "casa" starts.
    const QByteArray idx = "UTF-8\n2\ncasa|6\nperro|" + QByteArray::number(dat.indexOf("perro")) + '\n';
    // The file name comes from the language table, so the test follows whatever name Spanish uses
    // there.
    const QString base = dir.filePath(vexa::languageOfCode(QStringLiteral("es"))->thesaurus);
    for (const auto& [suffix, bytes] : { std::pair { QStringLiteral(".idx"), idx }, { QStringLiteral(".dat"), dat } }) {
        QFile file(base + suffix);
        // Each file must be written in full, or the test stops here.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    LocalDictionaryPaths paths = LocalDictionaryPaths::installed();
    paths.thesauri = dir.path();
    // Not prepared: the thesaurus is opened by the look-ups themselves.
    LocalDictionary local(paths);
    // The message names the file, the headword, the claimed count and the 10000 limit.
    const QString damaged = base
        + QStringLiteral(".dat está dañado: la entrada de «casa» dice tener 1000000 sentidos, y ningún diccionario "
                         "de sinónimos pasa de 10000");
    const LocalDictionary::Synonyms casa = synonyms(local, QStringLiteral("es"), QStringLiteral("casa"));
    // The damaged entry yields no groups, only the message naming it.
    QCOMPARE(casa.groups.size(), 0);
    QCOMPARE(casa.missing, damaged);
    const DictionaryAnswer a = lookUp(local, QStringLiteral("casa"));
    QVERIFY(a.synonyms.isEmpty());
    QVERIFY2(a.missing.contains(damaged), qPrintable(a.missing.join(u'\n')));
    // Translations are unaffected by the damaged thesaurus.
    QVERIFY(containsAll(translationsOf(a.fromSpanish, QStringLiteral("en")), { "house" }));
    // The damage stays with one entry: "perro", indexed after it, still answers; value(0) gives an
    // empty word if there are no groups.
    QCOMPARE(
        synonyms(local, QStringLiteral("es"), QStringLiteral("perro")).groups.value(0).word, QStringLiteral("perro"));
}

void tst_LocalDictionary::answersOnceOpenInTheOrderAsked()
{
    // Asked before anything is open: each answer waits for what it needs,
    // none comes from inside the call, and they come in the order asked.
    LocalDictionary fresh;
    // Nothing is open before the first request.
    QVERIFY(!fresh.isOpen());
    QObject receiver;
    // Deleted right after its request, to show that an answer to a vanished receiver is dropped.
    auto* gone = new QObject;
    QStringList order;
    DictionaryAnswer first;
    bool openAtFirst = false;
    LocalDictionary::Synonyms french;
    fresh.lookUp(QStringLiteral("corrieron"), &receiver, [&](const DictionaryAnswer& a) {
        order << a.word;
        first = a;
        // Recorded inside the callback: resources must be open by the time the first answer is
        // delivered.
        openAtFirst = fresh.isOpen();
    });
    fresh.lookUp(QStringLiteral("casa"), gone, [&](const DictionaryAnswer& a) { order << a.word; });
    fresh.synonyms(QStringLiteral("fr"), QStringLiteral("maison"), &receiver, [&](const LocalDictionary::Synonyms& s) {
        order << QStringLiteral("maison");
        french = s;
    });
    fresh.lookUp(QStringLiteral("perro"), &receiver, [&](const DictionaryAnswer& a) { order << a.word; });
    // Its receiver gone, an answer goes nowhere.
    delete gone;
    // No callback ran during the calls themselves, even with the receiver already deleted.
    QVERIFY(order.isEmpty());
    // Three answers, because the one for "casa" is dropped with its receiver.
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 3, 60000);
    // The synonyms request keeps its place between the two look-ups.
    QCOMPARE(order, QStringList({ "corrieron", "maison", "perro" }));
    QVERIFY(openAtFirst);
    QCOMPARE(first.baseForms, QStringList { "correr" });
    QVERIFY(!first.synonyms.isEmpty());
    QVERIFY(containsAll(translationsOf(first.fromSpanish, QStringLiteral("en")), { "flow", "run" }));
    QVERIFY2(first.missing.isEmpty(), qPrintable(first.missing.join(u'\n')));
    QVERIFY(!french.groups.isEmpty());
}

void tst_LocalDictionary::goingAwayWaitsForNoLoad()
{
    // A Spanish thesaurus whose index is a pipe that the test holds open:
    // reading it stops the worker, as a slow disk would, until the test writes.
    QTemporaryDir dir;
    const QString idx = dir.filePath(vexa::languageOfCode(QStringLiteral("es"))->thesaurus + QStringLiteral(".idx"));
    // mkfifo creates the pipe that stands in for the thesaurus index.
    QCOMPARE(mkfifo(QFile::encodeName(idx).constData(), 0600), 0);
    // O_RDWR opens the FIFO without waiting for a peer and keeps a writer alive, so the worker's
    // read blocks instead of seeing end of file.
    const int writer = ::open(QFile::encodeName(idx).constData(), O_RDWR);
    QVERIFY(writer >= 0);
    LocalDictionaryPaths paths = LocalDictionaryPaths::installed();
    paths.thesauri = dir.path();

    // Should the dictionary wait for the worker after all, the pipe is
    // closed after a while, and the test fails instead of hanging.
    std::promise<void> gone;
    bool rescued = false;
    // If the destructor blocks, after 30 s this thread closes the writer, which ends the worker's
    // read and lets the test fail instead of hanging.
    std::thread rescue([&, going = gone.get_future()] {
        if (going.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
            // Read only after join(), which orders it after this write.
            rescued = true;
            ::close(writer);
        }
    });
    QObject receiver;
    bool answered = false;
    {
        // Leaving this scope destroys the dictionary while its worker is still blocked on the
        // pipe.
        LocalDictionary local(paths);
        local.synonyms(QStringLiteral("es"), QStringLiteral("casa"), &receiver,
            [&](const LocalDictionary::Synonyms&) { answered = true; });
        // The worker reads the pipe once it holds it open too.
        QTRY_COMPARE_WITH_TIMEOUT(openCount(idx), 2, 30000);
    }
    // Releases the rescue thread before its timeout, so it does not close the pipe.
    gone.set_value();
    rescue.join();
    QVERIFY2(!rescued, "the dictionary waited for its worker");

    // The read ends; what the worker made is thrown away there, and its
    // answer goes nowhere.
    QCOMPARE(::write(writer, "x", 1), ssize_t(1));
    ::close(writer);
    // Waits for the global pool's tasks, so the checks below run after the worker has finished.
    QThreadPool::globalInstance()->waitForDone();
    // Delivers any posted answer now, so `answered` staying false shows it was dropped rather than
    // merely late.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!answered);
    // Neither the worker nor the test may still hold the pipe.
    QCOMPARE(openCount(idx), 0);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_LocalDictionary)
#include "tst_localdictionary.moc"
