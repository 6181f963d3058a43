#pragma once

#include "ApertiumMode.h"
#include "RequestLimits.h"

#include <QByteArray>
#include <QString>

namespace vexa {

// A ProcessChainJob run to its end with vexa::runJob: the last stage's
// output, or its failure thrown, or ECancelled.
QByteArray runProcessChain(
    const QList<ProcessStage>& stages, const QByteArray& input, const RequestLimits& limits, const QString& engine);

} // namespace vexa
