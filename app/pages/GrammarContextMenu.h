#pragma once

#include "GrammarMarks.h"

#include <QObject>
#include <functional>

class QMenu;
class QPlainTextEdit;
class QPoint;

// The context menu of a text box, opened by a right click or the menu key on
// a grammar mark: for each mark there, its message, up to five replacements
// and "Ignorar esta regla", on top of the menu the box would show otherwise.
class GrammarContextMenu final : public QObject {
    Q_OBJECT
public:
    // The menu the box shows at a document position without grammar marks;
    // the caller owns it.
    using BaseMenu = std::function<QMenu*(int position)>;

    GrammarContextMenu(QPlainTextEdit* box, GrammarMarks* marks, BaseMenu baseMenu);

    static constexpr int kMaxReplacements = 5;

    // The menu for a document position; the caller owns it.
    QMenu* createMenu(int position) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The document position of the character under a point of the viewport
    // when a mark holds it, else -1.
    int markedPositionAt(const QPoint& point) const;

    QPlainTextEdit* m_box;
    GrammarMarks* m_marks;
    BaseMenu m_baseMenu;
};
