/*
 * Keeps child widgets placed relative to their parent's edges as the parent resizes. Each
 * placement records the control's design geometry, the parent's design size, its horizontal
 * anchors and two shares of vertical growth, in a multi-hash keyed by parent. An event filter put
 * on each parent re-places its controls on every Resize, and a record is dropped when its control
 * is placed again or destroyed. rectAt and stretches let other code ask where a control would go
 * and whether it grows.
 */
#include "Anchors.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace vexa {

Anchors::Anchors(QObject* parent)
    : QObject(parent)
{
}

void Anchors::place(QWidget* control, const QRect& geometry, const QSize& parentDesign, Qt::Edges edges)
{
    const bool top = edges & Qt::TopEdge;
    const bool bottom = edges & Qt::BottomEdge;
    // Anchored to the bottom alone, a control moves with it; to both edges,
    // it grows with its parent.
    placeSharing(control, geometry, parentDesign, edges, bottom && !top ? 1 : 0, bottom ? 1 : 0);
}

void Anchors::placeSharing(QWidget* control, const QRect& geometry, const QSize& parentDesign, Qt::Edges edges,
    qreal topShare, qreal bottomShare)
{
    control->setGeometry(geometry);
    QWidget* parent = control->parentWidget();
    // Placing a control again replaces its earlier record.
    const bool placedBefore = itemOf(control);
    if (placedBefore) {
        for (auto it = m_items.find(parent); it != m_items.end() && it.key() == parent; ++it) {
            if (it->control == control) {
                m_items.erase(it);
                break;
            }
        }
    }
    // A control neither anchored right nor sharing vertical growth keeps its geometry and is not
    // recorded.
    if (!parent || (!(edges & Qt::RightEdge) && topShare == 0 && bottomShare == 0))
        return;
    // The filter goes on a parent when it gets its first record.
    if (!m_items.contains(parent))
        parent->installEventFilter(this);
    const Item item { control, geometry, parentDesign, edges, topShare, bottomShare };
    m_items.insert(parent, item);
    // The destroyed handler is connected only on a control's first placement, so it is never
    // connected twice.
    if (!placedBefore) {
        connect(control, &QObject::destroyed, this, [this, parent, control] {
            for (auto it = m_items.find(parent); it != m_items.end() && it.key() == parent;) {
                if (it->control == control)
                    it = m_items.erase(it);
                else
                    ++it;
            }
        });
    }
    // If the parent has already been resized, the control is placed now; otherwise the first
    // Resize places it.
    if (parent->testAttribute(Qt::WA_Resized))
        control->setGeometry(placeAt(item, parent->size()));
}

QRect Anchors::placeAt(const Item& item, const QSize& parentSize)
{
    const QRect& g = item.geometry;
    QRect r = g;
    if (item.edges & Qt::RightEdge) {
        // Design parent 400 wide, control x 10 to 109: margin 400-109-1 = 290. At width 500, left
        // and right anchors give width 500-10-290 = 200; right alone gives left 500-290-100 = 110.
        const int rightMargin = item.parentDesign.width() - g.right() - 1;
        if (item.edges & Qt::LeftEdge)
            r.setWidth(qMax(0, parentSize.width() - g.left() - rightMargin));
        else
            r.moveLeft(parentSize.width() - rightMargin - g.width());
    }
    // Design height 300, parent 360: grown is 60, and shares of 0 and 1 keep the top and move the
    // bottom down 60.
    const int grown = parentSize.height() - item.parentDesign.height();
    const int top = g.top() + qRound(item.topShare * grown);
    const int bottom = g.bottom() + qRound(item.bottomShare * grown);
    r.moveTop(top);
    r.setHeight(qMax(0, bottom - top + 1));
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
    const Item* item = itemOf(control);
    if (!item)
        return false;
    // Vertically it grows when the shares differ; horizontally when anchored to both sides.
    if (orientation == Qt::Vertical)
        return item->topShare != item->bottomShare;
    const Qt::Edges both = Qt::LeftEdge | Qt::RightEdge;
    return (item->edges & both) == both;
}

void Anchors::relayout(QWidget* parent)
{
    const QSize size = parent->size();
    for (auto it = m_items.find(parent); it != m_items.end() && it.key() == parent; ++it)
        it->control->setGeometry(placeAt(*it, size));
}

bool Anchors::eventFilter(QObject* watched, QEvent* event)
{
    // A Resize of a watched parent re-places its controls; the event is not consumed.
    if (event->type() == QEvent::Resize && watched->isWidgetType())
        relayout(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace vexa
