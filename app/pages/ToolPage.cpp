/*
 * Base of the main window's pages: it names the page, owns an Anchors object made for the page,
 * and offers helpers for fonts, text colours, captions and opening addresses. runWaiting wraps
 * handlers that may wait for a job.
 */
#include "ToolPage.h"

#include "Anchors.h"
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "LayoutFit.h"
#include "func_for_html.h"

#include <QApplication>
#include <QLabel>

ToolPage::ToolPage(const char* name, QWidget* parent)
    : QWidget(parent)
    , m_anchors(new vexa::Anchors(this))
{
    setObjectName(QLatin1String(name));
}

void ToolPage::limitShrinking()
{
    // The minimum comes from the design size, the anchors and the focus frame, so controls keep
    // room for the frame drawn around them.
    setMinimumSize(vexa::smallestFittingSize(this, kDesign, *m_anchors, kFocusFrameSize));
}

void ToolPage::runWaiting(const std::function<void()>& handler)
{
    vexa::guarded(handler);
    // Emitted after guarded returns, so listeners hear of it even when the handler failed.
    emit waitOver();
}

QFont ToolPage::pixelFont(int pixels, bool bold)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void ToolPage::setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    // Both roles are set, so labels and text widgets alike take the colour.
    p.setColor(QPalette::Text, colour);
    widget->setPalette(p);
}

QLabel* ToolPage::label(QWidget* parent, const char* name, const QString& text, const QPoint& at)
{
    auto* l = named(new QLabel(text, parent), name);
    // The label is sized to its text before it is moved, so the text shows whole at the given
    // point.
    l->adjustSize();
    l->move(at);
    return l;
}

void ToolPage::openSetting(const QString& address)
{
    // An empty address shows a message and is never passed to the shell.
    if (address.isEmpty()) {
        vexa::showMessage(QStringLiteral("Nada que mostrar!!"));
        return;
    }
    OpenWithShell(address);
}
