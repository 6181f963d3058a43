#pragma once

#include "GrammarMatch.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class QPlainTextEdit;
class QRect;
class QTextDocument;

// The findings of a grammar check as wavy underlines in a text box, a colour
// per kind; spelling findings are left to the spelling marks. The marks are
// drawn over what the box paints: the text, its formats, its undo steps and
// the spelling marks stay as they are. An edit drops the marks it touches
// and moves the ones after it; undoing a replacement chosen for a mark
// brings the mark back. Rules the user ignores stay ignored until the
// program ends.
class GrammarMarks final : public QObject {
    Q_OBJECT
public:
    explicit GrammarMarks(QPlainTextEdit* box);

    static QColor colour(GrammarKind kind);
    // A box's text as a check sends it: one character for each position of
    // the document, line breaks as "\n".
    static QString textOf(const QTextDocument* document);

    struct Mark {
        int start = 0;
        int end = 0;
        QString text; // what was marked
        GrammarMatch match;
    };

    // Replaces every mark with the findings in `text`, the box's text as it
    // was checked (offsets in the box are those in the text).
    void setFindings(const QList<GrammarMatch>& matches, const QString& text);
    void clear();

    // In document order.
    const QList<Mark>& marks() const { return m_marks; }
    // The marks that hold a position of the document or end at it.
    QList<Mark> marksAt(int position) const;

    // Writes a replacement over a mark's span as one undo step, unless the
    // text there has changed since.
    void replace(const Mark& mark, const QString& replacement);
    // Drops the marks of a rule, now and after every later check.
    void ignoreRule(const QString& ruleId);
    bool isIgnored(const QString& ruleId) const { return m_ignoredRules.contains(ruleId); }

signals:
    void marksChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onContentsChange(int from, int removed, int added);
    void restoreReplaced();
    void changed();
    void paintMarks(const QRect& area) const;

    QPlainTextEdit* m_box;
    QList<Mark> m_marks;
    int m_longest = 0; // the longest mark's length, to find those that reach into view
    QSet<QString> m_ignoredRules;

    // The marks a replacement took away, back when it is undone.
    struct Replaced {
        int undoSteps = -1; // the document's undo steps before it
        int start = 0;
        QString before;
        int documentLength = 0; // the document's characters before it
        QList<Mark> marks;
    };
    Replaced m_replaced;
};
