/*
 * Delays states where time may pass, then enforces location invariants, using each state's own
 * System.
 */
#include "engine/step/delay_filter.h"

#include "foundation/settings_keys.h"

void DelayFilter::setProperty(const char* key, void* value) {
    if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
    }
}

bool timeCanPass(GlobalState* state) {
    const System& owner = *state->system;
    // Short-circuits in the order urgent location, committed count, urgent synchronisation.
    return !owner.inUrgentLocation(state) && owner.countCommitted(state) == 0 &&
           !owner.hasEnabledUrgentSync(state);
}

bool DelayFilter::put(GlobalState* state) {
    if (timeCanPass(state)) {
        state->delay();
    }
    // Invariants are checked whether or not the state was delayed.
    if (!state->system->checkInvariants(state)) {
        // The state is given back here, so a caller seeing false must not touch it again.
        state->giveBack();
        return false;
    }
    return next->put(state);
}

bool DeallocationSink::put(GlobalState* state) {
    state->giveBack();
    return true;
}

pipeline::Connectable* makeDelayFilter() {
    return createDelayFilter();
}

DelayFilter* createDelayFilter() {
    return new DelayFilter();
}

pipeline::Connectable* makeDeallocationSink() {
    return createDeallocationSink();
}

DeallocationSink* createDeallocationSink() {
    return new DeallocationSink();
}
