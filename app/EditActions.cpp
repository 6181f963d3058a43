#include "EditActions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

struct BoxState {
    bool selection = false;
    bool readOnly = false;
    bool empty = true;
    bool undo = false;
};

BoxState stateOf(QWidget* w)
{
    BoxState s;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        s.selection = e->hasSelectedText();
        s.readOnly = e->isReadOnly();
        s.empty = e->text().isEmpty();
        s.undo = e->isUndoAvailable();
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        s.selection = p->textCursor().hasSelection();
        s.readOnly = p->isReadOnly();
        s.empty = p->document()->isEmpty();
        s.undo = p->document()->isUndoAvailable();
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        s.selection = t->textCursor().hasSelection();
        s.readOnly = t->isReadOnly();
        s.empty = t->document()->isEmpty();
        s.undo = t->document()->isUndoAvailable();
    }
    return s;
}

bool isTextBox(QWidget* w)
{
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w);
}

template <typename Op> void apply(QWidget* w, Op op)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        op(e);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        op(p);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        op(t);
}

} // namespace

EditActions::EditActions(
    QWidget* window, QAction* copy, QAction* cut, QAction* paste, QAction* selectAll, QAction* undo)
    : QObject(window)
    , m_window(window)
    , m_copy(copy)
    , m_cut(cut)
    , m_paste(paste)
    , m_selectAll(selectAll)
    , m_undo(undo)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &EditActions::update);
    connect(m_copy, &QAction::triggered, this, [this] {
        apply(m_target.data(), [](auto* b) { b->copy(); });
        update();
    });
    connect(m_cut, &QAction::triggered, this, [this] {
        apply(m_target.data(), [](auto* b) { b->cut(); });
        update();
    });
    connect(m_paste, &QAction::triggered, this, [this] {
        apply(m_target.data(), [](auto* b) { b->paste(); });
        update();
    });
    connect(m_selectAll, &QAction::triggered, this, [this] {
        apply(m_target.data(), [](auto* b) { b->selectAll(); });
        update();
    });
    connect(m_undo, &QAction::triggered, this, [this] {
        apply(m_target.data(), [](auto* b) { b->undo(); });
        update();
    });
    focusChanged(QApplication::focusWidget());
}

void EditActions::focusChanged(QWidget* now)
{
    // Focus leaving the program or going to another window keeps the box;
    // any other control of this window takes the actions' target away.
    if (!now || now->window() != m_window)
        return;
    if (!isTextBox(now))
        now = nullptr;
    if (now == m_target)
        return;
    for (const auto& c : std::as_const(m_targetConnections))
        disconnect(c);
    m_targetConnections.clear();
    m_target = now;
    if (auto* e = qobject_cast<QLineEdit*>(now)) {
        m_targetConnections << connect(e, &QLineEdit::selectionChanged, this, &EditActions::update)
                            << connect(e, &QLineEdit::textChanged, this, &EditActions::update);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(now)) {
        m_targetConnections << connect(p, &QPlainTextEdit::selectionChanged, this, &EditActions::update)
                            << connect(p, &QPlainTextEdit::textChanged, this, &EditActions::update)
                            << connect(p, &QPlainTextEdit::undoAvailable, this, &EditActions::update);
    } else if (auto* t = qobject_cast<QTextEdit*>(now)) {
        m_targetConnections << connect(t, &QTextEdit::selectionChanged, this, &EditActions::update)
                            << connect(t, &QTextEdit::textChanged, this, &EditActions::update)
                            << connect(t, &QTextEdit::undoAvailable, this, &EditActions::update);
    }
    update();
}

void EditActions::update()
{
    QWidget* w = m_target.data();
    if (!w || !w->isEnabled()) {
        for (QAction* a : { m_copy, m_cut, m_paste, m_selectAll, m_undo })
            a->setEnabled(false);
        return;
    }
    const BoxState s = stateOf(w);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    const bool clipboardText = clip && clip->hasText() && !clip->text().isEmpty();
    m_copy->setEnabled(s.selection);
    m_cut->setEnabled(s.selection && !s.readOnly);
    m_paste->setEnabled(clipboardText && !s.readOnly);
    m_selectAll->setEnabled(!s.empty);
    m_undo->setEnabled(s.undo && !s.readOnly);
}
