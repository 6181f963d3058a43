/*
 * Checks how a text is cut into pieces under a UTF-8 byte limit. utf8Size counts the bytes a
 * string would take, splitAtParagraphs returns spans of the original text, and splitText returns
 * the pieces as strings, which can be joined back into the text. Expected results are written as
 * strings; textsOf maps spans back to text so both ways of cutting can be compared with them.
 * Every span is also checked against the limit in bytes.
 */
#include "TextSplit.h"

#include <QTest>

namespace {

// Each span is copied out on its own, so whatever falls between spans, such as dropped blanks,
// does not appear in the result.
QStringList textsOf(const QString& text, const QList<TextSpan>& found)
{
    QStringList texts;
    for (const TextSpan& s : found)
        texts << text.mid(s.offset, s.length);
    return texts;
}

} // namespace

// Cutting a text into requests a server takes: each within the size, at
// paragraph ends where it can be, never inside a character, and nothing of
// the text lost.
class tst_TextSplit : public QObject {
    Q_OBJECT
private slots:
    void utf8Size_data();
    void utf8Size();
    void cuts_data();
    void cuts();
    void largeTextKeepsTheLimits();
    void charactersStayWhole_data();
    void charactersStayWhole();
};

// clang-format off
void tst_TextSplit::utf8Size_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("bytes");
    QTest::newRow("empty") << QString() << qsizetype(0);
    QTest::newRow("ascii") << "abc\n" << qsizetype(4);
    QTest::newRow("latin") << u"ñé"_qs << qsizetype(4);
    QTest::newRow("euro") << u"€"_qs << qsizetype(3);
    QTest::newRow("outside the BMP") << u"😀𝄞"_qs << qsizetype(8);
    // The expected 1 must also equal what toUtf8 gives for a lone half, since the second
    // comparison in utf8Size requires it.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << qsizetype(1);
    QTest::newRow("pair then lone half") << u"😀"_qs + QChar(0xDC00) << qsizetype(5);
}
// clang-format on

void tst_TextSplit::utf8Size()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, bytes);
    QCOMPARE(vexa::utf8Size(text), bytes);
    QCOMPARE(vexa::utf8Size(text), text.toUtf8().size());
}

// clang-format off
void tst_TextSplit::cuts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QStringList>("pieces");

    QTest::newRow("empty") << QString() << 20 << QStringList();
    // Text made only of blanks gives no spans at all, not one empty span.
    QTest::newRow("blank only") << " \n\n \t" << 20 << QStringList();
    QTest::newRow("fits whole") << "uno\ndos\ntres" << 20 << QStringList { "uno\ndos\ntres" };
    QTest::newRow("at paragraph ends") << "primero aqui\nsegundo aqui\ntercero" << 26
                                       << QStringList { "primero aqui\nsegundo aqui\n", "tercero" };
    // "12345\n6789\n" is 11 bytes, exactly the limit, so it stays whole. With "67890" it is 12
    // bytes, so the cut falls after the first newline.
    QTest::newRow("exactly the limit") << "12345\n6789\n" << 11 << QStringList { "12345\n6789\n" };
    QTest::newRow("one byte over") << "12345\n67890\n" << 11 << QStringList { "12345\n", "67890\n" };
    // "uno\n\n" takes blank as far as the 5-byte limit allows. The remaining "\n   \n" belongs to
    // no span, and "dos\n" starts the next piece.
    QTest::newRow("blank paragraphs between") << "uno\n\n\n   \ndos\n" << 5 << QStringList { "uno\n\n", "dos\n" };
    // The first paragraph is over 16 bytes, so it is cut after a sentence end: "Es una. " is 8
    // bytes and "Dos tres cuatro." exactly 16. The newline after it falls between pieces.
    QTest::newRow("long paragraph after a sentence") << "Es una. Dos tres cuatro.\nfin" << 16
                                                     << QStringList { "Es una. ", "Dos tres cuatro.", "fin" };
    // With no sentence end, the cut falls after a blank: "uno dos " is 8 bytes, and adding "tres "
    // would make 13, over 10.
    QTest::newRow("long paragraph after a blank") << "uno dos tres cuatro" << 10 << QStringList { "uno dos ", "tres ", "cuatro" };
    // With no blank, the cut is a hard one at exactly 4 bytes.
    QTest::newRow("no blank at all") << "abcdefghij" << 4 << QStringList { "abcd", "efgh", "ij" };
    // Each ñ is 2 bytes, so "ñññ\n" is 7, over 6. The newline is left out and "ñññ" fills the
    // piece.
    QTest::newRow("multi-byte characters count as bytes") << u"ñññ\nñ"_qs << 6 << QStringList { u"ñññ"_qs, u"ñ"_qs };
    // "a" plus the emoji is 5 bytes. A second emoji would make 9, and its pair cannot be split, so
    // it goes alone.
    QTest::newRow("a pair of surrogates stays whole") << u"a😀😀"_qs << 6 << QStringList { u"a😀"_qs, u"😀"_qs };
}
// clang-format on

