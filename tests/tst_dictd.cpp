/*
 * Tests the dictd reader against files the test writes itself. Small helpers compress a text into
 * dictzip chunks with a gzip header and an RA table, write dictd index lines with base64 offsets
 * and lengths, and build a French-Spanish fixture whose entries cross 24-byte chunk boundaries.
 * Each test writes its files into the shared temporary directory and then opens them through
 * DictzipFile or DictdDatabase. The checks cover the number parser, chunked reads, case-blind
 * look-ups, the reverse translation index and the exact error text for each kind of damaged file.
 * One test reads a FreeDict file installed on the system.
 */
#include "DictdDatabase.h"
#include "DictzipFile.h"
#include "Exception.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <zlib.h>

// The dictd reader: dictzip's chunks, the index's base64 numbers, look-ups
// whatever the case, the translations read backwards, and damaged files.
namespace {

// Writes the low byte and then the high byte, as gzip and the RA table expect; for example 300
// becomes 0x2c then 0x01.
void appendLittleEndian16(QByteArray& out, int value)
{
    out += char(value & 0xff);
    out += char((value >> 8) & 0xff);
}

// Compresses one chunk on its own, so that each chunk of the dictzip file can be inflated without
// the ones before it.
QByteArray deflated(const QByteArray& piece, int flush)
{
    z_stream s {};
    // A negative window size gives raw deflate with no zlib header or trailer, which is what goes
    // between gzip's header and trailer.
    deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound covers a plain compression, and the 64 spare bytes leave room for the flush
    // marker, so one deflate call always finishes the chunk.
    QByteArray out(int(deflateBound(&s, uLong(piece.size()))) + 64, Qt::Uninitialized);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.constData()));
    s.avail_in = uInt(piece.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    // Z_FULL_FLUSH ends the chunk on a byte boundary and resets the history, so the next chunk
    // depends on nothing before it; only the last chunk gets Z_FINISH, which closes the stream.
    deflate(&s, flush);
    // Drops the unused tail of the buffer, so the size left is the compressed size that the RA
    // table records.
    out.resize(out.size() - int(s.avail_out));
    deflateEnd(&s);
    return out;
}

// The text in the dictzip format, in chunks of `chunkLength` bytes, as the
// dictzip program writes it (file name included when given); the chunk
// `garbled` is garbage of its right length.
QByteArray dictzip(const QByteArray& text, int chunkLength, const QByteArray& fileName = {}, int garbled = -1)
{
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < text.size(); at += chunkLength) {
        // For example, with 100 bytes of text and 24-byte chunks the chunks start at 0, 24, 48, 72
        // and 96, and only the one at 96 is last.
        const bool last = at + chunkLength >= text.size();
        chunks << deflated(text.mid(at, chunkLength), last ? Z_FINISH : Z_FULL_FLUSH);
        // The chunk is overwritten after compression, so the table keeps its real size and only
        // the inflation fails.
        if (chunks.size() - 1 == garbled)
            chunks.last().fill(char(0xff));
    }
    // The RA subfield holds the version (1), the chunk length, the chunk count and then one 16-bit
    // compressed size for each chunk.
    QByteArray ra;
    appendLittleEndian16(ra, 1);
    appendLittleEndian16(ra, chunkLength);
    appendLittleEndian16(ra, int(chunks.size()));
    for (const QByteArray& c : chunks)
        appendLittleEndian16(ra, int(c.size()));
    // The gzip extra field is the subfield id "RA", then the subfield length, then its data.
    QByteArray extra = "RA";
    appendLittleEndian16(extra, int(ra.size()));
    extra += ra;

    // The gzip magic bytes and the deflate method, followed by the flag byte: FEXTRA is always set
    // and FNAME only when a name is given.
    QByteArray file("\x1f\x8b\x08", 3);
    file += char(0x04 | (fileName.isEmpty() ? 0 : 0x08));
    file += QByteArray(4, 0); // time
    // The XFL byte and the OS byte of the gzip header.
    file += char(2);
    file += char(3);
    appendLittleEndian16(file, int(extra.size()));
    file += extra;
    // gzip stores the original file name as a zero-terminated string after the extra field.
    if (!fileName.isEmpty())
        file += fileName + '\0';
    for (const QByteArray& c : chunks)
        file += c;
    // The gzip trailer holds the CRC-32 of the uncompressed text and then its length modulo 2^32,
    // both little-endian.
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.constData()), uInt(text.size()));
    for (int i = 0; i < 4; ++i)
        file += char((crc >> (8 * i)) & 0xff);
    for (int i = 0; i < 4; ++i)
        file += char((text.size() >> (8 * i)) & 0xff);
    return file;
}

