#pragma once

#include <QLabel>
#include <functional>

// A label or picture that acts on a mouse click, as links on the start page
// do. A link also takes the keyboard focus and acts on Enter or Space; a
// picture is scaled down with its proportions to fit, never cut.
class ClickLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(QWidget* parent = nullptr);

    // Draws the picture at the given size for a device pixel ratio.
    using Painter = std::function<QPixmap(const QSize& size, qreal devicePixelRatio)>;
    // The picture is never drawn larger than naturalSize.
    void setPicture(const QSize& naturalSize, Painter painter);
    // Reachable with Tab, as a link of a web page is.
    void setKeyboardLink(bool on);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_pressed = false;
    QSize m_naturalSize;
    Painter m_painter;
    QSize m_pictureSize;
};
