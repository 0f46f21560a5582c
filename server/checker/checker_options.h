#ifndef SERVER_CHECKER_CHECKER_OPTIONS_H
#define SERVER_CHECKER_CHECKER_OPTIONS_H

#include "engine/search/search_options.h"
#include "engine/step/reduction_mode.h"

#include <optional>

// The search options of a model checker, fixed for its whole life.
struct CheckerOptions {
    // None for a representation code the searches do not know: the checker
    // is built, and every check is refused.
    std::optional<Representation> representation = Representation::Zones;
    // The model gains the meta variable "#passed mode".
    bool passedMode = false;
    SearchOrder order = SearchOrder::BreadthFirst;
    TraceKind trace = TraceKind::None;
    ReductionMode reduction = ReductionMode::None;
    // Bits of a bit-state hash table.
    int passedSize = 0;
    bool diagnostics = false;
    // Continue the stored state space of the previous query when possible.
    bool reuse = false;
    bool progress = false;
    bool sweepLine = false;
    Extrapolation extrapolation = Extrapolation::Automatic;
};

#endif
