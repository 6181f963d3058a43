#pragma once

#include <QString>

namespace vexa {

// Whether the browser engine would end the whole program as it starts: it
// refuses to run as root with its sandbox on. This only reads what the
// person starting the program chose; the program never turns the sandbox
// off itself (only the test environment does). The sandbox is off when
// QTWEBENGINE_DISABLE_SANDBOX is set (sandboxDisabledByEnvironment) or when
// --no-sandbox is among the switches of QTWEBENGINE_CHROMIUM_FLAGS
// (chromiumFlags). Qt 6.4 passes none of the program's own arguments to the
// engine, not even those after --webEngineArgs.
bool browserEngineRefusesToStart(bool runningAsRoot, bool sandboxDisabledByEnvironment, const QString& chromiumFlags);

} // namespace vexa
