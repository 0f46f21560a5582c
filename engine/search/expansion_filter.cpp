/*
 * Regenerates the states an earlier reduced search left unstored, depth first, from each stored
 * state. put opens a frame for the stored state. openFrame enumerates a clone's transitions into
 * pending through collectTransition. followFrames then feeds them one at a time to
 * expandTransition. Successors that survive the chain come back to expandState, which pushes a new
 * frame. A frame closes, handing its state on, once all its transitions have been followed.
 */
#include "engine/search/expansion_filter.h"

#include "engine/search/chain_links.h"
#include "engine/search/trace_store_filter.h"
#include "engine/step/delay_filter.h"
#include "engine/step/reduction_mode.h"
#include "engine/step/successor_filter.h"
#include "engine/step/successor_store_flag_filter.h"
#include "engine/step/transition_filter.h"
#include "engine/stores/passed_waiting_list.h"
#include "foundation/function_to_sink_adapter.h"
#include "foundation/settings_keys.h"
#include "runtime/model/control_state.h"
#include "runtime/model/edge.h"
#include "runtime/state/global_state.h"
#include "runtime/state/state_handle.h"
#include "runtime/state/system.h"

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
    auto* onTransition = pipeline::newMemberSink(this, &ExpansionFilter::collectTransition);
    members.add(onTransition);
    transitionCollector = onTransition;
    auto* onState = pipeline::newMemberSink(this, &ExpansionFilter::expandState);
    members.add(onState);
    stateAdapter = onState;
}

void ExpansionFilter::setProperty(const char* key, void* value) {
    members.setPropertyAll(key, value);
    if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
    } else if (key == settings::TRACESTORE) {
        traceFlag = settings::TRACESTORE.read(value) != nullptr;
    }
}

void ExpansionFilter::activate() {
    members.activateAll();
    // Transitions go to the collector, not to the successor chain: the whole enumeration is
    // buffered in pending so that the frame can be followed step by step later.
    transitions->setSink(transitionCollector);
    ChainConditions conditions;
    conditions.recording = traceFlag;
    ChainLinks chain(conditions);
    chain.place(ChainSlot::Successor, successors);
    chain.place(ChainSlot::Trace, traceStage);
    chain.place(ChainSlot::StoreFlag, storeFlag);
    chain.place(ChainSlot::Delay, delay);
    chain.link(stateAdapter);
}

bool ExpansionFilter::collectTransition(Pair* transition) {
    // The handle holds the state until pending has it; take() then leaves it owned by pending.
    StateHandle owned(transition->first);
    pending.push_back(*transition);
    owned.take();
    return true;
}

void ExpansionFilter::openFrame(GlobalState* state) {
    StateHandle owned(state);
    // begin and next both start at the current end of pending, so this frame's transitions are
    // exactly those the put below appends.
    frames.push_back(Frame{state, pending.size(), pending.size()});
    owned.take();
    // On a failure the frame stays: the caller drops it with its state.
    transitions->put(state->clone());
}

bool ExpansionFilter::followFrames(size_t base) {
    for (;;) {
        // The top is recomputed on each pass because expandTransition may have pushed a frame.
        // Example: stored S with transitions t1 and t2, where t1 leads to an unstored U with none.
        // U's frame closes first and U goes on; then t2 is followed; then S goes on and its answer
        // is returned.
        const size_t top = frames.size() - 1;
        if (frames[top].next < pending.size()) {
            const size_t k = frames[top].next++;
            Pair transition = pending[k];
            pending[k].first = nullptr; // followed: the successor chain owns it
            // May open a frame above this one (expandState).
            expandTransition(&transition);
            continue;
        }
        GlobalState* state = frames[top].state;
        // Every entry of this frame has been followed by now, so cutting pending back to begin
        // discards only nulled pairs.
        pending.resize(frames[top].begin);
        frames.pop_back();
        const bool answer = next->put(state);
        // Answers of frames above base are dropped; only the base frame's state decides the
        // result.
        if (frames.size() == base) {
            return answer;
        }
    }
}

void ExpansionFilter::dropFrames(size_t base) {
    while (frames.size() > base) {
        const Frame& top = frames.back();
        // Entries before next were already followed. A null entry is the one being followed when
        // the failure came; the chain owns it.
        for (size_t k = top.next; k < pending.size(); ++k) {
            if (pending[k].first != nullptr) {
                pending[k].first->giveBack();
            }
        }
        pending.resize(top.begin);
        top.state->giveBack();
        frames.pop_back();
    }
}

bool ExpansionFilter::put(GlobalStateReference* stored) {
    StateHandle state(system->newState());
    stored->getState(state.get());
    // With no reduction every state was stored, so there is nothing to regenerate.
    if (reductionMode == ReductionMode::None) {
        return next->put(state.take());
    }
    // base is the depth on entry, so this call closes or drops only the frames it opened itself.
    const size_t base = frames.size();
    try {
        openFrame(state.take());
        return followFrames(base);
    } catch (...) {
        dropFrames(base);
        throw;
    }
}

bool ExpansionFilter::expandTransition(Pair* transition) {
    GlobalState* state = transition->first;
    Edge* const* tuple = transition->second.get();
    // The tests below look at the successor's locations.
    for (Edge* const* edge = tuple; *edge != nullptr; ++edge) {
        // The transition's pair holds the successor's state, which is overwritten in place with
        // the target locations.
        state->locations()[(*edge)->process] = (*edge)->target;
    }
    // A successor is regenerated only when the earlier search did not store it: in aggressive mode
    // or with a committed process, and with outsideStoreLocations true. Otherwise its state is
    // given back and false is answered.
    bool stored =
        reductionMode != ReductionMode::Aggressive && state->system->countCommitted(state) == 0;
    if (!stored && state->system->outsideStoreLocations(tuple, state)) {
        return successors->put(transition);
    }
    state->giveBack();
    return false;
}

bool ExpansionFilter::expandState(GlobalState* state) {
    // No recursion happens here: the new frame is followed by the followFrames loop that called
    // expandTransition.
    openFrame(state);
    return true;
}

pipeline::Connectable* makeExpansionFilter() {
    return new ExpansionFilter();
}
