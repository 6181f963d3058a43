#include "Exception.h"
#include "Thesaurus.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <map>

// The thesaurus reader: the MyThes format on fixtures it writes, entries
// that claim more than they hold, and every entry of the installed thesauri.
namespace {

using Entries = std::map<QString, QStringList>; // word -> its sense lines

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A thesaurus as MyThes' tools write it: the .dat with each word's sense
// count and lines, the .idx sorted byte by byte with where each entry
// starts. `counts` replaces the count a word's entry says it has.
QString writeThesaurus(const QTemporaryDir& dir, const Entries& entries, const QByteArray& encoding = "UTF-8",
    const QByteArray& lineEnd = "\n", const QHash<QString, QByteArray>& counts = {})
{
    static int made = 0;
    const QString base = dir.filePath(QStringLiteral("th_%1").arg(++made));
    QStringEncoder encode(encoding.constData());
    QByteArray dat = encoding + lineEnd;
    QList<QPair<QByteArray, qsizetype>> index;
    for (const auto& [word, senses] : entries) {
        const QByteArray w = encode(word);
        index.append({ w, dat.size() });
        dat += w + '|' + counts.value(word, QByteArray::number(senses.size())) + lineEnd;
        for (const QString& sense : senses)
            dat += QByteArray(encode(sense)) + lineEnd;
    }
    std::sort(index.begin(), index.end());
    QByteArray idx = encoding + lineEnd + QByteArray::number(index.size()) + lineEnd;
    for (const auto& [w, offset] : std::as_const(index))
        idx += w + '|' + QByteArray::number(offset) + lineEnd;
    writeFile(base + QStringLiteral(".idx"), idx);
    writeFile(base + QStringLiteral(".dat"), dat);
    return base;
}

// "s.: vivienda, hogar (NoRAE) | domicilio": senses as the page lists them.
QString shown(const QList<SynonymSense>& senses)
{
    QStringList parts;
    for (const SynonymSense& sense : senses) {
        QStringList words;
        for (const Synonym& s : sense.synonyms)
            words << (s.mark.isEmpty() ? s.word : QStringLiteral("%1 (%2)").arg(s.word, s.mark));
        const QString list = words.join(QStringLiteral(", "));
        parts << (sense.partOfSpeech.isEmpty() ? list : sense.partOfSpeech + QStringLiteral(": ") + list);
    }
    return parts.join(QStringLiteral(" | "));
}

QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

const Entries kSpanish = {
    { "abeja", { "(s.)|insecto|avispa" } },
    { "canción", { "(s.)|cantar|tonada" } },
    { "casa", { "(s.)|vivienda|hogar (NoRAE)|vivienda", "-|domicilio", "(s.)|vivienda|hogar (NoRAE)" } },
    { "perro", { "(s.)|can" } },
    { "zumo", { "(s.)|jugo" } },
};

} // namespace

class tst_Thesaurus : public QObject {
    Q_OBJECT
private slots:
    void readsTheFormat_data();
    void readsTheFormat();
    void wordWithTwoEntries();
    void damagedEntriesFailClearly_data();
    void damagedEntriesFailClearly();
    void installedThesauriReadWhole();

private:
    QTemporaryDir m_dir;
};

// clang-format off
void tst_Thesaurus::readsTheFormat_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("senses");
    // A sense given twice in one entry is listed once, and so is a synonym.
    const QString casa = "s.: vivienda, hogar (NoRAE) | domicilio";
    QTest::newRow("as written") << QByteArray("UTF-8") << QByteArray("\n") << "casa" << casa;
    QTest::newRow("capitalised") << QByteArray("UTF-8") << QByteArray("\n") << "Casa" << casa;
    QTest::newRow("blanks around") << QByteArray("UTF-8") << QByteArray("\n") << " casa " << casa;
    QTest::newRow("CR LF line ends") << QByteArray("UTF-8") << QByteArray("\r\n") << "casa" << casa;
    QTest::newRow("Latin-1") << QByteArray("ISO8859-1") << QByteArray("\n") << "canción" << "s.: cantar, tonada";
    QTest::newRow("first") << QByteArray("UTF-8") << QByteArray("\n") << "abeja" << "s.: insecto, avispa";
    QTest::newRow("last") << QByteArray("UTF-8") << QByteArray("\n") << "zumo" << "s.: jugo";
    QTest::newRow("absent") << QByteArray("UTF-8") << QByteArray("\n") << "cosa" << "";
    QTest::newRow("before the first") << QByteArray("UTF-8") << QByteArray("\n") << "a" << "";
    QTest::newRow("after the last") << QByteArray("UTF-8") << QByteArray("\n") << "zzz" << "";
    QTest::newRow("a bar in the word") << QByteArray("UTF-8") << QByteArray("\n") << "casa|1" << "";
    QTest::newRow("not in the charset") << QByteArray("ISO8859-1") << QByteArray("\n") << "casa 😀" << "";
}
// clang-format on

void tst_Thesaurus::readsTheFormat()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, lineEnd);
    QFETCH(QString, word);
    QFETCH(QString, senses);
    const QString base = writeThesaurus(m_dir, kSpanish, encoding, lineEnd);
    Thesaurus thesaurus(base + QStringLiteral(".idx"), base + QStringLiteral(".dat"));
    QCOMPARE(thesaurus.encoding(), QString::fromLatin1(encoding));
    QCOMPARE(shown(thesaurus.lookUp(word)), senses);
}

