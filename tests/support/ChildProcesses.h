#pragma once

#include <QStringList>

// The processes whose parent is this one, finished but unreaped ones too,
// as "pid name state" from /proc: a test checks that none are left.
QStringList childProcesses();
// The same for the children of another process.
QStringList childProcessesOf(qint64 parent);
