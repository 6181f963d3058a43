#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// A stretch of a text, in UTF-16 code units.
struct TextSpan {
    qsizetype offset = 0;
    qsizetype length = 0;

    qsizetype end() const { return offset + length; }
    friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

namespace vexa {

// Bytes of the text in UTF-8.
qsizetype utf8Size(QStringView text);

// The text cut into stretches of at most `maxBytes` bytes of UTF-8 each, in
// order and together the whole text but for stretches of blanks alone:
// whole paragraphs (up to and with their line break) where they fit, a
// longer paragraph after a sentence, else after a blank, else where it must,
// never inside a character.
QList<TextSpan> splitAtParagraphs(const QString& text, qsizetype maxBytes);

} // namespace vexa
