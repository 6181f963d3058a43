/*
 * A QWebEnginePage that records when it was first asked to navigate and when a load finished. It
 * opens the windows a page requests as BrowserWindows under the owner widget, and reports form
 * submissions in the main frame before the base class decides each navigation.
 */
#include "WebPage.h"

#include "BrowserWindow.h"
#include "Exception.h"

WebPage::WebPage(QWebEngineProfile* profile, QWidget* windowOwner, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_windowOwner(windowOwner)
{
    // Set on any finished load, whether it succeeded or not, and nothing clears it.
    connect(this, &QWebEnginePage::loadFinished, this, [this] { m_hasDocument = true; });
}

void WebPage::navigate(const QString& address)
{
    const QUrl url(address);
    if (!url.isValid() || url.isRelative())
        throw Exception(QStringLiteral("Exception in safecall method"));
    m_navigated = true;
    load(url);
}

QWebEnginePage* WebPage::createWindow(WebWindowType)
{
    auto* window = new BrowserWindow(new WebPage(profile(), m_windowOwner), m_windowOwner);
    window->show();
    return window->page();
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame && type == NavigationTypeFormSubmitted)
        emit formSubmittedInMainFrame(url);
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
