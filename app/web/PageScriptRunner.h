#pragma once

#include "ScriptRunner.h"

#include <QPointer>

class QWebEnginePage;

// Runs scripts in one page, in the application's own world, so that the
// page's scripts cannot tamper with what is called; the answer comes once,
// invalid when the page goes or its renderer dies first.
class PageScriptRunner final : public ScriptRunner {
public:
    explicit PageScriptRunner(QWebEnginePage* page);

    void runScript(const QString& source, std::function<void(const QVariant&)> answer) override;

private:
    QPointer<QWebEnginePage> m_page;
};
