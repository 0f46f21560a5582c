#ifndef SERVER_CHECKER_EVALUATE_CLOCK_GUARD_FILTER_H
#define SERVER_CHECKER_EVALUATE_CLOCK_GUARD_FILTER_H

#include "foundation/filter.h"
#include "runtime/model/const_edge_array.h"

#include <utility>

class GlobalState;

// Narrows each transition's state by the clock guards of all the edges of
// its tuple, in tuple order, and passes on the transitions whose guards all
// hold; the others' states go back to their System.
class EvaluateClockGuardFilter
    : public pipeline::AbstractFilter<std::pair<GlobalState*, ConstEdgeArray>,
                                      std::pair<GlobalState*, ConstEdgeArray>> {
  public:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    // False (state given back) at the first guard that fails or cannot be
    // evaluated; else what the next stage answers.
    bool put(Pair* pair) override;
};

#endif
