#pragma once

#include "FormFilling.h"

#include <QString>
#include <optional>

// Hands a string to the desktop shell; a failure becomes a plain message,
// never an error.
void OpenWithShell(const QString& address);
