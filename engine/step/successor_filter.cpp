/*
 * Turns a (state, tuple) pair into its successor in place and hands the pair on; makeSuccessor
 * does the work, put holds ownership so any dropped or failing state is given back.
 */
#include "engine/step/successor_filter.h"

#include "foundation/settings_keys.h"
#include "runtime/model/diagnostics.h"
#include "runtime/model/edge.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/state_handle.h"

void NewSuccessorFilter::setProperty(const char* key, void* value) {
    if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
        // With no system the update expressions are cleared, so none runs.
        beforeUpdate = system.isNull() ? ExpressionHandle() : system->getBeforeUpdate();
        afterUpdate = system.isNull() ? ExpressionHandle() : system->getAfterUpdate();
    } else if (key == settings::MINCOST) {
        minCost = settings::MINCOST.read(value);
    } else if (key == settings::PRUNING) {
        pruning = settings::PRUNING.read(value);
    }
}

bool NewSuccessorFilter::makeSuccessor(GlobalState* state, Edge* const* tuple) {
    // Every guard is checked before any location changes; one failing edge stops the whole tuple.
    for (Edge* const* e = tuple; *e != nullptr; ++e) {
        if (!(*e)->applyClockGuard(state)) {
            return false;
        }
    }
    for (Edge* const* e = tuple; *e != nullptr; ++e) {
        // Locations move before any update, so the updates see the target locations.
        state->locations()[(*e)->process] = (*e)->target;
    }
    try {
        if (!beforeUpdate.isNull()) {
            beforeUpdate->evaluate(state);
        }
        for (Edge* const* e = tuple; *e != nullptr; ++e) {
            (*e)->applyUpdate(state);
        }
        if (!afterUpdate.isNull()) {
            afterUpdate->evaluate(state);
        }
    } catch (const CannotEvaluateExpression& failure) {
        reportEvaluationFailure("State discarded: ", failure);
        // Only evaluation failures are caught; the caller gives the state back.
        return false;
    }
    // Without a pruning function every successor passes; otherwise only those costing less than
    // minCost.
    return pruning == nullptr || pruning(state) < minCost;
}

bool NewSuccessorFilter::put(TransitionItem* item) {
    // The state is ours until the hand-on, dropped or failed on the way.
    StateHandle owned(item->first);
    if (!makeSuccessor(owned.get(), item->second.get())) {
        return false;
    }
    // Ownership passes to the next stage before the put, so it is not given back twice.
    owned.take();
    return next->put(item);
}

pipeline::Connectable* makeNewSuccessorFilter() {
    return createNewSuccessorFilter();
}

NewSuccessorFilter* createNewSuccessorFilter() {
    return new NewSuccessorFilter();
}