void tst_Thesaurus::wordWithTwoEntries()
{
    // Some thesauri index a word twice, each line leading to an entry of its
    // own (Galician "ó", German "abhören"): both are read, shared senses once.
    Entries entries = kSpanish;
    const QString base = writeThesaurus(m_dir, entries);
    QFile idx(base + QStringLiteral(".idx"));
    QVERIFY(idx.open(QIODevice::ReadWrite));
    QByteArray index = idx.readAll();
    QFile dat(base + QStringLiteral(".dat"));
    QVERIFY(dat.open(QIODevice::ReadWrite | QIODevice::Append));
    const qint64 second = dat.size();
    dat.write("perro|1\n(s.)|chucho\n");
    dat.close();
    const qsizetype perro = index.indexOf("perro|");
    index.insert(perro, "perro|" + QByteArray::number(second) + '\n');
    QVERIFY(idx.seek(0) && idx.write(index) == index.size());
    idx.close();
    Thesaurus thesaurus(base + QStringLiteral(".idx"), base + QStringLiteral(".dat"));
    QCOMPARE(shown(thesaurus.lookUp(QStringLiteral("perro"))), QStringLiteral("s.: chucho | s.: can"));
}

void tst_Thesaurus::damagedEntriesFailClearly_data()
{
    QTest::addColumn<QByteArray>("count"); // what the entry of "zumo" says
    QTest::addColumn<QStringList>("lines"); // what follows it
    QTest::addColumn<QString>("failure"); // after "<the .dat> está dañado: "

    const QString huge = QStringLiteral("-|") + QString(2 << 20, u'x');
    // clang-format off
    // A few bytes that claim a million senses, each a submenu of "Sinónimos".
    QTest::newRow("a million senses") << QByteArray("1000000") << QStringList { "(-)|hogar" } << "la entrada de «zumo» dice tener 1000000 sentidos, y ningún diccionario de sinónimos pasa de 10000";
    QTest::newRow("more senses than an int") << QByteArray("99999999999") << QStringList { "(-)|hogar" } << "la entrada de «zumo» dice tener 99999999999 sentidos, y ningún diccionario de sinónimos pasa de 10000";
    QTest::newRow("fewer lines than it says") << QByteArray("3") << QStringList { "-|hogar" } << "el archivo acaba dentro de la entrada de «zumo»";
    QTest::newRow("a line longer than any entry") << QByteArray("1") << QStringList { huge } << "la entrada de «zumo» pasa de 1048576 bytes";
    QTest::newRow("no count") << QByteArray("muchos") << QStringList { "-|hogar" } << "la entrada de «zumo» no dice cuántos sentidos tiene";
    QTest::newRow("a negative count") << QByteArray("-5") << QStringList { "-|hogar" } << "la entrada de «zumo» no dice cuántos sentidos tiene";
    // clang-format on
}

void tst_Thesaurus::damagedEntriesFailClearly()
{
    QFETCH(QByteArray, count);
    QFETCH(QStringList, lines);
    QFETCH(QString, failure);
    // The last entry: nothing follows what it claims.
    Entries entries = kSpanish;
    entries["zumo"] = lines;
    const QString base = writeThesaurus(m_dir, entries, "UTF-8", "\n", { { "zumo", count } });
    Thesaurus thesaurus(base + QStringLiteral(".idx"), base + QStringLiteral(".dat"));
    QCOMPARE(failureOf([&] { thesaurus.lookUp(QStringLiteral("zumo")); }),
        base + QStringLiteral(".dat está dañado: ") + failure);
    // The rest of the thesaurus still answers.
    QCOMPARE(shown(thesaurus.lookUp(QStringLiteral("perro"))), QStringLiteral("s.: can"));
}

void tst_Thesaurus::installedThesauriReadWhole()
{
    // Every entry of every thesaurus scripts/vexa.sh installs reads within
    // the limits; Danish "side" has the most senses of them all.
    const QDir dir(QStringLiteral("/usr/share/mythes"));
    const QStringList indexes = dir.entryList({ QStringLiteral("*.idx") }, QDir::Files);
    QVERIFY2(indexes.size() >= 12, "the mythes-* packages are installed by scripts/vexa.sh");
    QStringList read;
    for (const QString& name : indexes) {
        const QString base = dir.filePath(name.chopped(4));
        const QString target = QFileInfo(base + QStringLiteral(".idx")).canonicalFilePath();
        if (read.contains(target))
            continue;
        read << target;
        Thesaurus thesaurus(base + QStringLiteral(".idx"), base + QStringLiteral(".dat"));
        QStringDecoder decode(thesaurus.encoding().toLatin1().constData());
        QFile idx(base + QStringLiteral(".idx"));
        QVERIFY(idx.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = idx.readAll().split('\n');
        int found = 0;
        for (qsizetype i = 2; i < lines.size(); ++i) {
            const qsizetype bar = lines.at(i).indexOf('|');
            if (bar <= 0)
                continue;
            const QString word = decode(lines.at(i).left(bar));
            const QString failure = failureOf([&] { found += thesaurus.lookUp(word).isEmpty() ? 0 : 1; });
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        QVERIFY2(found > 0, qPrintable(name));
    }
    Thesaurus danish(dir.filePath(QStringLiteral("th_da_DK.idx")), dir.filePath(QStringLiteral("th_da_DK.dat")));
    QVERIFY(danish.lookUp(QStringLiteral("side")).size() > 1000);
}

QTEST_GUILESS_MAIN(tst_Thesaurus)
#include "tst_thesaurus.moc"
