/*
 * Enumerates the transitions enabled in a state and hands each one on as a transition item. Every
 * tuple found is held in pending until the next one arrives. Each earlier tuple goes on with a
 * clone of the state, and the last tuple takes the input state itself. A state with no transition,
 * or one pruned by cost, is released.
 */
#include "engine/transition_filter.h"

#include "foundation/settings_keys.h"
#include "runtime/exceptions.h"

void AbstractTransitionFilter::activate() {
    if (system.isNull()) {
        throw Bug("Transition filter activated without a system");
    }
    // activate throws Bug without a system, so the system setting must come before activate.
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
    // A pruned state gets no emits, so put finds nothing pending and releases the state.
    if (pruning != nullptr && pruning(state) >= minCost) {
        return;
    }
    enumerator.enumerate(state, *this);
}

bool NewTransitionFilter::put(GlobalState* state) {
    // pending is restored on both the normal and the throwing path, so after put it is what it was
    // before.
    const ConstEdgeArray saved = pending;
    pending = ConstEdgeArray();
    bool owned = true; // the input state is still ours to release
    try {
        enumerate(state);
        const ConstEdgeArray last = pending;
        pending = saved;
        if (last.isNull()) {
            // owned is cleared before the hand-on or release, so a failure downstream does not
            // release the state a second time.
            owned = false;
            state->release();
        } else {
            TransitionItem item(state, last);
            owned = false;
            next->put(&item);
        }
    } catch (...) {
        pending = saved;
        if (owned) {
            state->release();
        }
        throw;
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
    // The newest tuple waits here until the next emit, or the end of put, decides which state goes
    // with it.
    pending = ConstEdgeArray::intern(tuple);
}

pipeline::Connectable* makeNewTransitionFilter() {
    return createNewTransitionFilter();
}

NewTransitionFilter* createNewTransitionFilter() {
    return new NewTransitionFilter();
}
