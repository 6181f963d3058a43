#pragma once

#include <QByteArrayView>
#include <QStringView>

// A place in a text as people count it: its line and the character within
// the line, both from 1; a character is a Unicode code point, whatever its
// size in bytes or UTF-16 units. Lines end at LF; a CR before it is no
// character of the line.
struct TextPlace {
    qsizetype line = 1;
    qsizetype column = 1;

    friend bool operator==(const TextPlace&, const TextPlace&) = default;
};

namespace vexa {

// The place of a UTF-16 offset of a text.
TextPlace placeOf(QStringView text, qsizetype offset);
// The place of a byte of UTF-8 whose bytes before it are valid.
TextPlace placeOfByte(QByteArrayView utf8, qsizetype byte);

// Where bytes stop being UTF-8: the first byte of a sequence that is cut
// short, too long for its character, a surrogate half or past U+10FFFF, or a
// NUL, which no text holds; -1 when every byte is.
qsizetype firstInvalidUtf8(QByteArrayView bytes);

} // namespace vexa
