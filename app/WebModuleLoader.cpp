#include "WebModuleLoader.h"

#include "BrowserSandbox.h"
#include "WebModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <unistd.h>

// Qt GUI's setter of the context that every OpenGL context of the program
// shares with. The browser engine calls it itself when it is linked into the
// program; loaded later, it needs the context to exist before it starts.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace vexa {

namespace {

    // The context the engine shares its OpenGL contexts with, made as the
    // engine makes it when it starts with the program; true when it could be
    // made. Where it cannot, the engine still expects one, and gets the empty
    // one: it then draws without OpenGL.
    bool shareOpenGlContext()
    {
        if (QOpenGLContext* shared = QOpenGLContext::globalShareContext())
            return shared->isValid();
        auto* context = new QOpenGLContext(qGuiApp);
        const bool created = context->create();
        qt_gl_set_global_share_context(context);
        // Qt warns that this comes after the application object: it does on
        // purpose, with the context the engine would have made at start.
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& where, const QString& text) {
            if (!text.contains(QLatin1String("AA_ShareOpenGLContexts")))
                previous(type, where, text);
        });
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        qInstallMessageHandler(previous);
        return created;
    }

    struct LoadedModule {
        WebModule* module = nullptr;
        QString failure;
    };

    LoadedModule load()
    {
        QString path;
        for (const QString& folder : webModuleFolders()) {
            const QString candidate = QDir(folder).filePath(QStringLiteral(VEXA_WEB_MODULE_FILE));
            if (QFileInfo::exists(candidate)) {
                path = candidate;
                break;
            }
        }
        if (path.isEmpty())
            return { nullptr,
                QStringLiteral("No se encuentra el componente del navegador web (%1).")
                    .arg(QStringLiteral(VEXA_WEB_MODULE_FILE)) };
        // The engine would end the program, and the text in its boxes with
        // it. Its sandbox stays as it is: the user runs the program as
        // someone else.
        if (browserEngineRefusesToStart(::getuid() == 0, qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
                qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS")))
            return { nullptr,
                QStringLiteral("No hay navegador web: el programa se está ejecutando como root (administrador), y el "
                               "navegador integrado no arranca como root con su protección (sandbox) activada. Para "
                               "usar esta página, cierre el programa y ábralo como un usuario normal, sin sudo.") };

        const bool openGl = shareOpenGlContext();
        auto* loader = new QPluginLoader(path, QCoreApplication::instance());
        QObject* instance = loader->instance();
        auto* module = qobject_cast<WebModule*>(instance);
        if (!module) {
            const QString why = loader->errorString();
            delete loader;
            return { nullptr, QStringLiteral("No se pudo cargar el componente del navegador web: %1.").arg(why) };
        }
        module->start(openGl);
        return { module, QString() };
    }

} // namespace

QStringList webModuleFolders()
{
    return { QCoreApplication::applicationDirPath(), QStringLiteral(VEXA_WEB_MODULE_INSTALL_DIR) };
}

WebModule* webModule(QString* failure)
{
    static const LoadedModule loaded = load();
    if (failure)
        *failure = loaded.failure;
    return loaded.module;
}

} // namespace vexa
