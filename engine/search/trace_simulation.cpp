/*
 * Replays a trace on a set of current states by pushing each current state, paired with the
 * trace's transition, into the successor stage; whatever comes out of the chain's end reaches
 * collect and becomes a current state for the next step. The constructor builds and links the
 * chain once and seeds it with the start clone; step drains exactly the states present when it
 * begins, then moves the trace cursor. The simulation owns the current states and gives them back
 * when destroyed.
 */
#include "engine/search/trace_simulation.h"

#include "engine/search/chain_links.h"
#include "engine/search/filter_configuration.h"
#include "engine/step/successor_store_flag_filter.h"
#include "foundation/function_to_sink_adapter.h"
#include "foundation/settings_keys.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/global_state.h"
#include "runtime/state/state_handle.h"
#include "runtime/state/system.h"

TraceSimulation::TraceSimulation(ObjectHandle<Trace> replayed, System* owner,
                                 const GlobalState* start, const FilterConfiguration& configuration)
    : trace(std::move(replayed)), system(owner) {
    // Rewinds the cursor so the replay always starts at the trace's first transition, whatever the
    // trace was used for before.
    trace->reset();
    auto* delay = configuration.createAs<pipeline::Filter<GlobalState, GlobalState>>(
        chainName(ChainSlot::Delay));
    members.add(delay);
    successorStage =
        configuration.createAs<pipeline::Filter<Pair, Pair>>(chainName(ChainSlot::Successor));
    members.add(successorStage);
    if (successorStage == nullptr) {
        throw Bug("Trace simulation without a successor filter (\"new-successor-filter\")");
    }
    auto* storeFlag = createSuccessorToGlobalStateFilter();
    members.add(storeFlag);
    auto* collecting = pipeline::newMemberSink(this, &TraceSimulation::collect);
    members.add(collecting);
    collector = collecting;

    // Settings go out before activation, and both come before linking, so each stage has its
    // system before any state flows.
    settings::sendAll(members, settings::SYSTEM, system.get());
    members.activateAll();
    ChainLinks chain{ChainConditions()};
    chain.place(ChainSlot::Successor, successorStage);
    chain.place(ChainSlot::StoreFlag, storeFlag);
    chain.place(ChainSlot::Delay, delay);
    chain.link(collector);
    // A start clone that fails the delay filter's invariants is given back there, which leaves
    // current empty, so atEnd is true at once.
    pipeline::Sink<GlobalState>* first = delay != nullptr ? delay : collector;
    first->put(start->clone());
}

TraceSimulation::~TraceSimulation() {
    giveBackCurrent();
}

void TraceSimulation::giveBackCurrent() {
    for (GlobalState* state : current) {
        state->giveBack();
    }
    current.clear();
}

bool TraceSimulation::collect(GlobalState* state) {
    // The handle gives the state back if push_back throws; take releases it once the list holds
    // it.
    StateHandle owned(state);
    current.push_back(state);
    owned.take();
    return true;
}

GlobalState* TraceSimulation::getState() const {
    // The front is the oldest collected state, so after construction this is the delayed start
    // clone.
    return current.empty() ? nullptr : current.front();
}

bool TraceSimulation::atEnd() {
    return trace->atEnd() || current.empty();
}

ConstEdgeArray TraceSimulation::step() {
    if (atEnd()) {
        return Trace::noTransition();
    }
    ConstEdgeArray transition = trace->current();
    // Only the states current when the step starts; those the collector
    // appends meanwhile wait for the next step.
    std::size_t n = current.size();
    for (std::size_t k = 0; k < n; ++k) {
        // The pair lives on this stack frame only; the state inside it belongs to the successor
        // stage from the put on, which drops or hands it on.
        Pair pair(current.front(), transition);
        current.pop_front();
        successorStage->put(&pair);
    }
    // The cursor moves only after every state has taken this transition, so all current states
    // stay on the same trace position.
    trace->next();
    return transition;
}
