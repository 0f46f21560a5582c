#include "engine/liveness/time_passage.h"

#include "runtime/global_state.h"
#include "runtime/system.h"

bool timeCanPassIn(GlobalState* state) {
    System* system = state->system;
    return !system->inUrgentLocation(state) && system->countCommitted(state) == 0 &&
           !system->hasEnabledUrgentSync(state);
}
