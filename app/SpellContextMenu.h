#pragma once

#include "LocalDictionary.h"

#include <QObject>
#include <functional>

class IgnoredWords;
class QAction;
class QMenu;
class QPlainTextEdit;
class QPoint;
class SpellHighlighter;

// A text box's usual context menu, opened by a right click or the menu key
// on a marked word, with up to six replacements and "Ignorar" on top; and on
// any word, or on a selected phrase, "Sinónimos" in the box's language,
// which says that it is loading until the synonyms come.
class SpellContextMenu final : public QObject {
    Q_OBJECT
public:
    SpellContextMenu(QPlainTextEdit* box, SpellHighlighter* highlighter, IgnoredWords* ignored);

    static constexpr int kMaxSuggestions = 6;

    // Asks for the synonyms of a word in a language of the lists, to be
    // answered later, and not at all once `receiver` is gone; none: no
    // "Sinónimos".
    using SynonymAnswer = std::function<void(const LocalDictionary::Synonyms&)>;
    using SynonymSource
        = std::function<void(const QString& code, const QString& word, QObject* receiver, SynonymAnswer answer)>;
    void setSynonymSource(SynonymSource source) { m_synonyms = std::move(source); }

    // The menu for a position of the document: the box's own menu, with the
    // spelling entries on top when a marked word holds the position, and
    // "Sinónimos" when a word or the selection does, filled in when the
    // synonyms come. The caller owns it.
    QMenu* createMenu(int position) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Span {
        int start = -1;
        QString text;
        bool isValid() const { return start >= 0; }
    };
    // The document position under a point of the viewport when it falls on a
    // word (with `marked`, a marked word), else -1.
    int wordPositionAt(const QPoint& point, bool marked) const;
    // What "Sinónimos" is for at a position: the selection that holds it, or
    // the word.
    Span synonymSpan(int position) const;
    void addSynonyms(QMenu* menu, QAction* before, const Span& span) const;
    void fillSynonyms(QMenu* list, const Span& span, const LocalDictionary::Synonyms& found) const;
    void replace(int start, const QString& word, const QString& replacement) const;

    QPlainTextEdit* m_box;
    SpellHighlighter* m_highlighter;
    IgnoredWords* m_ignored;
    SynonymSource m_synonyms;
};