// Writes a number in dictd's base64 digits, most significant first. For 64: 64 % 64 gives 'A', n
// becomes 1, which prepends 'B', giving "BA". The do-while makes 0 come out as "A" rather than
// empty.
QByteArray dictdNumberText(qint64 n)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out;
    do {
        out.prepend(digits[n % 64]);
        n /= 64;
    } while (n > 0);
    return out;
}

// A small FreeDict-like database: entries as FreeDict writes them, the
// index in dictd's order, chunks of 24 bytes so that entries straddle them.
struct Fixture {
    QByteArray text;
    QByteArray index;
    QHash<QByteArray, qsizetype> offsets;

    // Records the entry's offset before appending it, so the offset is where the entry starts in
    // the text and the index line points at exactly these bytes.
    void add(const QByteArray& headword, const QByteArray& entry)
    {
        offsets.insert(headword, text.size());
        index += headword + '\t' + dictdNumberText(text.size()) + '\t' + dictdNumberText(entry.size()) + '\n';
        text += entry;
    }
};

// The entries go in dictd's index order, so "Maison" comes before "maison" and the database entry
// 00databaseshort is first. "maison" has several numbered senses, a second translation on one line
// and French explanations, and "élan" has a remark in parentheses.
Fixture frenchSpanish()
{
    Fixture f;
    f.add("00databaseshort", "Francés-español de prueba\n");
    f.add("courir", "courir /ku.ʁiʁ/ <v>\ncorrer\nSe déplacer rapidement\n");
    f.add("Maison", "Maison /mɛ.zɔ̃/ <pn>\nMaison\n");
    f.add("maison",
        "maison /me.zɔ̃/ <n, fem>\n1. casa 2.\nBâtiment servant de logis\n 3.\nEntreprise\n2. linaje, casa\nLignée\n");
    f.add("néanmoins", "néanmoins /ne.ɑ̃.mwɛ̃/ <adv>\nsin embargo, no obstante\n");
    f.add("Öl", "Öl\naceite\n");
    f.add("élan", "élan <n, masc>\n1. impulso (movimiento)\n2. alce\n");
    return f;
}

// qFatal ends the run when the file cannot be written, so no test goes on to read a file that is
// missing or half written.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Returns the message of an Exception thrown by f, or an empty string when f finishes. Any other
// exception type is not caught here.
QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

} // namespace

class tst_Dictd : public QObject {
    Q_OBJECT
private slots:
    void numbers_data();
    void numbers();
    void readsAcrossChunks_data();
    void readsAcrossChunks();
    void looksUpWhateverTheCase_data();
    void looksUpWhateverTheCase();
    void readsTranslationsBackwards_data();
    void readsTranslationsBackwards();
    void indexReadsEntriesAsThePageDoes_data();
    void indexReadsEntriesAsThePageDoes();
    void damagedFilesFailClearly_data();
    void damagedFilesFailClearly();
    void indexOfAnotherVersionIsRefused();
    void installedDictionaryReadsWhole();

private:
    // Every test writes into this one directory. Rows reuse file names, so each row overwrites the
    // files of the row before.
    QTemporaryDir m_dir;
};

