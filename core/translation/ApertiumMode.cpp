/*
 * A small shell-like scanner reads one mode-file line into stages, one per program, with each
 * program's words appended in order. It allows quotes, backslash escapes, "|" between programs,
 * and $1 or $2. It throws on any other construct a shell would act on. readModeFile gives it a
 * file's text, and routeChain places each mode's stages between the plain-text deformatter and
 * reformatter.
 */
#include "ApertiumMode.h"

#include "Exception.h"

#include <QFile>

namespace {

Exception unreadable(const QString& modeName)
{
    return Exception(QStringLiteral("No se puede leer el modo %1 de Apertium").arg(modeName));
}

} // namespace

QList<ProcessStage> vexa::parseModeLine(const QString& line, const QString& modeName)
{
    const QString text = line.trimmed(); // the line break that ends the file
    // Starts with one empty stage, so the words before any "|" have a place to go.
    QList<ProcessStage> stages(1);
    QString word;
    bool inWord = false; // a quoted empty word is a word too
    // A word is added only when inWord is set, so '' gives an empty argument while a run of blanks
    // gives none.
    const auto endWord = [&] {
        if (inWord)
            stages.last().append(word);
        word.clear();
        inWord = false;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u' ' || c == u'\t') {
            endWord();
        } else if (c == u'|') {
            endWord();
            // A "|" with no word before it, as in a leading "|" or "a | | b", is refused.
            if (stages.last().isEmpty())
                throw unreadable(modeName);
            stages.append(ProcessStage());
        } else if (c == u'\'') {
            // Inside single quotes there are no escapes: the text up to the next quote is taken as
            // it is. Quotes glue to the characters around them, so a'b c'd is the one word "ab
            // cd".
            const qsizetype close = text.indexOf(u'\'', i + 1);
            if (close < 0)
                throw unreadable(modeName);
            word += text.mid(i + 1, close - i - 1);
            inWord = true;
            i = close;
        } else if (c == u'"') {
            // Inside double quotes a backslash escapes only \ " $ and `; a
            // bare $ or ` would ask the shell to expand something.
            qsizetype k = i + 1;
            for (; k < n && text.at(k) != u'"'; ++k) {
                QChar q = text.at(k);
                // "\$" gives "$" and "\\" gives "\", but "\n" keeps both the backslash and the n.
                if (q == u'\\' && k + 1 < n && QStringView(u"\\\"$`").contains(text.at(k + 1)))
                    q = text.at(++k);
                else if (q == u'$' || q == u'`')
                    throw unreadable(modeName);
                word += q;
            }
            // The closing double quote was never found.
            if (k >= n)
                throw unreadable(modeName);
            inWord = true;
            i = k;
        } else if (c == u'\\') {
            if (i + 1 >= n)
                throw unreadable(modeName);
            word += text.at(++i);
            inWord = true;
        } else if (c == u'$') {
            // A "$" at the end gives a null QChar, which is neither 1 nor 2, so it is refused.
            const QChar v = i + 1 < n ? text.at(i + 1) : QChar();
            if (v == u'1') {
                word += QLatin1String("-n");
                inWord = true;
            } else if (v != u'2') {
                throw unreadable(modeName);
            }
            // An unquoted $2 stays empty and alone makes no word.
            ++i;
        } else if (QStringView(u"\n\r;&<>()`*?[{").contains(c) || (!inWord && (c == u'#' || c == u'~'))
            || (c == u'=' && stages.last().isEmpty())) {
            // Another command, a redirection, a file pattern, a comment, a
            // home directory or a variable set for the program.
            throw unreadable(modeName);
        } else {
            // This branch is also reached by "#" or "~" inside a word (a#b) and by "=" once the
            // stage has a word (--opt=x). The same characters earlier, as a leading # or the
            // LANG=C form, were refused by the branch above.
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it to end it.
    endWord();
    // Empty text, or a trailing "|", leaves the last stage empty.
    if (stages.last().isEmpty())
        throw unreadable(modeName);
    return stages;
}

QList<ProcessStage> vexa::readModeFile(const QString& directory, const QString& name)
{
    QFile file(directory + QLatin1Char('/') + name + QStringLiteral(".mode"));
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable(name);
    // Only the outer blanks are trimmed, so a file of several lines meets a "\n" and is refused.
    return vexa::parseModeLine(QString::fromUtf8(file.readAll()), name);
}

QString vexa::textDeformatter() { return QStringLiteral("apertium-destxt"); }

QString vexa::textReformatter() { return QStringLiteral("apertium-retxt"); }

QList<ProcessStage> vexa::routeChain(const QList<QList<ProcessStage>>& modes)
{
    QList<ProcessStage> stages;
    for (const QList<ProcessStage>& mode : modes) {
        // Modes [A, B] give: deformatter, A's programs, reformatter, deformatter, B's programs,
        // reformatter.
        stages.append({ textDeformatter() });
        stages.append(mode);
        stages.append({ textReformatter() });
    }
    return stages;
}

QString vexa::apertiumEngineName() { return QStringLiteral("Apertium"); }
