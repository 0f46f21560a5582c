/*
 * Implements a PublicState that copies a GlobalState's integer and meta values and collects
 * constraints and clock resets in call order. The state itself is only read, for its locations.
 */
#include "runtime/state/region_recorder.h"

#include "runtime/state/global_state.h"

// The values are copied here, so later writes through getIntegers do not reach the state.
RegionRecorder::RegionRecorder(GlobalState* state)
    : integers(state->getIntegers(), state->getIntegers() + state->integers->count),
      metas(state->getMetaVariables(), state->getMetaVariables() + state->metas->count),
      state(state) {}

bool RegionRecorder::constrain(const Constraint* records, uint32_t n) {
    constraints.insert(constraints.end(), records, records + n);
    // Always true, so no guard looks unsatisfiable while it is being recorded.
    return true;
}

void RegionRecorder::resetClock(uint32_t clock, int32_t value) {
    resets.push_back(Reset{clock, value});
}

ControlState* RegionRecorder::getLocation(int process) {
    return state->getLocation(process);
}
