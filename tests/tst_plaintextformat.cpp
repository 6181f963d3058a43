#include "PlainTextFormat.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

QByteArray run(const QString& program, const QByteArray& input)
{
    QProcess process;
    process.start(program, QStringList());
    if (!process.waitForStarted(60000))
        qFatal("%s did not start", qPrintable(program));
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qWarning("%s: %s", qPrintable(program), process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

QByteArray shown(QByteArray bytes)
{
    static const QRegularExpression longRun(QStringLiteral("([ \t\n\r~])\\1{40,}"));
    QString text = QString::fromLatin1(bytes.replace('\0', "\\0"));
    text.replace(longRun, QStringLiteral("<run>"));
    return text.left(400).toLatin1();
}

// What our conversion and Apertium's programs make of `text` differs in
// nothing. The deformatter writes each long blank run to a file of its own,
// named in the stream, which the reformatter reads and removes; ours keeps
// them aside, numbered.
QString compareWithApertium(const QByteArray& text)
{
    const vexa::ApertiumStream ours = vexa::deformatPlainText(text);
    QByteArray theirs = run(QStringLiteral("apertium-destxt"), text);
    const QByteArray withFiles = theirs;
    static const QRegularExpression reference(QStringLiteral("\\[@(/[^\\]]+)\\]"));
    QStringList files;
    QString failure;
    for (const QRegularExpressionMatch& match : reference.globalMatch(QString::fromLatin1(theirs))) {
        const QString path = match.captured(1);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || files.size() >= ours.longBlanks.size()
            || file.readAll() != ours.longBlanks.at(files.size()))
            failure = QStringLiteral("long blank run %1 differs").arg(files.size());
        files.append(path);
    }
    for (qsizetype k = 0; k < files.size(); ++k)
        theirs.replace("[@" + files.at(k).toLatin1() + ']', "[@" + QByteArray::number(k) + ']');
    if (failure.isEmpty() && files.size() != ours.longBlanks.size())
        failure = QStringLiteral("%1 long blank runs, not %2").arg(files.size()).arg(ours.longBlanks.size());
    if (failure.isEmpty() && theirs != ours.text)
        failure = QStringLiteral("deformatted\n  theirs: %1\n  ours:   %2")
                      .arg(QString::fromLatin1(shown(theirs)), QString::fromLatin1(shown(ours.text)));
    // Their reformatter removes the files it reads.
    const QByteArray back = run(QStringLiteral("apertium-retxt"), withFiles);
    for (const QString& path : std::as_const(files))
        QFile::remove(path);
    const QByteArray ourBack = vexa::reformatPlainText(ours.text, ours.longBlanks);
    if (failure.isEmpty() && back != ourBack)
        failure = QStringLiteral("reformatted\n  theirs: %1\n  ours:   %2")
                      .arg(QString::fromLatin1(shown(back)), QString::fromLatin1(shown(ourBack)));
    // A stream that no deformatter made: what the translating programs
    // write may hold anything, except references to files.
    if (failure.isEmpty() && !text.contains("[@")) {
        const QByteArray read = run(QStringLiteral("apertium-retxt"), text);
        const QByteArray ourRead = vexa::reformatPlainText(text, {});
        if (read != ourRead)
            failure = QStringLiteral("reformatted as a stream\n  theirs: %1\n  ours:   %2")
                          .arg(QString::fromLatin1(shown(read)), QString::fromLatin1(shown(ourRead)));
    }
    if (!failure.isEmpty())
        failure = QStringLiteral("input: %1\n%2").arg(QString::fromLatin1(shown(text)), failure);
    return failure;
}

// Pieces of text that the programs treat apart: blanks of every kind and in
// runs, empty lines, characters escaped in the stream, the stream's own
// markup, NUL, control characters, letters of one to four bytes, and blanks
// that are not ASCII (no-break and em spaces, the byte order mark).
const char* const kPieces[]
    = { " ", "  ", "\t", "\n", "\r", "\r\n", "\n\n", "\r\n\r\n", "\n\r\n", "~", "\\", "<", ">", "[", "]", "^", "$", "@",
          "/", "{", "}", ".[]", "[]", "\\.", "\\\\", "\\[", "\\@", ".", "a", "Ab", "ñ", "€", "\xf0\x9f\x98\x80", "#",
          "*", "&amp;", "'", "\"", "\x01", "\x0b", "\x0c", "\x7f", "\xc2\xa0", "\xe2\x80\x83", "\xef\xbb\xbf" };

QByteArray randomText(QRandomGenerator& random)
{
    QByteArray text;
    const int pieces = random.bounded(0, 40);
    for (int k = 0; k < pieces; ++k) {
        const quint32 pick = random.bounded(1000);
        if (pick < 4) {
            // A blank run about as long as the stream takes, or longer.
            const int length = pick < 2 ? 8185 + random.bounded(16) : random.bounded(8193, 40000);
            const char blanks[] = { ' ', ' ', '\n', '\t', '\r', '~' };
            for (int b = 0; b < length; ++b)
                text += blanks[random.bounded(int(sizeof blanks))];
        } else if (pick < 10) {
            text += '\0';
        } else {
            text += kPieces[random.bounded(int(std::size(kPieces)))];
        }
    }
    return text;
}

QList<QByteArray> corpusTexts()
{
    QList<QByteArray> texts;
    const QDir folder(QStringLiteral(VEXA_SOURCE_DIR "/tests/data/corpus"));
    for (const QString& name : folder.entryList({ QStringLiteral("*.txt") }, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray whole = file.readAll();
        texts.append(whole);
        texts.append(QByteArray(whole).replace("\n", "\r\n\r\n"));
        texts.append(whole.split('\n'));
    }
    return texts;
}

} // namespace

// Our plain-text conversion against Apertium's own programs, on edge cases,
// real text and random strings.
class tst_PlainTextFormat final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sameAsApertium_data();
    void sameAsApertium();
    void realText();
    void randomStrings();
    void foreignReferenceReadsNothing();
};

