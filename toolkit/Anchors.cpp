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
    const Item item { control, geometry, parentDesign, edges };
    m_items.insert(parent, item);
    connect(control, &QObject::destroyed, this, [this, parent, control] {
        for (auto it = m_items.find(parent); it != m_items.end() && it.key() == parent;) {
            if (it->control == control)
                it = m_items.erase(it);
            else
                ++it;
        }
    });
    if (parent->testAttribute(Qt::WA_Resized))
        control->setGeometry(placeAt(item, parent->size()));
}

QRect Anchors::placeAt(const Item& item, const QSize& parentSize)
{
    QRect r = layout(item.geometry, item.parentDesign, item.edges, parentSize);
    // Stretched narrower than it can be, a control keeps its centre.
    const int minimum = item.control->minimumWidth();
    if (r.width() < minimum && (item.edges & Qt::LeftEdge) && (item.edges & Qt::RightEdge))
        r = QRect(r.center().x() - (minimum - 1) / 2, r.y(), minimum, r.height());
    return r;
}

const Anchors::Item* Anchors::itemOf(const QWidget* control) const
{
    QWidget* parent = control->parentWidget();
    for (auto it = m_items.find(parent); it != m_items.end() && it.key() == parent; ++it) {
        if (it->control == control)
            return &*it;
    }
    return nullptr;
}

QRect Anchors::rectAt(const QWidget* control, const QSize& parentSize) const
{
    const Item* item = itemOf(control);
    return item ? placeAt(*item, parentSize) : control->geometry();
}

bool Anchors::stretches(const QWidget* control, Qt::Orientation orientation) const
{
    const Qt::Edges both = orientation == Qt::Horizontal ? Qt::LeftEdge | Qt::RightEdge : Qt::TopEdge | Qt::BottomEdge;
    const Item* item = itemOf(control);
    return item && (item->edges & both) == both;
}

void Anchors::relayout(QWidget* parent)
{
    const QSize size = parent->size();
    for (auto it = m_items.find(parent); it != m_items.end() && it.key() == parent; ++it)
        it->control->setGeometry(placeAt(*it, size));
}

bool Anchors::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched->isWidgetType())
        relayout(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace vexa
