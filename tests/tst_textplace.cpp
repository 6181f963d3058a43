/*
 * Checks two helpers: firstInvalidUtf8 gives the index where a byte array first stops being
 * well-formed UTF-8, or -1 if it never does. placeOf and placeOfByte turn an offset into a
 * one-based line and column, the first counting the QString's UTF-16 units and the second the
 * UTF-8 bytes of the same text. Each place row is checked both ways and must give the same answer.
 */
#include "TextPlace.h"

#include <QTest>

// Places as the command line names them, and where bytes stop being UTF-8.
class tst_TextPlace final : public QObject {
    Q_OBJECT
private slots:
    void firstInvalidUtf8_data();
    void firstInvalidUtf8();
    void placeOf_data();
    void placeOf();
};

void tst_TextPlace::firstInvalidUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("invalid");
    QTest::newRow("ASCII") << QByteArray("hola") << qsizetype(-1);
    QTest::newRow("two, three and four bytes") << QByteArray("ñ€😀") << qsizetype(-1);
    QTest::newRow("largest code point") << QByteArray("\xF4\x8F\xBF\xBF") << qsizetype(-1);
    QTest::newRow("lone continuation") << QByteArray("a\x80") << qsizetype(1);
    QTest::newRow("Latin-1 letter") << QByteArray("ca\xF1o") << qsizetype(2);
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << qsizetype(0);
    QTest::newRow("overlong three bytes") << QByteArray("x\xE0\x80\xAF") << qsizetype(1);
    QTest::newRow("surrogate half") << QByteArray("\xED\xA0\x80") << qsizetype(0);
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << qsizetype(0);
    // The expected index is where the broken sequence starts, not where it is found broken: in
    // "ab\xE2\x82" that is 2.
    QTest::newRow("cut short at the end") << QByteArray("ab\xE2\x82") << qsizetype(2);
    QTest::newRow("cut short by ASCII") << QByteArray("\xE2\x82z") << qsizetype(0);
    // The explicit size 3 keeps the NUL in the array, which the literal alone would end at. The
    // expected 1 means a NUL byte counts as invalid here.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << qsizetype(1);
}

void tst_TextPlace::firstInvalidUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, invalid);
    QCOMPARE(vexa::firstInvalidUtf8(bytes), invalid);
}

void tst_TextPlace::placeOf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<qsizetype>("line");
    QTest::addColumn<qsizetype>("column");
    QTest::newRow("start") << "abc" << qsizetype(0) << qsizetype(1) << qsizetype(1);
    QTest::newRow("second line") << "ab\ncd" << qsizetype(4) << qsizetype(2) << qsizetype(2);
    QTest::newRow("CR LF is one end") << "ab\r\ncd" << qsizetype(5) << qsizetype(2) << qsizetype(2);
    // Offset 3 is 'x' and its column is 4. In UTF-8 the two accented letters take 2 bytes each, so
    // placeOfByte gets byte 5 and must still answer column 4.
    QTest::newRow("accents are one character") << "áé x" << qsizetype(3) << qsizetype(1) << qsizetype(4);
    // The emoji is two UTF-16 units and four UTF-8 bytes, yet 'x' after it is column 2.
    QTest::newRow("a pair of halves is one") << "😀x" << qsizetype(2) << qsizetype(1) << qsizetype(2);
}

void tst_TextPlace::placeOf()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, offset);
    QFETCH(qsizetype, line);
    QFETCH(qsizetype, column);
    QCOMPARE(vexa::placeOf(text, offset), (TextPlace { line, column }));
    // The same place counted in the text's UTF-8 bytes.
    const QByteArray utf8 = text.left(offset).toUtf8();
    QCOMPARE(vexa::placeOfByte(text.toUtf8(), utf8.size()), (TextPlace { line, column }));
}

QTEST_GUILESS_MAIN(tst_TextPlace)
#include "tst_textplace.moc"