void tst_PlainTextFormat::initTestCase()
{
    for (const char* program : { "apertium-destxt", "apertium-retxt" }) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            QFAIL("Apertium is not installed (scripts/vexa.sh test installs it)");
    }
}

void tst_PlainTextFormat::sameAsApertium_data()
{
    QTest::addColumn<QByteArray>("text");
    const auto row = [](const char* name, const QByteArray& text) { QTest::newRow(name) << text; };
    row("nothing", "");
    row("a word", "Hola");
    row("one space stays, more are a blank", "a b  c\td");
    row("blanks first and last", " a  ");
    row("only a space", " ");
    row("only a line break", "\n");
    row("line breaks", "uno\ndos\r\ntres\rcuatro");
    row("empty lines end a sentence", "uno\n\ndos\r\n\r\ntres\n\r\ncuatro\n \nfin");
    row("empty line at the end", "fin\n\n");
    row("tilde is a blank", "a~b ~ c~~");
    row("escaped characters", "\\ < > [ ] ^ $ @ / { } # * & ' \"");
    row("the stream's own markup", "^a/b<n>$ [x] .[] \\. [@/tmp/x] [@0]");
    row("NUL between blanks", QByteArray("a \0 b\n\0\nc~\0", 11));
    row("NUL after the last blank", QByteArray("a\n\n\0", 4));
    row("only NUL", QByteArray("\0\0", 2));
    row("control characters",
        "a\x01\x0b\x0c\x7f"
        "b");
    row("letters of two to four bytes", "ñandú € \xf0\x9f\x98\x80 \xc2\xa0x");
    row("sentence ends", "Fin. Otra? Sí! ...");
    row("longest blank in the stream", "a" + QByteArray(8192, ' ') + "b");
    row("one blank more", "a" + QByteArray(8193, ' ') + "b");
    row("long blank at the end", "a" + QByteArray(9000, '\n'));
    row("long blank with empty lines", "a" + QByteArray(5000, ' ') + "\n\n" + QByteArray(5000, '\t') + "b");
    row("two long blanks", QByteArray(10000, ' ') + "a" + QByteArray(20000, '~') + "b");
    row("long blank cut by a NUL", "a" + QByteArray(8192, ' ') + '\0' + QByteArray(8192, ' ') + "b");
}

void tst_PlainTextFormat::sameAsApertium()
{
    QFETCH(QByteArray, text);
    const QString failure = compareWithApertium(text);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void tst_PlainTextFormat::realText()
{
    const QList<QByteArray> texts = corpusTexts();
    QVERIFY(texts.size() > 50);
    for (const QByteArray& text : texts) {
        const QString failure = compareWithApertium(text);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
}

void tst_PlainTextFormat::randomStrings()
{
    // The same strings on every run; VEXA_FULL_CORPUS=1 tries many more.
    QRandomGenerator random(20240611);
    const int count = qEnvironmentVariableIntValue("VEXA_FULL_CORPUS") == 1 ? 3000 : 400;
    for (int i = 0; i < count; ++i) {
        const QByteArray text = randomText(random);
        const QString failure = compareWithApertium(text);
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("string %1: %2").arg(i).arg(failure)));
    }
}

void tst_PlainTextFormat::foreignReferenceReadsNothing()
{
    // Apertium's reformatter would read (and remove) the file; ours only
    // knows the runs it was given.
    QCOMPARE(vexa::reformatPlainText("a[@/etc/passwd]b[@1]c[@0]d", { "  " }), QByteArray("abc  d"));
}

QTEST_GUILESS_MAIN(tst_PlainTextFormat)
#include "tst_plaintextformat.moc"