// clang-format off
void tst_Dictd::numbers_data()
{
    QTest::addColumn<QByteArray>("digits");
    QTest::addColumn<qint64>("value");
    QTest::newRow("zero") << QByteArray("A") << qint64(0);
    QTest::newRow("one digit") << QByteArray("h") << qint64(33);
    QTest::newRow("most significant first") << QByteArray("BA") << qint64(64);
    // Three digits: 'E' is 4, 'G' is 6 and 'h' is 33, so the value is 4·4096 + 6·64 + 33 = 16801.
    QTest::newRow("three digits") << QByteArray("EGh") << qint64(4 * 4096 + 6 * 64 + 33);
    QTest::newRow("plus and slash") << QByteArray("+/") << qint64(62 * 64 + 63);
    QTest::newRow("digits are 52 to 61") << QByteArray("09") << qint64(52 * 64 + 61);
    // -1 stands for any text that is not a number: empty, a character outside the alphabet, or a
    // blank.
    QTest::newRow("empty") << QByteArray() << qint64(-1);
    QTest::newRow("not base64") << QByteArray("AB-") << qint64(-1);
    QTest::newRow("blank") << QByteArray("A B") << qint64(-1);
}
// clang-format on

void tst_Dictd::numbers()
{
    QFETCH(QByteArray, digits);
    QFETCH(qint64, value);
    QCOMPARE(vexa::dictdNumber(digits), value);
}

void tst_Dictd::readsAcrossChunks_data()
{
    QTest::addColumn<int>("chunkLength");
    QTest::addColumn<QByteArray>("fileName");
    QTest::newRow("24-byte chunks") << 24 << QByteArray();
    QTest::newRow("with a file name") << 24 << QByteArray("prueba.dict");
    // A chunk length larger than the text gives a single chunk, which is the last one and is
    // compressed with Z_FINISH alone.
    QTest::newRow("one chunk") << 4096 << QByteArray();
}

void tst_Dictd::readsAcrossChunks()
{
    QFETCH(int, chunkLength);
    QFETCH(QByteArray, fileName);
    QByteArray text;
    for (int i = 0; i < 40; ++i)
        text += "línea " + QByteArray::number(i) + " del texto de prueba\n";
    DictzipFile file(writeFile(m_dir, QStringLiteral("across.dict.dz"), dictzip(text, chunkLength, fileName)));
    // The chunk count is the text length divided by the chunk length, rounded up.
    QCOMPARE(file.chunkCount(), int((text.size() + chunkLength - 1) / chunkLength));
    const struct {
        qint64 offset, length;
    } reads[] = { { 0, 5 }, { 20, 10 }, { 23, 1 }, { 24, 1 }, { 10, 70 }, { text.size() - 3, 3 }, { 0, text.size() },
        { 50, 0 } };
    for (const auto& r : reads)
        QCOMPARE(file.read(r.offset, r.length), text.mid(r.offset, r.length));
    // In any order, and the whole at once.
    QCOMPARE(file.read(100, 30), text.mid(100, 30));
    // A read at a lower offset after one further on checks that reads do not rely on coming in
    // order.
    QCOMPARE(file.read(1, 30), text.mid(1, 30));
    QCOMPARE(file.read(0, text.size()), text);
}

// clang-format off
void tst_Dictd::looksUpWhateverTheCase_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("headwords");
    QTest::addColumn<QStringList>("firstTranslations");
    QTest::newRow("as written") << "courir" << QStringList { "courir" } << QStringList { "correr" };
    QTest::newRow("capitalised") << "Courir" << QStringList { "courir" } << QStringList { "correr" };
    QTest::newRow("two entries, index order") << "maison" << QStringList { "Maison", "maison" } << QStringList { "Maison", "casa" };
    QTest::newRow("accented capital") << "ÉLAN" << QStringList { "élan" } << QStringList { "impulso" };
    QTest::newRow("capital umlaut") << "öl" << QStringList { "Öl" } << QStringList { "aceite" };
    QTest::newRow("blanks around") << "  néanmoins " << QStringList { "néanmoins" } << QStringList { "sin embargo" };
    QTest::newRow("not there") << "maisons" << QStringList {} << QStringList {};
    QTest::newRow("about the database") << "00databaseshort" << QStringList {} << QStringList {};
    QTest::newRow("empty") << "" << QStringList {} << QStringList {};
}
// clang-format on

