/*
 * Decides whether a state may delay by asking its own system about urgency and commitment.
 */
#include "engine/liveness/time_passage.h"

#include "runtime/state/global_state.h"
#include "runtime/state/system.h"

bool timeCanPassIn(GlobalState* state) {
    System* system = state->system;
    return !system->inUrgentLocation(state) && system->countCommitted(state) == 0 &&
           !system->hasEnabledUrgentSync(state);
}
