/*
 * Forwards a pair only when every edge's clock guard holds on its state; at the first failing
 * guard the state is given back and false returned.
 */
#include "server/evaluate_clock_guard_filter.h"

#include "runtime/edge.h"
#include "runtime/global_state.h"

bool EvaluateClockGuardFilter::put(Pair* pair) {
    GlobalState* state = pair->first;
    for (Edge* const* edge = pair->second.get(); *edge != nullptr; ++edge) {
        if (!(*edge)->applyClockGuard(state)) {
            state->giveBack();
            return false;
        }
    }
    return next->put(pair);
}
