#pragma once

#include <QStringList>

// One program of a pipeline and its arguments, program first.
using ProcessStage = QStringList;
