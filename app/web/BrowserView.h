#pragma once

#include "WebBrowser.h"

#include <QWebEngineView>

class EngineBrowsers;
class WebPage;

// An embedded browser of the window: a web view on pages of our own. A
// checker's browser moves the page that answers a form it sent to a window of
// its own and loads its first address again.
class BrowserView final : public QWebEngineView, public WebBrowser {
    Q_OBJECT
public:
    BrowserView(EngineBrowsers& browsers, bool answersInWindows, QWidget* parent);

    QWidget* widget() override { return this; }
    void navigate(const QString& address) override;
    bool isNavigated() const override;
    bool hasDocument() const override;
    QString loadFailure() const override;
    QString firstAddress() const override { return m_firstAddress; }
    void runScript(const QString& source, std::function<void(const QVariant&)> answer) override;

private:
    WebPage* webPage() const;
    void usePage(WebPage* page);
    void answerInWindow(WebPage* answer);

    EngineBrowsers& m_browsers;
    bool m_answersInWindows;
    QString m_firstAddress;
};
