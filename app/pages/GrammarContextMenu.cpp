#include "GrammarContextMenu.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

// Wider messages are cut; the whole one is the entry's tooltip.
constexpr int kMessageWidth = 420;

QString menuText(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

// How a replacement reads in the menu: blanks and nothing at all would show
// as an empty entry.
QString replacementText(const QString& replacement, const QString& marked)
{
    if (replacement.isEmpty())
        return QStringLiteral("(suprimir «%1»)").arg(marked);
    if (replacement.trimmed().isEmpty())
        return replacement.size() == 1 ? QStringLiteral("(un espacio)")
                                       : QStringLiteral("(%1 espacios)").arg(replacement.size());
    return replacement;
}

} // namespace

GrammarContextMenu::GrammarContextMenu(QPlainTextEdit* box, GrammarMarks* marks, BaseMenu baseMenu)
    : QObject(box)
    , m_box(box)
    , m_marks(marks)
    , m_baseMenu(std::move(baseMenu))
{
    // The menu key reaches the box, a right click its viewport. Installed
    // last, this filter sees the event before the spelling menu's.
    box->installEventFilter(this);
    box->viewport()->installEventFilter(this);
}

QMenu* GrammarContextMenu::createMenu(int position) const
{
    QMenu* menu = m_baseMenu ? m_baseMenu(position) : m_box->createStandardContextMenu();
    const QList<GrammarMarks::Mark> marks = m_marks->marksAt(position);
    if (marks.isEmpty())
        return menu;
    menu->setToolTipsVisible(true);
    QAction* first = menu->actions().value(0);
    for (const GrammarMarks::Mark& mark : marks) {
        const GrammarMatch& match = mark.match;
        QList<QAction*> entries;
        const QString message = match.message.isEmpty() ? match.shortMessage : match.message;
        auto* heading
            = new QAction(menuText(menu->fontMetrics().elidedText(message, Qt::ElideRight, kMessageWidth)), menu);
        heading->setEnabled(false);
        QStringList about { message };
        if (!match.categoryName.isEmpty())
            about << match.categoryName;
        if (!match.ruleDescription.isEmpty() && match.ruleDescription != message)
            about << match.ruleDescription;
        heading->setToolTip(about.join(u'\n'));
        entries << heading;
        for (const QString& replacement : match.replacements.mid(0, kMaxReplacements)) {
            auto* action = new QAction(menuText(replacementText(replacement, mark.text)), menu);
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
            action->setEnabled(!m_box->isReadOnly());
            connect(action, &QAction::triggered, m_marks,
                [marks = m_marks, mark, replacement] { marks->replace(mark, replacement); });
            entries << action;
        }
        if (match.replacements.isEmpty()) {
            auto* none = new QAction(QStringLiteral("(Sin sugerencias)"), menu);
            none->setEnabled(false);
            entries << none;
        }
        auto* ignore = new QAction(QStringLiteral("Ignorar esta re&gla"), menu);
        ignore->setEnabled(!match.ruleId.isEmpty());
        connect(
            ignore, &QAction::triggered, m_marks, [marks = m_marks, rule = match.ruleId] { marks->ignoreRule(rule); });
        entries << ignore;
        menu->insertActions(first, entries);
        menu->insertSeparator(first);
    }
    return menu;
}

int GrammarContextMenu::markedPositionAt(const QPoint& point) const
{
    const int position = m_box->cursorForPosition(point).position();
    // The character under the point is the one after the nearest cursor
    // position or the one before it; a point past the end of a line is on
    // neither.
    for (const int character : { position, position - 1 }) {
        if (character < 0)
            continue;
        QTextCursor before(m_box->document());
        before.setPosition(character);
        QTextCursor after(m_box->document());
        if (character + 1 > m_box->document()->characterCount() - 1)
            continue;
        after.setPosition(character + 1);
        const QRect a = m_box->cursorRect(before);
        const QRect b = m_box->cursorRect(after);
        const int right = a.top() == b.top() ? b.left() : a.left() + m_box->fontMetrics().averageCharWidth();
        if (point.x() < a.left() || point.x() > right || point.y() < a.top() || point.y() > a.bottom())
            continue;
        for (const GrammarMarks::Mark& m : m_marks->marksAt(character)) {
            if (character < m.end)
                return character;
        }
    }
    return -1;
}

bool GrammarContextMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ContextMenu || m_marks->marks().isEmpty())
        return false;
    auto* e = static_cast<QContextMenuEvent*>(event);
    int position = -1;
    if (watched == m_box->viewport())
        position = markedPositionAt(e->pos());
    else if (watched == m_box && e->reason() == QContextMenuEvent::Mouse)
        position = markedPositionAt(m_box->viewport()->mapFrom(m_box, e->pos()));
    else if (watched == m_box && !m_marks->marksAt(m_box->textCursor().position()).isEmpty())
        position = m_box->textCursor().position();
    // Elsewhere the spelling menu or the box's own menu is shown.
    if (position < 0)
        return false;
    QMenu* menu = createMenu(position);
    // Not modal: the menu goes away with the box, or once closed.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(e->globalPos());
    return true;
}
