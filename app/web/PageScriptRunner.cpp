#include "PageScriptRunner.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <memory>
#include <utility>

PageScriptRunner::PageScriptRunner(QWebEnginePage* page)
    : m_page(page)
{
}

void PageScriptRunner::runScript(const QString& source, std::function<void(const QVariant&)> answer)
{
    QWebEnginePage* page = m_page;
    if (!page) {
        answer(QVariant());
        return;
    }
    // The first of the answer, the page going and the renderer dying counts;
    // the watch goes with it, or with the page.
    auto pending = std::make_shared<std::function<void(const QVariant&)>>(std::move(answer));
    auto* watch = new QObject(page);
    const auto give = [pending, watch](const QVariant& value) {
        if (!*pending)
            return;
        const auto answer = std::exchange(*pending, nullptr);
        watch->deleteLater();
        answer(value);
    };
    QObject::connect(page, &QObject::destroyed, watch, [give] { give(QVariant()); });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, watch, [give] { give(QVariant()); });
    page->runJavaScript(source, QWebEngineScript::ApplicationWorld, give);
}
