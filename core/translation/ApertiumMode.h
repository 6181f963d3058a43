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

// The plain-text deformatter and reformatter that every mode runs between.
QString textDeformatter();
QString textReformatter();

// The programs of a translation by `modes`, one after another, as
// `apertium -u` runs them for plain text: for each mode, the deformatter,
// the mode's programs and the reformatter. The cold chain runs them as they
// are, and the warm plan is cut from them, so that both give the same bytes.
QList<ProcessStage> routeChain(const QList<QList<ProcessStage>>& modes);

// "Apertium", as the status, the progress dialog and the messages name it.
QString apertiumEngineName();

} // namespace vexa
