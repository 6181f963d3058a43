/*
 * Checks which spans of a text vexa::spellWords hands to the spelling dictionary. The words test
 * turns each returned start and length back into text with QString::mid and compares the list with
 * a row of words_data, so each row gives the exact words in order. The rows show URLs, e-mail
 * addresses and tokens holding digits dropped whole, and apostrophes, hyphens and middle dots kept
 * only between letters. A second test shows that the offsets count UTF-16 code units.
 */
#include "SpellWords.h"

#include <QTest>

// Which parts of a text reach the spelling dictionary.
class tst_SpellWords : public QObject {
    Q_OBJECT
private slots:
    void words_data();
    void words();
    void positionsAreUtf16Offsets();
};

// clang-format off
void tst_SpellWords::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // Each row lists every expected word in order; an empty list means nothing in the text may
    // reach the dictionary.
    QTest::newRow("plain sentence") << u"La canción, otra vez."_qs << QStringList { "La", "canción", "otra", "vez" };
    QTest::newRow("inverted marks and quotes") << u"¿Qué? ¡«Hola»!"_qs << QStringList { "Qué", "Hola" };
    QTest::newRow("inner apostrophe") << u"l'estiu d’aquesta"_qs << QStringList { "l'estiu", "d’aquesta" };
    QTest::newRow("name with apostrophe") << u"O'Donnell"_qs << QStringList { "O'Donnell" };
    QTest::newRow("quoting apostrophes are not part of the word") << u"'hola' ’adiós’"_qs << QStringList { "hola", "adiós" };
    // Two apostrophes in a row end the word, so neither one joins a or b.
    QTest::newRow("two apostrophes split") << u"a''b"_qs << QStringList { "a", "b" };
    QTest::newRow("hyphenated word") << u"franco-alemán"_qs << QStringList { "franco-alemán" };
    QTest::newRow("dash between words") << u"uno -- dos—tres"_qs << QStringList { "uno", "dos", "tres" };
    QTest::newRow("trailing hyphen") << u"pre- y post-"_qs << QStringList { "pre", "y", "post" };
    QTest::newRow("middle dot") << u"col·lecció"_qs << QStringList { "col·lecció" };
    // The combining acute accent stays inside the word instead of splitting it in two.
    QTest::newRow("combining marks") << u"cancio\u0301n"_qs << QStringList { u"cancio\u0301n"_qs };
    QTest::newRow("digits inside") << u"10km A4 h2o mp3"_qs << QStringList {};
    // An ordinal with digits is skipped along with the letters after its dot.
    QTest::newRow("ordinal") << u"el 1.º y la 2.ª y el 3.er"_qs << QStringList { "el", "y", "la", "y", "el" };
    QTest::newRow("number with unit and hyphen") << u"covid-19 10:30h 1,5kg"_qs << QStringList {};
    QTest::newRow("superscript") << u"km² bien"_qs << QStringList { "bien" };
    QTest::newRow("percent") << u"10% más"_qs << QStringList { "más" };
    QTest::newRow("web address") << u"ver http://ejemplo.es/páginas/uno?x=dos y"_qs << QStringList { "ver", "y" };
    QTest::newRow("www address in brackets") << u"(www.ejemplo.com/vacaciónes)."_qs << QStringList {};
    QTest::newRow("e-mail address") << u"escribe a pepe.perez@correo.es hoy"_qs << QStringList { "escribe", "a", "hoy" };
    QTest::newRow("mailto") << u"mailto:pepe"_qs << QStringList {};
    QTest::newRow("at sign without domain") << u"tod@s"_qs << QStringList { "tod", "s" };
    QTest::newRow("line breaks and tabs") << u"uno\ndos\ttres\u2029cuatro"_qs << QStringList { "uno", "dos", "tres", "cuatro" };
    QTest::newRow("Norwegian letters") << u"blåbærsyltetøy"_qs << QStringList { "blåbærsyltetøy" };
    // The letter outside the basic plane takes two UTF-16 units and still joins the letters around
    // it into one word.
    QTest::newRow("letter outside the basic plane") << u"a\U0001D49Cb c"_qs << QStringList { u"a\U0001D49Cb"_qs, "c" };
    QTest::newRow("empty") << QString() << QStringList {};
    QTest::newRow("only punctuation") << u"... ¡! --"_qs << QStringList {};
}
// clang-format on

void tst_SpellWords::words()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QStringList found;
    // A wrong start or length shows up here as a wrong word, not just a wrong number.
    for (const SpellWord& w : vexa::spellWords(text))
        found << text.mid(w.start, w.length);
    QCOMPARE(found, expected);
}

void tst_SpellWords::positionsAreUtf16Offsets()
{
    const QString text = u"\U0001F600 ñu y"_qs;
    const QList<SpellWord> words = vexa::spellWords(text);
    // The emoji fills offsets 0 and 1 and the space fills 2, so "ñu" starts at 3 with length 2;
    // after the space at 5, "y" is at 6 with length 1.
    QCOMPARE(words, (QList<SpellWord> { { 3, 2 }, { 6, 1 } }));
}

QTEST_GUILESS_MAIN(tst_SpellWords)
#include "tst_spellwords.moc"