void tst_Dictd::looksUpWhateverTheCase()
{
    QFETCH(QString, word);
    QFETCH(QStringList, headwords);
    QFETCH(QStringList, firstTranslations);
    const Fixture f = frenchSpanish();
    DictdDatabase db(writeFile(m_dir, QStringLiteral("fra-spa.index"), f.index),
        writeFile(m_dir, QStringLiteral("fra-spa.dict.dz"), dictzip(f.text, 24)));
    // The fixture has seven index lines; 6 means the 00databaseshort entry is not counted as a
    // headword, matching the "about the database" row, which finds nothing.
    QCOMPARE(db.headwordCount(), 6);
    QStringList found;
    QStringList first;
    for (const BilingualEntry& e : db.lookUp(word)) {
        found << e.headword;
        // value(0) yields an empty sense or term when an entry has none, so the two lists stay the
        // same length.
        first << e.senses.value(0).translations.value(0).term;
    }
    QCOMPARE(found, headwords);
    QCOMPARE(first, firstTranslations);
}

// clang-format off
void tst_Dictd::readsTranslationsBackwards_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QStringList>("headwords");
    QTest::newRow("one sense") << "correr" << QStringList { "courir" };
    // "casa" twice in one entry, and a stray sense number after it.
    QTest::newRow("two senses, one headword") << "casa" << QStringList { "maison" };
    QTest::newRow("second translation of a line") << "linaje" << QStringList { "maison" };
    QTest::newRow("phrase") << "Sin embargo" << QStringList { "néanmoins" };
    QTest::newRow("without its remark") << "impulso" << QStringList { "élan" };
    QTest::newRow("remark alone") << "movimiento" << QStringList {};
    // Explanations are in French and translate nothing.
    QTest::newRow("explanation") << "Entreprise" << QStringList {};
    QTest::newRow("part of a phrase") << "embargo" << QStringList {};
}
// clang-format on

void tst_Dictd::readsTranslationsBackwards()
{
    QFETCH(QString, term);
    QFETCH(QStringList, headwords);
    const Fixture f = frenchSpanish();
    DictdDatabase db(writeFile(m_dir, QStringLiteral("back.index"), f.index),
        writeFile(m_dir, QStringLiteral("back.dict.dz"), dictzip(f.text, 24)));
    // Before indexTranslations the backward look-up finds nothing, even for terms that are in the
    // data.
    QCOMPARE(db.headwordsTranslatedAs(term), QStringList());
    db.indexTranslations();
    QVERIFY(db.hasTranslationIndex());
    QCOMPARE(db.headwordsTranslatedAs(term), headwords);
}

// clang-format off
void tst_Dictd::indexReadsEntriesAsThePageDoes_data()
{
    QTest::addColumn<QString>("entry"); // after the headword's line
    QTest::addColumn<QStringList>("terms"); // as the page shows them
    QTest::addColumn<QStringList>("notTerms"); // what neither finds
    QTest::newRow("no-break space before a stray number") << "o\u00A06." << QStringList { "o" } << QStringList { "o 6.", "6." };
    QTest::newRow("two no-break spaces before it") << "agua\u00A0\u00A03." << QStringList { "agua" } << QStringList { "agua 3." };
    QTest::newRow("tab before it") << "perro\t2." << QStringList { "perro" } << QStringList { "perro 2." };
    QTest::newRow("no-break space inside a term") << "sin\u00A0duda" << QStringList { "sin duda" } << QStringList { "duda" };
    QTest::newRow("no-break space at the end") << "gato\u00A0" << QStringList { "gato" } << QStringList {};
    QTest::newRow("sense number, no-break space") << "1.\u00A0saltar" << QStringList { "saltar" } << QStringList { "1. saltar" };
    QTest::newRow("an ordinal, not a number") << "60.ª, 60.º" << QStringList { "60.ª", "60.º" } << QStringList {};
    // A decomposed accent: the page's link asks for the composed word.
    QTest::newRow("combining accent") << "cafe\u0301" << QStringList { "cafe\u0301" } << QStringList { "cafe" };
}
// clang-format on

