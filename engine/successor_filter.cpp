/*
 * Turns a transition item (a state and an edge tuple) into its successor and hands it on. Every
 * edge's clock guard is applied, the processes move to their target locations, and then the
 * system's before-update, each edge's update and the after-update are evaluated. Finally the state
 * is pruned by cost. A state that fails any step is released and put answers false; otherwise the
 * item goes on to next.
 */
#include "engine/successor_filter.h"

#include "foundation/settings_keys.h"
#include "runtime/diagnostics.h"
#include "runtime/edge.h"
#include "runtime/exceptions.h"

void NewSuccessorFilter::setProperty(const char* key, void* value) {
    // Keys are compared by identity. The two update expressions are cached from the system and are
    // empty when the system is null.
    if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
        beforeUpdate = system.isNull() ? ExpressionHandle() : system->getBeforeUpdate();
        afterUpdate = system.isNull() ? ExpressionHandle() : system->getAfterUpdate();
    } else if (key == settings::MINCOST) {
        minCost = settings::MINCOST.read(value);
    } else if (key == settings::PRUNING) {
        pruning = settings::PRUNING.read(value);
    }
}

bool NewSuccessorFilter::makeSuccessor(GlobalState* state, Edge* const* tuple) {
    // The tuple ends at a null edge. All guards are checked before any location changes.
    for (Edge* const* e = tuple; *e != nullptr; ++e) {
        if (!(*e)->applyClockGuard(state)) {
            state->release();
            return false;
        }
    }
    // Locations are set before the updates run, so the update expressions see the target
    // locations.
    for (Edge* const* e = tuple; *e != nullptr; ++e) {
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
        state->release();
        return false;
    }
    // A state whose pruning cost reaches minCost is dropped; with no pruning function every state
    // passes.
    if (pruning != nullptr && pruning(state) >= minCost) {
        state->release();
        return false;
    }
    return true;
}

bool NewSuccessorFilter::put(TransitionItem* item) {
    try {
        if (!makeSuccessor(item->first, item->second.get())) {
            return false;
        }
    } catch (...) {
        // Any other failure before the hand-on: the state is still ours.
        item->first->release();
        throw;
    }
    return next->put(item);
}

pipeline::Connectable* makeNewSuccessorFilter() {
    return createNewSuccessorFilter();
}

NewSuccessorFilter* createNewSuccessorFilter() {
    return new NewSuccessorFilter();
}
