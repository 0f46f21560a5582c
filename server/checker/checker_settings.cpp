/*
 * Holds the process-wide "#depth" slot and derives search costs from a state's meta variables and
 * zone.
 */
#include "server/checker/checker_settings.h"

#include "runtime/model/clock_info.h"
#include "runtime/state/global_state.h"
#include "runtime/state/region.h"

namespace {

int depthIndex = -1;

} // namespace

int depthVariableIndex() {
    return depthIndex;
}
void setDepthVariableIndex(int index) {
    depthIndex = index;
}

int depthCost(GlobalState* state) {
    return state->getMetaVariables()[depthIndex];
}

int tauCost(GlobalState* state) {
    int64_t raw = state->zone->at(0, static_cast<uint32_t>(tauClockIndex));
    // Shifting drops bit 0 of the raw bound; for example, a raw value of -10 gives -5 and so a
    // cost of 5.
    return static_cast<int>(-(raw >> 1));
}
