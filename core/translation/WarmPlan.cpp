#include "WarmPlan.h"

#include <QFileInfo>

namespace {

// The programs whose help lists -z. apertium-tagger lists it too, but what
// it has tagged decides how it tags what follows: after a sentence it tags
// the first words of a text otherwise than at the start of its input.
const char* const kNullFlushPrograms[] = { "lt-proc", "cg-proc", "apertium-pretransfer", "lrx-proc",
    "apertium-transfer", "apertium-interchunk", "apertium-postchunk", "rtx-proc", "lsx-proc", "apertium-anaphora" };

void append(QList<ChainPart>& parts, bool warm, const ProcessStage& stage)
{
    if (parts.isEmpty() || parts.last().warm != warm)
        parts.append(ChainPart { warm, {} });
    parts.last().stages.append(stage);
}

} // namespace

ProcessStage vexa::nullFlushStage(const ProcessStage& stage)
{
    if (stage.isEmpty())
        return {};
    const QString program = QFileInfo(stage.first()).fileName();
    bool known = false;
    for (const char* name : kNullFlushPrograms)
        known = known || program == QLatin1String(name);
    if (!known)
        return {};
    // Options before the files: every one of these reads its options first.
    ProcessStage warm = stage;
    warm.insert(1, QStringLiteral("-z"));
    return warm;
}

QList<ChainPart> vexa::warmPlan(const QList<QList<ProcessStage>>& modes)
{
    QList<ChainPart> parts;
    for (const ProcessStage& stage : routeChain(modes)) {
        const ProcessStage warm = nullFlushStage(stage);
        if (warm.isEmpty())
            append(parts, false, stage);
        else
            append(parts, true, warm);
    }
    return parts;
}
