/*
 * Converts (successor, tuple) pairs into bare states, setting each state's store flag from the
 * process-wide reductionMode before handing it on.
 */
#include "engine/step/successor_store_flag_filter.h"

#include "engine/step/reduction_mode.h"
#include "foundation/settings_keys.h"

void SuccessorToGlobalStateFilter::setProperty(const char* key, void* value) {
    if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
    }
}

int storeFlagFor(ReductionMode mode, GlobalState* successor, Edge* const* tuple) {
    const System& owner = *successor->system;
    switch (mode) {
    case ReductionMode::None:
        return 1;
    case ReductionMode::Conservative:
        // Example: under Conservative with no committed process the flag is 1 without looking at
        // the tuple.
        if (owner.countCommitted(successor) == 0) {
            return 1;
        }
        break;
    case ReductionMode::Aggressive:
        break;
    }
    // Conservative with a committed process and Aggressive both land here: 0 only when the tuple
    // leaves its processes outside their store locations.
    return owner.outsideStoreLocations(tuple, successor) ? 0 : 1;
}

bool SuccessorToGlobalStateFilter::put(TransitionItem* item) {
    GlobalState* successor = item->first;
    successor->storeFlag = storeFlagFor(reductionMode, successor, item->second.get());
    // The tuple is not passed on; the answer is the next stage's.
    return next->put(successor);
}

pipeline::Connectable* makeSuccessorToGlobalStateFilter() {
    return createSuccessorToGlobalStateFilter();
}

SuccessorToGlobalStateFilter* createSuccessorToGlobalStateFilter() {
    return new SuccessorToGlobalStateFilter();
}
