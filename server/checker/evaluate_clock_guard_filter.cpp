/*
 * Applies each tuple edge's clock guard to the transition's state and stops that transition at the
 * first guard that fails.
 */
#include "server/checker/evaluate_clock_guard_filter.h"

#include "runtime/model/edge.h"
#include "runtime/state/global_state.h"

bool EvaluateClockGuardFilter::put(Pair* pair) {
    GlobalState* state = pair->first;
    // The tuple is null-terminated.
    for (Edge* const* edge = pair->second.get(); *edge != nullptr; ++edge) {
        if (!(*edge)->applyClockGuard(state)) {
            // The state goes back to its System before false is returned, so a rejected
            // transition's state is given back here.
            state->giveBack();
            return false;
        }
    }
    return next->put(pair);
}
