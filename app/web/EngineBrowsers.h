#pragma once

#include "EmbeddedBrowsers.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class QWebEngineProfile;
class WebPage;

// The browsers of one window on the browser engine: one off-the-record
// profile, the pages made on it, and the windows that show pages our pages
// opened. Everything goes before the profile.
class EngineBrowsers final : public EmbeddedBrowsers {
public:
    explicit EngineBrowsers(QWidget* window);
    ~EngineBrowsers() override;

    WebBrowser* createCheckerBrowser(QWidget* parent) override;
    WebBrowser* createBrowser(QWidget* parent) override;

    // A page on the profile whose own windows open as windows of ours.
    WebPage* newPage();
    // Shows the page in a window of its own above our window; takes it over.
    void showInWindow(WebPage* page);

private:
    WebBrowser* create(QWidget* parent, bool answersInWindows);
    void remember(QWidget* made);

    QPointer<QWidget> m_window;
    std::unique_ptr<QWebEngineProfile> m_profile;
    QList<QPointer<QWidget>> m_made; // browsers and windows
};
