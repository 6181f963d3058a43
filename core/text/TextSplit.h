#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Cutting a text for servers that take only so many bytes of UTF-8 at a
// time: at a paragraph end where one is in reach, else after a sentence,
// else at a blank, and only where there is none at all inside a word, never
// inside a character.

// A stretch of a text, in UTF-16 code units.
struct TextSpan {
    qsizetype offset = 0;
    qsizetype length = 0;

    qsizetype end() const { return offset + length; }
    friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// A text in pieces, the blanks and line breaks at each cut, and those before
// and after the text, out of them, so that a server that trims what it gets
// cannot lose them.
struct TextPieces {
    QStringList pieces; // none empty, none beginning or ending with a blank
    QStringList gaps; // before the first piece, between each two, after the last: one more than pieces

    // The text again, with `translated` in the place of the pieces.
    QString joined(const QStringList& translated) const;
};

namespace vexa {

// Bytes of the text in UTF-8, as Qt sends it: a lone surrogate goes as "?".
qsizetype utf8Size(QStringView text);

// Pieces of at most `maxBytes` bytes each, the blanks between them apart.
TextPieces splitText(const QString& text, qsizetype maxBytes);

// Stretches of at most `maxBytes` bytes each, in order and together the
// whole text but for blanks alone: whole paragraphs (up to and with their
// line break) where they fit, the blanks at a cut with the stretch before
// it as far as they fit.
QList<TextSpan> splitAtParagraphs(const QString& text, qsizetype maxBytes);

} // namespace vexa
