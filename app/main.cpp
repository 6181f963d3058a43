#include "Application.h"
#include "Dialogs.h"
#include "Icons.h"
#include "vexa_main.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char* argv[])
{
    // The browser engine keeps web pages out of the accessibility tree on
    // Linux unless told before it starts; screen readers must read answers.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    vexa::Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavolin-vexa"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEXA_VERSION));
    QCoreApplication::setOrganizationDomain(QStringLiteral("example.org"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tavolin-vexa"));
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));

    // Qt's own dialogs and errors in Spanish ("Aceptar", ...).
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);

    QApplication::setWindowIcon(ilIconos(IconIndex::Logo));

    TfSYS_HID fSYS_HID;
    fSYS_HID.show();
    return QCoreApplication::exec();
}
