/*
 * Reads the system, the cost bound and the pruning function, sizes the enumerator on activate, and
 * enumerates only states below the bound. NewTransitionFilter holds each found tuple back by one,
 * so every earlier transition leaves with a clone and the last with the input state itself.
 */
#include "engine/step/transition_filter.h"

#include "foundation/settings_keys.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/state_handle.h"

void AbstractTransitionFilter::activate() {
    if (system.isNull()) {
        throw Bug("Transition filter activated without a system");
    }
    enumerator.size(*system);
}

void AbstractTransitionFilter::setProperty(const char* key, void* value) {
    if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
    } else if (key == settings::MINCOST) {
        minCost = settings::MINCOST.read(value);
    } else if (key == settings::PRUNING) {
        pruning = settings::PRUNING.read(value);
    }
}

void AbstractTransitionFilter::enumerate(GlobalState* state) {
    // With no pruning function every state is enumerated; a state whose cost reaches minCost
    // yields nothing.
    if (pruning != nullptr && pruning(state) >= minCost) {
        return;
    }
    enumerator.enumerate(state, *this);
}

bool NewTransitionFilter::put(GlobalState* state) {
    // Saving pending lets a downstream stage call put again while emit is handing on an item, and
    // each nested call restores the outer tuple.
    const ConstEdgeArray saved = pending;
    pending = ConstEdgeArray();
    StateHandle owned(state); // the input state is ours until handed on
    try {
        enumerate(state);
    } catch (...) {
        pending = saved;
        throw;
    }
    const ConstEdgeArray last = pending;
    pending = saved;
    // With no transition found, the state stays in owned and is not handed on.
    if (!last.isNull()) {
        TransitionItem item(owned.take(), last);
        next->put(&item);
    }
    return true;
}

void NewTransitionFilter::emit(GlobalState* state, Edge* const* tuple) {
    if (!pending.isNull()) {
        TransitionItem item(state->clone(), pending);
        // Nothing pending while the clone is downstream: a failure there must
        // not hand the same tuple on again.
        pending = ConstEdgeArray();
        next->put(&item);
    }
    // Interned because the enumerator reuses its tuple array after this call.
    pending = ConstEdgeArray::intern(tuple);
}

pipeline::Connectable* makeNewTransitionFilter() {
    return createNewTransitionFilter();
}

NewTransitionFilter* createNewTransitionFilter() {
    return new NewTransitionFilter();
}