void tst_Dictd::indexReadsEntriesAsThePageDoes()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, terms);
    QFETCH(QStringList, notTerms);
    Fixture f = frenchSpanish();
    // The extra entry goes at the end of the text. Its first line is the headword and the row's
    // text is the line after it, which holds the translations.
    f.add("l", QByteArray("l\n") + entry.toUtf8() + '\n');
    DictdDatabase db(writeFile(m_dir, QStringLiteral("alike.index"), f.index),
        writeFile(m_dir, QStringLiteral("alike.dict.dz"), dictzip(f.text, 24)));
    db.indexTranslations();

    QStringList shown;
    // value(0) gives an empty entry when "l" is not found, so shown stays empty and the comparison
    // fails instead of crashing.
    for (const BilingualSense& sense : db.lookUp(QStringLiteral("l")).value(0).senses) {
        for (const BilingualTerm& t : sense.translations)
            shown << t.term;
    }
    QCOMPARE(shown, terms);
    // Each term the page links finds the entry backwards, and nothing else does.
    for (const QString& term : std::as_const(terms)) {
        QCOMPARE(db.headwordsTranslatedAs(term), QStringList { "l" });
        // Also looks the term up in its composed form (NFC). In the "combining accent" row this is
        // the form the page's link asks for, and it must find "l" too.
        QCOMPARE(db.headwordsTranslatedAs(term.normalized(QString::NormalizationForm_C)), QStringList { "l" });
    }
    for (const QString& other : std::as_const(notTerms))
        QCOMPARE(db.headwordsTranslatedAs(other), QStringList());
}

