#pragma once

#include <QString>
#include <QStringList>

// Which engine answers a press of a translation button.

// The entries of the engine list on the settings page, in this order.
enum class EngineSetting { Automatic, LocalOnly, WebOnly, ApertiumServer };

enum class Engine { Local, Web, ApertiumServer };

namespace vexa {

QStringList engineSettingEntries();
// What each entry does, in the same order: short entries fit a narrow
// window, and the list shows these as their tooltips.
QStringList engineSettingDetails();

// Automatic takes this machine's translator when it is installed and has a
// route between the two codes, the web translator otherwise; local-only
// throws Exception when it cannot serve, naming what is missing.
Engine chooseEngine(
    EngineSetting setting, bool apertiumInstalled, bool localRoute, const QString& from, const QString& to);

} // namespace vexa
