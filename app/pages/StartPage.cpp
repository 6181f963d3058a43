/*
 * Builds the start page: a white frame that fills the page holds two pictures and two centred link
 * labels, all placed by designed coordinates through anchors(). The pictures and links follow the
 * left, top and right edges, while the frame stretches with all four. Each click runs its handler
 * inside vexa::guarded. The handlers open an address with the desktop and, when that fails, show a
 * message naming the address. The web-site link and the wordmark share one handler and so open the
 * same address.
 */
#include "StartPage.h"

#include "AccessibleNaming.h"
#include "Anchors.h"
#include "ClickLabel.h"
#include "DesktopShell.h"
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "Icons.h"

#include <QFrame>

namespace {

const QColor kLinkColour(17, 102, 170);

// The message quotes the address that failed, so the user sees exactly what the desktop was asked
// to open.
void openMakerPage(const QString& address)
{
    if (!vexa::openWithDesktop(address))
        vexa::showMessage(QStringLiteral("Error al mostrar: \"") + address + QLatin1Char('"'));
}

} // namespace

StartPage::StartPage(QWidget* parent)
    : ToolPage("tsInicio", parent)
{
    setAccessibleName(QStringLiteral("Página de inicio"));
    Panel1 = named(new QFrame(this), "Panel1");
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    // Anchored to all four edges, the frame stretches with the page, and the white background
    // covers the whole page at any size.
    anchors().place(
        Panel1, QRect(QPoint(), kDesign), kDesign, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

    const Qt::Edges ltr = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge;
    iLogo = named(new ClickLabel(Panel1), "iLogo");
    iLogo->setAlignment(Qt::AlignCenter);
    anchors().place(iLogo, QRect(331, 79, 127, 126), kDesign, ltr);
    // Called after place(), so size() is the placed size, which is the box the picture is made
    // for.
    iLogo->setPicture(iLogo->size(), vexa::logoPixmap);

    imLogoTavolin = named(new ClickLabel(Panel1), "imLogoTavolin");
    imLogoTavolin->setAlignment(Qt::AlignCenter);
    anchors().place(imLogoTavolin, QRect(165, 252, 459, 89), kDesign, ltr);
    imLogoTavolin->setPicture(imLogoTavolin->size(), vexa::wordmarkPixmap);

    auto link = [&](const char* name, const QString& text, const QPoint& at) {
        auto* l = named(new ClickLabel(Panel1), name);
        // Before setting the text, which makes Qt build the label's interface.
        vexa::setAccessibleRole(l, QAccessible::Link);
        l->setText(text);
        l->setFont(pixelFont(11, true));
        l->setAlignment(Qt::AlignCenter);
        l->setKeyboardLink(true);
        setTextColour(l, kLinkColour);
        l->adjustSize();
        l->setMinimumWidth(l->width()); // a narrower window never cuts the address
        // Centred text: the label grows to both sides around its designed centre.
        const int designWidth = 137;
        const int width = qMax(designWidth, l->width());
        const QRect r(at.x() + designWidth / 2 - width / 2, at.y(), width, l->height());
        anchors().place(l, r, kDesign, ltr);
        return l;
    };
    Label34 = link("Label34", QStringLiteral(VEXA_MAKER_WEB), QPoint(326, 396));
    lEmail = link("lEmail", QStringLiteral(VEXA_MAKER_EMAIL), QPoint(331, 426));
    // The two links are reached one after the other from the keyboard.
    setTabOrder(Label34, lEmail);

    iLogo->setAccessibleName(QStringLiteral("Logotipo de Tavolin: página del producto"));
    imLogoTavolin->setAccessibleName(QStringLiteral("Tavolin: página web"));
    Label34->setAccessibleName(QStringLiteral("Página web: ") + Label34->text());
    lEmail->setAccessibleName(QStringLiteral("Correo electrónico: ") + lEmail->text());

    // Each click calls the handler with its own label as Sender, inside guarded, so an exception
    // from a handler does not leave the slot.
    auto on = [this](ClickLabel* sender, void (StartPage::*handler)(QObject*)) {
        connect(sender, &ClickLabel::clicked, this,
            [this, sender, handler] { vexa::guarded([&] { (this->*handler)(sender); }); });
    };
    on(iLogo, &StartPage::iLogoClick);
    on(imLogoTavolin, &StartPage::imLogoTavolinClick);
    // The web-site link opens the same address as the wordmark.
    on(Label34, &StartPage::imLogoTavolinClick);
    on(lEmail, &StartPage::lEmailClick);
}

void StartPage::iLogoClick(QObject*) { openMakerPage(QStringLiteral(VEXA_MAKER_PRODUCT)); }

void StartPage::imLogoTavolinClick(QObject*) { openMakerPage(QStringLiteral(VEXA_MAKER_HOME)); }

void StartPage::lEmailClick(QObject*)
{
    // The prefix joins the address at compile time; the failure message shows the whole mailto
    // address.
    const QString address = QStringLiteral("mailto:" VEXA_MAKER_EMAIL);
    if (!vexa::openWithDesktop(address))
        vexa::showMessage(QStringLiteral("Error al enviar email a: \"") + address + QLatin1Char('"'));
}
