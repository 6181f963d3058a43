#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Plain text to the stream that Apertium's programs read and back, byte for
// byte as its plain-text deformatter and reformatter do it, so that a
// request needs no process for either.
namespace vexa {

// Longer blank runs do not travel in the stream: a reference `[@n]` stands
// for the nth of them.
inline constexpr qsizetype kLongestBlankInStream = 8192;

struct ApertiumStream {
    QByteArray text;
    QList<QByteArray> longBlanks;
};

// Characters the programs read as markup are escaped with a backslash;
// blank runs become `[...]` (a single space stays as it is); an empty
// sentence end `.[]` goes before the last blank run and before every run
// that holds an empty line; NUL bytes are dropped. UTF-8 in, UTF-8 out.
ApertiumStream deformatPlainText(QByteArrayView text);

// The text back: escapes undone, brackets, sentence ends `.[]` and NUL
// bytes dropped, references to `longBlanks` replaced by their runs. A
// reference to anything else reads nothing: no file is ever opened.
QByteArray reformatPlainText(QByteArrayView stream, const QList<QByteArray>& longBlanks);

} // namespace vexa
