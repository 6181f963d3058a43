#include "WebEngineModule.h"

#include "EngineBrowsers.h"

#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

// The engine's own log, off unless QT_LOGGING_RULES asks for it (for
// instance "vexa.web.engine=true", or ".warning=true" for warnings and worse).
Q_LOGGING_CATEGORY(lcEngine, "vexa.web.engine", QtFatalMsg)

// The engine's least level that it writes: 0 info, 1 warning, 2 error, 3 fatal.
int engineLogLevel()
{
    if (lcEngine().isInfoEnabled())
        return 0;
    if (lcEngine().isWarningEnabled())
        return 1;
    return lcEngine().isCriticalEnabled() ? 2 : 3;
}

} // namespace

void WebEngineModule::start(bool openGl)
{
    // Without OpenGL the engine's views draw with Qt Quick's software renderer;
    // this must be settled before the first view exists.
    if (!openGl)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    // The terminal stays quiet unless asked: the engine reads its switches
    // when its first page is made, and a level the user gave wins.
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --log-level=" + QByteArray::number(engineLogLevel()));
    // Nor does Qt report how it set the engine up; QT_LOGGING_RULES still
    // turns it on ("qt.webenginecontext.info=true").
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

EmbeddedBrowsers* WebEngineModule::createBrowsers(QWidget* window) { return new EngineBrowsers(window); }
