#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

// Copy, cut, paste, select all and undo for whichever text box of the window
// has the focus, enabled only when they can do something there.
class EditActions final : public QObject {
    Q_OBJECT
public:
    EditActions(QWidget* window, QAction* copy, QAction* cut, QAction* paste, QAction* selectAll, QAction* undo);

    // The text box the actions work on, or none.
    QWidget* target() const { return m_target; }
    void update();

private:
    void focusChanged(QWidget* now);

    QWidget* m_window;
    QAction* m_copy;
    QAction* m_cut;
    QAction* m_paste;
    QAction* m_selectAll;
    QAction* m_undo;
    QPointer<QWidget> m_target;
    QList<QMetaObject::Connection> m_targetConnections;
};
