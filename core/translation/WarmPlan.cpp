#include "WarmPlan.h"

#include <QFileInfo>

namespace {

// The programs whose help lists -z.
const char* const kNullFlushPrograms[] = { "lt-proc", "cg-proc", "apertium-tagger", "apertium-pretransfer", "lrx-proc",
    "apertium-transfer", "apertium-interchunk", "apertium-postchunk", "rtx-proc", "lsx-proc", "apertium-anaphora" };

// The tagger learns the ambiguity class of a word its model lacks and keeps
// it for good (es-it "para", it-es "che"); cg-proc lets rules fire on what
// earlier requests held (it-es "il sole" changes a later "del vicino").
// Neither forgets at a NUL or a sentence end.
const char* const kStatefulPrograms[] = { "apertium-tagger", "cg-proc" };

QString programName(const ProcessStage& stage)
{
    return stage.isEmpty() ? QString() : QFileInfo(stage.first()).fileName();
}

template <std::size_t N> bool listed(const QString& program, const char* const (&names)[N])
{
    for (const char* name : names) {
        if (program == QLatin1String(name))
            return true;
    }
    return false;
}

void append(QList<ChainPart>& parts, ChainPart::Kind kind, const ProcessStage& stage)
{
    if (parts.isEmpty() || parts.last().kind != kind)
        parts.append(ChainPart { kind, {} });
    parts.last().stages.append(stage);
}

} // namespace

ProcessStage vexa::nullFlushStage(const ProcessStage& stage)
{
    if (!listed(programName(stage), kNullFlushPrograms))
        return {};
    // Options before the files: every one of these reads its options first.
    ProcessStage warm = stage;
    warm.insert(1, QStringLiteral("-z"));
    return warm;
}

bool vexa::keepsState(const ProcessStage& stage) { return listed(programName(stage), kStatefulPrograms); }

QList<ChainPart> vexa::warmPlan(const QList<QList<ProcessStage>>& modes)
{
    QList<ChainPart> parts;
    for (const ProcessStage& stage : routeChain(modes)) {
        const QString program = programName(stage);
        if (stage.size() == 1 && program == textDeformatter()) {
            parts.append(ChainPart { ChainPart::Kind::Deformat, {} });
            continue;
        }
        if (stage.size() == 1 && program == textReformatter()) {
            parts.append(ChainPart { ChainPart::Kind::Reformat, {} });
            continue;
        }
        const ProcessStage withSwitch = nullFlushStage(stage);
        if (withSwitch.isEmpty())
            append(parts, ChainPart::Kind::PerRequest, stage);
        else if (keepsState(stage))
            append(parts, ChainPart::Kind::SingleUse, withSwitch);
        else
            append(parts, ChainPart::Kind::Warm, withSwitch);
    }
    return parts;
}
