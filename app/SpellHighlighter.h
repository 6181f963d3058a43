#pragma once

#include "SpellWords.h"

#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTimer>
#include <optional>

class IgnoredWords;
class QPlainTextEdit;
class SpellDictionaries;
class SpellDictionary;

// Underlines in red the words of a text box that its language's dictionary
// does not know. Marks are layout formats only: the text, its undo steps and
// its modified flag never change. The dictionary is asked for once the box
// is shown with text or typed into, and the box is marked when it is ready;
// after a change of language, only once the language has stayed a moment.
class SpellHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SpellHighlighter(QPlainTextEdit* box, SpellDictionaries* dictionaries, const IgnoredWords* ignored);
    ~SpellHighlighter() override;

    // A code of our language lists ("es").
    void setLanguage(const QString& code);
    QString language() const { return m_language; }
    void setActive(bool active);
    bool isActive() const { return m_active; }

    // The dictionary marks come from: null while off or not ready.
    SpellDictionary* dictionary() const;
    // The marked word that holds a position of the document or ends at it;
    // its start and length are document positions. Empty when there is none.
    std::optional<SpellWord> markedWordAt(int position) const;
    bool isMarked(const QString& word) const;

protected:
    void highlightBlock(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requestDictionary();
    // Tells the dictionaries which language this box uses, and that it uses
    // none any more.
    void holdDictionary();
    void releaseDictionary();
    void rehighlightWord(const QString& word);

    QPlainTextEdit* m_box;
    QPointer<SpellDictionaries> m_dictionaries;
    const IgnoredWords* m_ignored;
    QString m_language;
    QString m_held; // the language acquired from m_dictionaries, if any
    bool m_active = true;
    QTextCharFormat m_format;
    QTimer m_settling;
};