void tst_TextSplit::cuts()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QStringList, pieces);
    const QList<TextSpan> found = vexa::splitAtParagraphs(text, maxBytes);
    QCOMPARE(textsOf(text, found), pieces);
    for (const TextSpan& s : found)
        QVERIFY(vexa::utf8Size(QStringView(text).sliced(s.offset, s.length)) <= maxBytes);
}

void tst_TextSplit::largeTextKeepsTheLimits()
{
    // 60 paragraphs of Spanish with letters of two and four bytes, one of
    // them longer than a request: every piece fits, cuts fall at paragraph
    // ends except inside the long one, and only blanks fall between pieces.
    QStringList paragraphs;
    for (int i = 0; i < 60; ++i)
        paragraphs
            << QStringLiteral("Párrafo %1: la canción 😀 dice que sí. ").arg(i).repeated(i == 30 ? 900 : 1 + i % 7);
    const QString text = paragraphs.join(u'\n');
    constexpr int limit = 20000;
    const QList<TextSpan> found = vexa::splitAtParagraphs(text, limit);
    QVERIFY(found.size() > 2);
    qsizetype next = 0;
    const qsizetype longStart = text.indexOf(paragraphs.at(30));
    // The +1 takes in the newline after the long paragraph, so a span ending anywhere up to its
    // last character counts as inside it.
    const qsizetype longEnd = longStart + paragraphs.at(30).size() + 1;
    for (const TextSpan& s : found) {
        QVERIFY(s.offset >= next);
        // Only whitespace may lie between one span and the next; nothing else of the text may be
        // dropped.
        QVERIFY(QStringView(text).sliced(next, s.offset - next).trimmed().isEmpty());
        QVERIFY(vexa::utf8Size(QStringView(text).sliced(s.offset, s.length)) <= limit);
        const bool inLong = s.end() > longStart && s.end() < longEnd;
        QVERIFY2(
            s.end() == text.size() || text.at(s.end() - 1) == u'\n' || inLong, qPrintable(QString::number(s.end())));
        next = s.end();
    }
    // What follows the last span must be blank too.
    QVERIFY(QStringView(text).sliced(next).trimmed().isEmpty());
}

// clang-format off
void tst_TextSplit::charactersStayWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QStringList>("pieces"); // the same for both ways of cutting

    const QChar high(0xD900);
    const QChar low(0xDFDF);
    // The pair is 4 bytes and a lone half 1, as utf8Size counts them. The pair fills the 4-byte
    // limit, so the lone low half goes on its own.
    QTest::newRow("pair, then a lone low half") << QString(high) + low + low << 4
                                               << QStringList { QString(high) + low, QString(low) };
    QTest::newRow("lone low half, then a pair") << QString(low) + high + low << 4
                                               << QStringList { QString(low), QString(high) + low };
    // The lone high half counts 1 byte, so with 'a' it fills the 2-byte limit.
    QTest::newRow("lone high half before a letter") << QString(high) + u"ab"_qs << 2
                                                   << QStringList { QString(high) + u'a', u"b"_qs };
    // As the Apertium server gets it: its pieces are 4,096 bytes.
    QTest::newRow("pair at the bound, lone half after it")
        << QString(4092, u'a') + u"😀"_qs + QChar(0xDC00) + u" b"_qs << 4096
        << QStringList { QString(4092, u'a') + u"😀"_qs, QChar(0xDC00) + u" b"_qs };
    // "abc\r" would fit 4 bytes, but CR LF is not split, so both characters fall between the
    // pieces.
    QTest::newRow("CR LF stays together") << u"abc\r\ndef"_qs << 4 << QStringList { u"abc"_qs, u"def"_qs };
}
// clang-format on

void tst_TextSplit::charactersStayWhole()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QStringList, pieces);

    const TextPieces split = vexa::splitText(text, maxBytes);
    QCOMPARE(split.pieces, pieces);
    // Joining the pieces must give back the whole text, blanks between pieces included.
    QCOMPARE(split.joined(split.pieces), text);
    const QList<TextSpan> spans = vexa::splitAtParagraphs(text, maxBytes);
    QCOMPARE(textsOf(text, spans), pieces);
    for (const TextSpan& s : spans) {
        const QStringView span = QStringView(text).sliced(s.offset, s.length);
        // A span may start with a low half only if the character before it is not a high half, so
        // no pair is split at a span's start. The next check does the same for its end.
        QVERIFY(!span.first().isLowSurrogate() || s.offset == 0 || !text.at(s.offset - 1).isHighSurrogate());
        QVERIFY(!span.last().isHighSurrogate() || s.end() == text.size() || !text.at(s.end()).isLowSurrogate());
        QVERIFY(vexa::utf8Size(span) <= maxBytes);
    }
}

QTEST_GUILESS_MAIN(tst_TextSplit)
#include "tst_textsplit.moc"
