#include "BrowserView.h"

#include "EngineBrowsers.h"
#include "PageScriptRunner.h"
#include "WebPage.h"

BrowserView::BrowserView(EngineBrowsers& browsers, bool answersInWindows, QWidget* parent)
    : QWebEngineView(parent)
    , m_browsers(browsers)
    , m_answersInWindows(answersInWindows)
{
    usePage(browsers.newPage());
}

WebPage* BrowserView::webPage() const { return static_cast<WebPage*>(page()); }

void BrowserView::usePage(WebPage* page)
{
    setPage(page);
    page->setParent(this);
    if (m_answersInWindows) {
        connect(
            page, &WebPage::formSubmittedInMainFrame, this, [this, page] { answerInWindow(page); },
            Qt::QueuedConnection);
    }
}

void BrowserView::answerInWindow(WebPage* answer)
{
    // The page is still loading the answer: it moves to a window of its own so
    // that the form is not sent twice, and a fresh page loads the form again.
    if (answer != page())
        return;
    WebPage* fresh = m_browsers.newPage();
    usePage(fresh);
    m_browsers.showInWindow(answer);
    if (!m_firstAddress.isEmpty())
        fresh->navigate(m_firstAddress);
}

void BrowserView::navigate(const QString& address)
{
    webPage()->navigate(address);
    if (m_firstAddress.isEmpty())
        m_firstAddress = address;
}

bool BrowserView::isNavigated() const { return webPage()->isNavigated(); }

bool BrowserView::hasDocument() const { return webPage()->hasDocument(); }

QString BrowserView::loadFailure() const { return webPage()->loadFailure(); }

void BrowserView::runScript(const QString& source, std::function<void(const QVariant&)> answer)
{
    PageScriptRunner(page()).runScript(source, std::move(answer));
}
