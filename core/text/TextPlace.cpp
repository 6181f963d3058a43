#include "TextPlace.h"

TextPlace vexa::placeOf(QStringView text, qsizetype offset)
{
    TextPlace place;
    // An offset past the end gives the place just after the text.
    const qsizetype end = qMin(offset, text.size());
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text.at(i);
        if (c == u'\n') {
            ++place.line;
            place.column = 1;
        } else if (c.isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()) {
            // The second half of a character already counted.
        } else if (!(c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')) {
            // A CR right before an LF adds nothing; a lone CR counts as one character.
            ++place.column;
        }
    }
    return place;
}

TextPlace vexa::placeOfByte(QByteArrayView utf8, qsizetype byte)
{
    TextPlace place;
    const qsizetype end = qMin(byte, utf8.size());
    for (qsizetype i = 0; i < end; ++i) {
        const auto b = static_cast<unsigned char>(utf8.at(i));
        if (b == '\n') {
            ++place.line;
            place.column = 1;
        } else if ((b & 0xC0) != 0x80 && !(b == '\r' && i + 1 < utf8.size() && utf8.at(i + 1) == '\n')) {
            // Only ASCII and lead bytes add a column, so "é" (C3 A9) adds one.
            ++place.column;
        }
    }
    return place;
}

qsizetype vexa::firstInvalidUtf8(QByteArrayView bytes)
{
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char b = at(i);
        if (b == 0)
            return i;
        if (b < 0x80) {
            ++i;
            continue;
        }
        qsizetype length = 0;
        // The range of the second byte, which rules out overlong forms,
        // surrogates and code points past U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // Stray continuation bytes, C0, C1 and F5 to FF start no valid sequence and are rejected
        // below.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        // A sequence longer than what is left is cut short.
        if (i + length > size)
            return i;
        if (at(i + 1) < low || at(i + 1) > high)
            return i;
        for (qsizetype k = 2; k < length; ++k) {
            if ((at(i + k) & 0xC0) != 0x80)
                return i;
        }
        i += length;
    }
    return -1;
}
