#pragma once

#include <QHash>
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace vexa {

// Keeps controls placed by pixel geometry glued to the right and bottom edges
// of their parent as it resizes. Margins are taken from the design size of the
// parent, not from whatever size it happens to have when the control is added.
class Anchors final : public QObject {
    Q_OBJECT
public:
    explicit Anchors(QObject* parent = nullptr);

    // geometry: the control's designed place; parentDesign: the parent's
    // designed client size; edges: the sides the control keeps its distance to
    // (left and top are implied unless the control is anchored right or bottom
    // only). Anchored left and right, a control never gets narrower than its
    // minimum width: it keeps its centre instead.
    void place(QWidget* control, const QRect& geometry, const QSize& parentDesign,
        Qt::Edges edges = Qt::LeftEdge | Qt::TopEdge);

    // The control's rectangle in a parent of the given size.
    static QRect layout(const QRect& geometry, const QSize& parentDesign, Qt::Edges edges, const QSize& parentSize);
    // Where the control would be in a parent of that size: placed controls
    // follow their anchors, any other keeps its present geometry.
    QRect rectAt(const QWidget* control, const QSize& parentSize) const;
    // Whether the control changes width (height) with its parent.
    bool stretches(const QWidget* control, Qt::Orientation orientation) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QWidget* control;
        QRect geometry;
        QSize parentDesign;
        Qt::Edges edges;
    };
    static QRect placeAt(const Item& item, const QSize& parentSize);
    // The control's entry, when it is placed here.
    const Item* itemOf(const QWidget* control) const;
    void relayout(QWidget* parent);

    QMultiHash<QWidget*, Item> m_items;
};

} // namespace vexa
