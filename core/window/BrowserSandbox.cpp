#include "BrowserSandbox.h"

#include <QProcess>
#include <algorithm>

namespace vexa {

namespace {

    // The engine takes a switch with one dash or two, and with a value.
    bool isNoSandboxSwitch(const QString& argument)
    {
        for (const QLatin1String name : { QLatin1String("--no-sandbox"), QLatin1String("-no-sandbox") }) {
            if (argument == name || argument.startsWith(name + QLatin1Char('=')))
                return true;
        }
        return false;
    }

} // namespace

bool browserEngineRefusesToStart(bool runningAsRoot, bool sandboxDisabledByEnvironment, const QString& chromiumFlags)
{
    if (!runningAsRoot || sandboxDisabledByEnvironment)
        return false;
    const QStringList switches = QProcess::splitCommand(chromiumFlags);
    return std::none_of(switches.cbegin(), switches.cend(), isNoSandboxSwitch);
}

} // namespace vexa
