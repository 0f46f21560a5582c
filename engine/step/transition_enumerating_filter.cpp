/*
 * Turns each incoming state into items for the next stage. put has the enumerator call emit once
 * per enabled transition, and each item pairs the same state with the scratch tuple. It then sends
 * an end item whose tuple is the one-slot, null-only endMarker. activate needs the system from
 * setProperty first.
 */
#include "engine/step/transition_enumerating_filter.h"

#include "foundation/settings_keys.h"
#include "runtime/model/exceptions.h"

void EnumeratingTransitionFilter::activate() {
    if (system.isNull()) {
        throw Bug("Transition filter activated without a system");
    }
    enumerator.size(*system);
}

void EnumeratingTransitionFilter::setProperty(const char* key, void* value) {
    if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
    }
}

bool EnumeratingTransitionFilter::put(GlobalState* state) {
    enumerator.enumerate(state, *this);
    TransitionItem end(state, ConstEdgeArray(endMarker));
    return next->put(&end);
}

void EnumeratingTransitionFilter::emit(GlobalState* state, Edge* const* tuple) {
    TransitionItem item(state, ConstEdgeArray(tuple));
    next->put(&item);
}

pipeline::Connectable* makeEnumeratingTransitionFilter() {
    return createEnumeratingTransitionFilter();
}

EnumeratingTransitionFilter* createEnumeratingTransitionFilter() {
    return new EnumeratingTransitionFilter();
}
