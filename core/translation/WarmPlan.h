#pragma once

#include "ApertiumMode.h"

#include <QList>

// A step of a translation's chain as a warm pipeline runs it.
struct ChainPart {
    enum class Kind {
        // Programs kept running between requests, each with its null-flush
        // switch: a request ends with a NUL, and so does its answer.
        Warm,
        // Programs with the switch that carry something of one request into
        // the next: a fresh set for every request, started in advance, fed
        // one request and its NUL and read up to the answer's NUL.
        SingleUse,
        // Programs without the switch: started in advance, fed the whole
        // request and read to their end.
        PerRequest,
        // The plain-text deformatter and reformatter, done in this process.
        Deformat,
        Reformat,
    };

    Kind kind = Kind::PerRequest;
    QList<ProcessStage> stages; // none for the format steps

    friend bool operator==(const ChainPart&, const ChainPart&) = default;
};

namespace vexa {

// The program with its null-flush switch (a NUL ends a request and is
// passed on once the answer to it is out), as the program's own help gives
// it; empty for a program that has none.
ProcessStage nullFlushStage(const ProcessStage& stage);

// Whether the program, kept running, answers a request otherwise than a
// fresh one would after certain earlier requests.
bool keepsState(const ProcessStage& stage);

// The route's chain (routeChain) in parts: runs of programs that can stay
// warm, runs that must be single-use, programs without the switch, and the
// format programs, which take no switch and drop the NUL, as format steps.
// Together the parts give the same bytes as the cold chain.
QList<ChainPart> warmPlan(const QList<QList<ProcessStage>>& modes);

} // namespace vexa
