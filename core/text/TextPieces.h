#pragma once

#include <QString>
#include <QStringList>

// A text cut into pieces for a server that takes only so much at a time:
// each piece at most a given number of UTF-8 bytes, cut at a line break
// where one is in reach, else after a sentence, else at a blank, and only
// where there is none at all inside a word. The blanks and line breaks at
// each cut, and those before and after the text, stay out of the pieces, so
// that a server that trims what it gets cannot lose them.
struct TextPieces {
    QStringList pieces; // none empty, none beginning or ending with a blank
    QStringList gaps; // before the first piece, between each two, after the last: one more than pieces

    // The text again, with `translated` in the place of the pieces.
    QString joined(const QStringList& translated) const;
};

namespace vexa {

TextPieces splitText(const QString& text, qsizetype maxBytes);

} // namespace vexa
