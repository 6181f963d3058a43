#pragma once

#include <QImage>
#include <QWidget>

// A frameless, translucent top-level window that never takes input and shows
// a premultiplied image exactly as it is; the image's opacity becomes the
// window's opacity. Filled only through UpdateLayeredFromMask.
class LayeredWindow : public QWidget {
    Q_OBJECT
public:
    explicit LayeredWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    const QImage& layeredImage() const { return m_image; }
    void setLayeredImage(const QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};
