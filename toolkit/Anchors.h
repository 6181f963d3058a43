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
    // For controls stacked in a column that share what their parent gains (or
    // loses) in height: the control's top edge moves by topShare of it and
    // its bottom edge by bottomShare (0 and 1 are what the top and bottom
    // anchors of place() give). Horizontally as place() with edges. Placing
    // a control again replaces its earlier placement.
    void placeSharing(QWidget* control, const QRect& geometry, const QSize& parentDesign, Qt::Edges edges,
        qreal topShare, qreal bottomShare);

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
        qreal topShare;
        qreal bottomShare;
    };
    static QRect placeAt(const Item& item, const QSize& parentSize);
    // The control's entry, when it is placed here.
    const Item* itemOf(const QWidget* control) const;
    void relayout(QWidget* parent);

    QMultiHash<QWidget*, Item> m_items;
};

} // namespace vexa
