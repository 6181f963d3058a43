#pragma once

#include <QHash>
#include <QString>

// The keys of a .desktop file's [Desktop Entry] group, localised keys
// ("Comment[es]") included as written. Empty when the file cannot be read.
QHash<QString, QString> readDesktopEntry(const QString& path);