void tst_Dictd::damagedFilesFailClearly_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("failure"); // %1: the index, %2: the data file

    const Fixture f = frenchSpanish();
    const QByteArray good = dictzip(f.text, 24);
    QByteArray plainGzip = good;
    // Byte 3 is the gzip flag byte; setting it to zero clears FEXTRA, so the reader finds no RA
    // table even though the bytes are still there.
    plainGzip[3] = 0; // no extra field

    // The chunk that holds the start of the "maison" entry; looking up "maison" must inflate it.
    const int maisonChunk = int(f.offsets.value("maison") / 24);
    const QByteArray corrupt = dictzip(f.text, 24, {}, maisonChunk);

    QByteArray shortTable = good;
    // Offset 12 is past the 10-byte gzip header and the 2-byte extra length; 4 more skip "RA" and
    // the subfield length, and 4 more skip the version and the chunk length, so this byte is the
    // low byte of the chunk count.
    shortTable[12 + 4 + 4] = char(shortTable[12 + 4 + 4] + 1); // one chunk more than listed

    Fixture pastTheEnd = f;
    // The entry starts 2 bytes before the end of the text and claims "BA", which is 64 bytes, so
    // it runs past the end.
    pastTheEnd.index += "caché\t" + dictdNumberText(f.text.size() - 2) + "\tBA\n";

    // An index line may claim up to 4 GB, and a small dictzip file can hold
    // that much of one repeated byte: 2 MB here, in 2 KB.
    const QByteArray blanks(2 << 20, ' ');
    const QByteArray manyBlanks = dictzip(blanks, 58315);
    // One entry at offset "A", which is 0, covering all 2097152 blanks, twice the 1048576 that the
    // expected message gives as the limit.
    const QByteArray hugeEntry = "vacío\tA\t" + dictdNumberText(blanks.size()) + "\n";

    // clang-format off
    QTest::newRow("not gzip") << f.index << QByteArray("courir\ncorrer\n") << "courir" << "%2 no es un archivo dictzip";
    QTest::newRow("gzip without chunks") << f.index << plainGzip << "courir" << "%2 no es un archivo dictzip";
    QTest::newRow("empty data") << f.index << QByteArray() << "courir" << "%2 no es un archivo dictzip";
    QTest::newRow("cut short") << f.index << good.left(good.size() - 30) << "courir" << "%2 está dañado: el archivo está cortado";
    QTest::newRow("header cut") << f.index << good.left(20) << "courir" << "%2 está dañado: la cabecera está cortada";
    QTest::newRow("chunk table cut") << f.index << shortTable << "courir" << "%2 está dañado: la tabla de bloques está cortada";
    QTest::newRow("garbage in a chunk") << f.index << corrupt << "maison" << QStringLiteral("%2 está dañado: el bloque ") + QString::number(maisonChunk) + " no se puede descomprimir";
    QTest::newRow("line without numbers") << f.index + "roto\n" << good << "courir" << "%1 está dañado: la línea 8 no es una entrada de dictd";
    QTest::newRow("number not base64") << QByteArray("courir\tA\t-B\n") << good << "courir" << "%1 está dañado: la línea 1 no es una entrada de dictd";
    QTest::newRow("entry past the end") << pastTheEnd.index << good << "caché" << "%2 está dañado: una entrada pasa del final del texto";
    QTest::newRow("entry longer than any") << hugeEntry << manyBlanks << "vacío" << "%1 está dañado: la línea 1 da a su entrada 2097152 bytes, y ninguna entrada de diccionario pasa de 1048576";
    // clang-format on
}

void tst_Dictd::damagedFilesFailClearly()
{
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, data);
    QFETCH(QString, word);
    QFETCH(QString, failure);

    const QString indexPath = writeFile(m_dir, QStringLiteral("damaged.index"), index);
    const QString dataPath = writeFile(m_dir, QStringLiteral("damaged.dict.dz"), data);
    // Puts the paths of the written files in place of %1 and %2, since the messages name the file
    // at fault.
    const QString expected
        = QString(failure).replace(QLatin1String("%1"), indexPath).replace(QLatin1String("%2"), dataPath);

    // Found when the files are opened or when the entry is read, and the
    // same when every entry is read to index its translations.
    QString opening = failureOf([&] {
        DictdDatabase db(indexPath, dataPath);
        db.lookUp(word);
    });
    QCOMPARE(opening, expected);
    const QString indexing = failureOf([&] {
        DictdDatabase db(indexPath, dataPath);
        db.indexTranslations();
    });
    QCOMPARE(indexing, expected);

    // A data file that does not exist fails already in the constructor, before any look-up.
    QCOMPARE(failureOf([&] { DictdDatabase db(indexPath, m_dir.filePath(QStringLiteral("nada.dict.dz"))); }),
        QStringLiteral("no se puede leer %1").arg(m_dir.filePath(QStringLiteral("nada.dict.dz"))));
}

