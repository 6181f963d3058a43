#pragma once

#include "Dialogs.h"
#include "Exception.h"

#include <QString>
#include <exception>
#include <utility>

namespace vexa {

// Runs one event handler; an error it raises goes to the default error box
// and the program simply goes on; a task the person cancelled ends quietly.
// Nothing may leave a Qt slot as an exception.
template <typename Handler> void guarded(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (const ECancelled&) {
    } catch (const std::exception& e) {
        showErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        showErrorBox(unexpectedErrorMessage());
    }
}

} // namespace vexa
