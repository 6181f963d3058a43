#pragma once

#include <QPointer>
#include <QWebEnginePage>

class QWidget;

// A page of our embedded browsers. Windows that a page opens are shown in a
// browser window of ours, and the page tells whether its first navigation has
// finished and when it sends a form in its main frame.
class WebPage final : public QWebEnginePage {
    Q_OBJECT
public:
    // windowOwner parents the browser windows that the page opens.
    WebPage(QWebEngineProfile* profile, QWidget* windowOwner, QObject* parent = nullptr);

    // Starts loading the address as it is; throws when it is no absolute address.
    void navigate(const QString& address);
    bool isNavigated() const { return m_navigated; }
    // True once the first navigation has finished, whatever its outcome.
    bool hasDocument() const { return m_hasDocument; }

signals:
    void formSubmittedInMainFrame(const QUrl& url);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    QPointer<QWidget> m_windowOwner;
    bool m_navigated = false;
    bool m_hasDocument = false;
};
