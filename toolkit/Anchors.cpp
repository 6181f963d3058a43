#include "Anchors.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace vexa {

Anchors::Anchors(QObject* parent)
    : QObject(parent)
{
}

QRect Anchors::layout(const QRect& g, const QSize& design, Qt::Edges edges, const QSize& size)
{
    QRect r = g;
    const int rightMargin = design.width() - g.right() - 1;
    const int bottomMargin = design.height() - g.bottom() - 1;
    if (edges & Qt::RightEdge) {
        if (edges & Qt::LeftEdge)
            r.setWidth(qMax(0, size.width() - g.left() - rightMargin));
        else
            r.moveLeft(size.width() - rightMargin - g.width());
    }
    if (edges & Qt::BottomEdge) {
        if (edges & Qt::TopEdge)
            r.setHeight(qMax(0, size.height() - g.top() - bottomMargin));
        else
            r.moveTop(size.height() - bottomMargin - g.height());
    }
    return r;
}

void Anchors::place(QWidget* control, const QRect& geometry, const QSize& parentDesign, Qt::Edges edges)
{
    control->setGeometry(geometry);
    QWidget* parent = control->parentWidget();
    if (!parent || !(edges & (Qt::RightEdge | Qt::BottomEdge)))
        return;
    if (!m_items.contains(parent))
        parent->installEventFilter(this);
    m_items.insert(parent, Item { control, geometry, parentDesign, edges });
    connect(control, &QObject::destroyed, this, [this, parent, control] {
        for (auto it = m_items.find(parent); it != m_items.end() && it.key() == parent;) {
            if (it->control == control)
                it = m_items.erase(it);
            else
                ++it;
        }
    });
    if (parent->testAttribute(Qt::WA_Resized))
        control->setGeometry(layout(geometry, parentDesign, edges, parent->size()));
}

void Anchors::relayout(QWidget* parent)
{
    const QSize size = parent->size();
    for (auto it = m_items.find(parent); it != m_items.end() && it.key() == parent; ++it)
        it->control->setGeometry(layout(it->geometry, it->parentDesign, it->edges, size));
}

bool Anchors::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched->isWidgetType())
        relayout(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace vexa
