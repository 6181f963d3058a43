#include "EngineBrowsers.h"

#include "BrowserView.h"
#include "BrowserWindow.h"
#include "WebPage.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

EngineBrowsers::EngineBrowsers(QWidget* window)
    : m_window(window)
    , m_profile(std::make_unique<QWebEngineProfile>()) // off the record: nothing outlives the run
{
    // The checker's form may answer in a window of its own, opened by our script.
    m_profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
}

EngineBrowsers::~EngineBrowsers()
{
    // Every page must be gone before the profile it runs on.
    for (const QPointer<QWidget>& made : std::as_const(m_made))
        delete made.data();
}

WebBrowser* EngineBrowsers::createCheckerBrowser(QWidget* parent) { return create(parent, true); }

WebBrowser* EngineBrowsers::createBrowser(QWidget* parent) { return create(parent, false); }

WebBrowser* EngineBrowsers::create(QWidget* parent, bool answersInWindows)
{
    auto* view = new BrowserView(*this, answersInWindows, parent);
    remember(view);
    return view;
}

WebPage* EngineBrowsers::newPage()
{
    return new WebPage(m_profile.get(), [this]() -> QWebEnginePage* {
        WebPage* page = newPage();
        showInWindow(page);
        return page;
    });
}

void EngineBrowsers::showInWindow(WebPage* page)
{
    auto* window = new BrowserWindow(page, m_window);
    remember(window);
    window->show();
}

void EngineBrowsers::remember(QWidget* made)
{
    // Answer windows the user closed are gone already.
    m_made.removeIf([](const QPointer<QWidget>& gone) { return gone.isNull(); });
    m_made << made;
}
