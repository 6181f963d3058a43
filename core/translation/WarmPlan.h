#pragma once

#include "ApertiumMode.h"

#include <QList>

// A run of a translation's programs: kept running between requests, each
// program with its null-flush switch, or started afresh for every request.
struct ChainPart {
    bool warm = false;
    QList<ProcessStage> stages;

    friend bool operator==(const ChainPart&, const ChainPart&) = default;
};

namespace vexa {

// The program with its null-flush switch (a NUL ends a request and is
// passed on once the answer to it is out), as the program's own help gives
// it; empty for a program that has none or keeps anything of one request
// for the next, which must start afresh each time.
ProcessStage nullFlushStage(const ProcessStage& stage);

// The route's chain (routeChain) in parts: every run of programs that can
// stay warm is one warm part, the rest (the format programs, which take no
// null-flush switch and would drop the NUL, and programs that carry a
// request's state into the next) run per request. Together the parts give
// the same bytes as the cold chain.
QList<ChainPart> warmPlan(const QList<QList<ProcessStage>>& modes);

} // namespace vexa