void tst_Dictd::indexOfAnotherVersionIsRefused()
{
    // The index of translations is made from the files apart from the
    // database that gets it; meanwhile the .index may be replaced by one of
    // the same size and time whose lines start elsewhere.
    Fixture before;
    before.add("courir", "courir <v>\ncorrer\n");
    before.add("maison", "maison <n>\ncasa\n");
    Fixture after;
    after.add("maison", "maison <n>\ncasa\n");
    after.add("courir", "courir <v>\ncorrer\n");
    // Both indexes have the same lines in another order, so only the offsets in the lines differ,
    // not the size.
    QCOMPARE(after.index.size(), before.index.size());

    const QString indexPath = writeFile(m_dir, QStringLiteral("version.index"), before.index);
    const QString dataPath = writeFile(m_dir, QStringLiteral("version.dict.dz"), dictzip(before.text, 24));
    QFile file(indexPath);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The modification time is kept so that it can be put back after the index is rewritten.
    const QDateTime time = file.fileTime(QFileDevice::FileModificationTime);
    // Built from the files as they were before, while the database that gets it opens the files as
    // they are afterwards.
    DictdDatabase::TranslationIndex made = DictdDatabase::buildTranslationIndex(indexPath, dataPath);
    QVERIFY(!made.keys.empty());

    QVERIFY(file.resize(0) && file.write(after.index) == after.index.size());
    // After this the rewritten index has the size and modification time of the old one, so a check
    // on those two alone would accept the old translation index; the test expects it to be
    // refused.
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
    file.close();
    // The data file is rewritten to match the new index, so the new pair is consistent on its own.
    writeFile(m_dir, QStringLiteral("version.dict.dz"), dictzip(after.text, 24));
    DictdDatabase db(indexPath, dataPath);
    db.setTranslationIndex(made);
    QVERIFY(!db.hasTranslationIndex());
    QCOMPARE(db.headwordsTranslatedAs(QStringLiteral("correr")), QStringList());

    // The same version is taken.
    db.setTranslationIndex(DictdDatabase::buildTranslationIndex(indexPath, dataPath));
    QVERIFY(db.hasTranslationIndex());
    QCOMPARE(db.headwordsTranslatedAs(QStringLiteral("correr")), QStringList { "courir" });
}

void tst_Dictd::installedDictionaryReadsWhole()
{
    // A real FreeDict file of many chunks reads as gzip reads it whole.
    const QString path = QStringLiteral("/usr/share/dictd/freedict-fra-spa.dict.dz");
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), "dict-freedict-fra-spa is installed by scripts/vexa.sh");
    const QByteArray compressed = file.readAll();
    QByteArray whole;
    z_stream s {};
    // Adding 16 to the window bits makes zlib read the gzip header and trailer, so the whole file
    // is inflated as one stream.
    inflateInit2(&s, 16 + MAX_WBITS);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    s.avail_in = uInt(compressed.size());
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    int result = Z_OK;
    // inflate returns Z_OK while it makes progress, and each pass appends whatever part of the
    // buffer it filled.
    while (result == Z_OK) {
        s.next_out = reinterpret_cast<Bytef*>(buffer.data());
        s.avail_out = uInt(buffer.size());
        result = inflate(&s, Z_NO_FLUSH);
        whole.append(buffer.constData(), buffer.size() - qsizetype(s.avail_out));
    }
    inflateEnd(&s);
    // Z_STREAM_END means the whole stream was read and its trailer checked, so whole is the file's
    // full text.
    QCOMPARE(result, Z_STREAM_END);

    DictzipFile dz(path);
    QVERIFY(dz.chunkCount() > 10);
    QCOMPARE(dz.read(0, whole.size()), whole);
    // Asking for one byte more than the text has must fail with the same message as an index entry
    // that runs past the end.
    QCOMPARE(failureOf([&] { dz.read(0, whole.size() + 1); }),
        path + QStringLiteral(" está dañado: una entrada pasa del final del texto"));
    // A read from 100 bytes before the start of the seventh chunk to 200 bytes after it crosses
    // that chunk boundary in the real file.
    const qint64 boundary = dz.chunkLength() * 7;
    QCOMPARE(dz.read(boundary - 100, 300), whole.mid(boundary - 100, 300));

    DictdDatabase db(QStringLiteral("/usr/share/dictd/freedict-fra-spa.index"), path);
    // The entry text for "courir" starts with the headword followed by a space.
    QCOMPARE(db.entryTexts(QStringLiteral("courir")).value(0).left(7), QByteArray("courir "));
}

QTEST_GUILESS_MAIN(tst_Dictd)
#include "tst_dictd.moc"
