/*
 * Copies a state's locations, integer and meta values, zone matrix, store flag and trace index
 * into plain vectors, and writes them back into a state of another System of the same model.
 * Restoring checks each part of the layout against the target just before copying that part, so a
 * late mismatch leaves the earlier parts already written.
 */
#include "server/commands/state_snapshot.h"

#include "runtime/model/control_state.h"
#include "runtime/model/process.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"

#include <algorithm>

namespace {

std::vector<int32_t> valuesOf(const IntVector* vector) {
    return std::vector<int32_t>(vector->values(), vector->values() + vector->count);
}

bool restoreValues(const std::vector<int32_t>& values, IntVector* vector) {
    // A count mismatch refuses without writing anything to this vector.
    if (static_cast<std::size_t>(vector->count) != values.size()) {
        return false;
    }
    std::copy(values.begin(), values.end(), vector->values());
    return true;
}

} // namespace

StateSnapshot::StateSnapshot(const GlobalState* state)
    : integers(valuesOf(state->integers)), metas(valuesOf(state->metas)),
      zone(state->zone->matrix(),
           state->zone->matrix() + static_cast<std::size_t>(state->zone->dim) * state->zone->dim),
      dim(state->zone->dim), storeFlag(state->storeFlag), traceIndex(state->traceIndex) {
    for (int p = 0; p < state->processCount; ++p) {
        const ControlState* location = state->locations()[p];
        // A null location is kept as -1, which restoreInto refuses.
        locations.push_back(location == nullptr ? -1 : location->localIndex);
    }
}

bool StateSnapshot::restoreInto(GlobalState* state) const {
    const System& system = *state->system;
    // Process count and zone dimension are checked before anything is written.
    if (system.getProcessCount() != static_cast<int>(locations.size()) || state->zone->dim != dim) {
        return false;
    }
    for (int p = 0; p < system.getProcessCount(); ++p) {
        const Process* process = system.getProcess(p);
        const int index = locations[static_cast<std::size_t>(p)];
        if (index < 0 || index >= process->getLocationCount()) {
            return false;
        }
        state->locations()[p] = process->locations[static_cast<std::size_t>(index)];
    }
    if (!restoreValues(integers, state->integers) || !restoreValues(metas, state->metas)) {
        return false;
    }
    // The zone copy needs no bound check: dim matched above, so both matrices hold dim*dim bounds.
    std::copy(zone.begin(), zone.end(), state->zone->matrix());
    state->storeFlag = storeFlag;
    state->traceIndex = traceIndex;
    return true;
}
