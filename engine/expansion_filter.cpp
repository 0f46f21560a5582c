/*
 * Replays an earlier search's passed list. put rebuilds each stored state, starts its regeneration
 * when reductionMode is not 0, and hands it on. Regeneration runs through the transition filter
 * into expandTransition, which forwards to the successor stage only the transitions whose
 * successor was not stored. From there a successor goes through the trace stage (when recording),
 * the store-flag stage and the delay stage into expandState, which regenerates from it again
 * before handing it on. The stages are wired in activate, after TRACESTORE has chosen whether the
 * trace stage takes part.
 */
#include "engine/expansion_filter.h"

#include "engine/delay_filter.h"
#include "engine/reduction_mode.h"
#include "engine/stores/passed_waiting_list.h"
#include "engine/successor_filter.h"
#include "engine/successor_store_flag_filter.h"
#include "engine/trace/trace_store_filter.h"
#include "engine/transition_filter.h"
#include "foundation/function_to_sink_adapter.h"
#include "foundation/settings_keys.h"
#include "runtime/control_state.h"
#include "runtime/edge.h"
#include "runtime/global_state.h"
#include "runtime/system.h"

ExpansionFilter::ExpansionFilter() {
    transitions = createNewTransitionFilter();
    members.add(transitions);
    successors = createNewSuccessorFilter();
    members.add(successors);
    delay = createDelayFilter();
    members.add(delay);
    storeFlag = createSuccessorToGlobalStateFilter();
    members.add(storeFlag);
    traceStage = new TraceStoreFilter();
    members.add(traceStage);
    auto* onTransition = pipeline::newMemberSink(this, &ExpansionFilter::expandTransition);
    members.add(onTransition);
    transitionAdapter = onTransition;
    auto* onState = pipeline::newMemberSink(this, &ExpansionFilter::expandState);
    members.add(onState);
    stateAdapter = onState;
}

void ExpansionFilter::setProperty(const char* key, void* value) {
    members.setPropertyAll(key, value);
    if (key == settings::SYSTEM) {
        system = static_cast<System*>(value);
    } else if (key == settings::TRACESTORE) {
        traceFlag = value != nullptr;
    }
}

void ExpansionFilter::activate() {
    members.activateAll();
    // Wiring follows activateAll, so the trace stage is placed according to the final traceFlag.
    transitions->setSink(transitionAdapter);
    if (traceFlag) {
        successors->setSink(traceStage);
        traceStage->setSink(storeFlag);
    } else {
        successors->setSink(storeFlag);
    }
    storeFlag->setSink(delay);
    delay->setSink(stateAdapter);
}

void ExpansionFilter::regenerateFrom(GlobalState* state) {
    try {
        // A clone goes in so that the original can still be handed on; on failure the original is
        // released here, so callers need not release it.
        transitions->put(state->clone());
    } catch (...) {
        state->release();
        throw;
    }
}

bool ExpansionFilter::put(GlobalStateReference* stored) {
    GlobalState* state = system->newState();
    try {
        stored->getState(state);
    } catch (...) {
        state->release();
        throw;
    }
    if (reductionMode != 0) {
        regenerateFrom(state);
    }
    return next->put(state);
}

bool ExpansionFilter::expandTransition(Pair* transition) {
    GlobalState* state = transition->first;
    Edge* const* tuple = transition->second.get();
    // The tests below look at the successor's locations.
    for (Edge* const* edge = tuple; *edge != nullptr; ++edge) {
        // The successor's locations are written into the state before the tests below, which read
        // them.
        state->locations()[(*edge)->process] = (*edge)->target;
    }
    // For example, with reductionMode 1 and no committed location the successor was stored, so the
    // state is released and false answered.
    bool stored = reductionMode != 2 && state->system->countCommitted(state) == 0;
    if (!stored && state->system->outsideStoreLocations(tuple, state)) {
        return successors->put(transition);
    }
    state->release();
    return false;
}

bool ExpansionFilter::expandState(GlobalState* state) {
    // Regenerating depth first: this state's transitions run before the state itself goes on.
    regenerateFrom(state);
    return next->put(state);
}

pipeline::Connectable* makeExpansionFilter() {
    return new ExpansionFilter();
}
