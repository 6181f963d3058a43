#pragma once

#include "Settings.h"

#include <QSize>
#include <QWidget>
#include <functional>

class QColor;
class QLabel;
class QPoint;
namespace vexa {
class Anchors;
}

// A page of the main window: controls placed by their designed coordinates
// on a page of the designed size, and whether one of its handlers is waiting
// for a job, which closing the window has to wait for.
class ToolPage : public QWidget {
    Q_OBJECT
public:
    // The client size of a page as the layout was drawn; anchored controls
    // keep their distance to its right and bottom edges.
    static constexpr QSize kDesign { 770, 482 };
    // Width of the focus frame around the focused control; captions keep clear of it.
    static constexpr int kFocusFrameSize = 4;

    // Whether a handler of the page is waiting for a job.
    virtual bool busy() const { return false; }
    // From now on the page shrinks only as far as every control on it stays whole.
    void limitShrinking();
    // The application's font at a size in pixels, which the layout is drawn in.
    static QFont pixelFont(int pixels, bool bold = false);

signals:
    // A handler that may have waited for a job is over, its error box included.
    void waitOver();

protected:
    ToolPage(const char* name, QWidget* parent);

    vexa::Anchors& anchors() const { return *m_anchors; }
    // Runs a handler that may wait for a job, then says that it is over.
    void runWaiting(const std::function<void()>& handler);

    template <typename T> static T* named(T* object, const char* name)
    {
        object->setObjectName(QLatin1String(name));
        return object;
    }
    static void setTextColour(QWidget* widget, const QColor& colour);
    static QLabel* label(QWidget* parent, const char* name, const QString& text, const QPoint& at);
    // Opens an address of the settings with the desktop, or says that there is none.
    static void openSetting(const QString& address);

private:
    vexa::Anchors* m_anchors;
};
