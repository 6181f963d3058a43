#pragma once

#include <QString>
#include <memory>

class EmbeddedBrowsers;
class QWidget;

// The embedded browsers of a window, made when a page first needs one so
// that starting the program does not load the browser engine.
class BrowserHost final {
public:
    explicit BrowserHost(QWidget* window);
    ~BrowserHost();
    BrowserHost(const BrowserHost&) = delete;
    BrowserHost& operator=(const BrowserHost&) = delete;

    // Null when the browser engine cannot be had; failure() says why.
    EmbeddedBrowsers* browsers();
    QString failure() const { return m_failure; }
    // Ends every page and window the browsers made.
    void reset();

private:
    QWidget* m_window;
    std::unique_ptr<EmbeddedBrowsers> m_browsers;
    QString m_failure;
};
