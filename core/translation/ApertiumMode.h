#pragma once

#include "ProcessStage.h"

#include <QList>
#include <QString>

namespace vexa {

// The programs of an Apertium mode file, read the way the `apertium` script
// would have its shell read the line: words split at blanks, '...' and "..."
// quoted, "|" between programs; $1 becomes the generator option (-n: no
// unknown-word marks) and $2, the tagger's optional argument, nothing.
// Anything else a shell would act on is refused: nothing here runs a shell.
// Throws Exception naming the mode on a line it cannot read.
QList<ProcessStage> parseModeLine(const QString& line, const QString& modeName);

// The mode file `<directory>/<name>.mode`, parsed; throws Exception when it
// cannot be read.
QList<ProcessStage> readModeFile(const QString& directory, const QString& name);

} // namespace vexa
