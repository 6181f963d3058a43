#pragma once

#include <QWebEnginePage>
#include <functional>

// A page of our embedded browsers. It asks its owner for the page of any
// window it opens, tells whether its first navigation has finished and why
// its last load failed, and when it sends a form in its main frame.
class WebPage final : public QWebEnginePage {
    Q_OBJECT
public:
    // Makes the page that a window opened by this page shows; null refuses it.
    using WindowFactory = std::function<QWebEnginePage*()>;

    WebPage(QWebEngineProfile* profile, WindowFactory windowFactory, QObject* parent = nullptr);

    // Starts loading the address as it is; throws when it is no absolute address.
    void navigate(const QString& address);
    bool isNavigated() const { return m_navigated; }
    // True once the last navigation has finished, whatever its outcome.
    bool hasDocument() const { return m_hasDocument; }
    // Why the last finished load failed, in Spanish; empty after a success.
    QString loadFailure() const { return m_loadFailure; }

signals:
    void formSubmittedInMainFrame(const QUrl& url);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // Into the category vexa.web.page, off unless QT_LOGGING_RULES asks for it.
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel level, const QString& message, int line, const QString& source) override;

private:
    WindowFactory m_windowFactory;
    bool m_navigated = false;
    bool m_hasDocument = false;
    QString m_loadFailure;
};
