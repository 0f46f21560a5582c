#ifndef ENGINE_EXPANSION_FILTER_H
#define ENGINE_EXPANSION_FILTER_H

#include "foundation/compound_filter.h"
#include "foundation/object.h"
#include "runtime/const_edge_array.h"

#include <utility>

class GlobalState;
class GlobalStateReference;
class System;

// Hands on every state of an earlier search when its passed list is reused:
// each stored state, and (under state-space reduction, reductionMode not 0)
// the states the reduction did not store, regenerated depth first from it
// through its own transition, successor, trace store (when a store is set),
// store-flag and delay stages. A transition whose successor the earlier
// search stored is cut before the successor is computed. Regenerated states
// are not normalised. Re-enters its own transition filter from downstream.
class ExpansionFilter : public pipeline::CompoundFilter<GlobalStateReference, GlobalState> {
  public:
    ExpansionFilter();

    // Activates the members, then wires them.
    void activate() override;
    // Every key goes to the members first; then "old-kestrion:SYSTEM"
    // (counted reference) and "old-kestrion:TRACESTORE" (recording on when
    // non-null).
    void setProperty(const char* key, void* value) override;
    // Hands on the stored state (after starting its regeneration); answers
    // the next stage's answer for it.
    bool put(GlobalStateReference* stored) override;

    // For each transition of a state in the expansion: the successor is
    // computed only when the earlier search did not store it.
    bool expandTransition(std::pair<GlobalState*, ConstEdgeArray>* transition);
    // For each regenerated state: its own transitions, then the state goes on.
    bool expandState(GlobalState* state);

  private:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    // Puts a clone of state into the transition filter; on a failure the
    // state is released and the failure goes on.
    void regenerateFrom(GlobalState* state);

    pipeline::Filter<GlobalState, Pair>* transitions;
    pipeline::Filter<Pair, Pair>* successors;
    pipeline::Filter<Pair, Pair>* traceStage;
    pipeline::Filter<Pair, GlobalState>* storeFlag;
    pipeline::Filter<GlobalState, GlobalState>* delay;
    pipeline::Sink<Pair>* transitionAdapter;
    pipeline::Sink<GlobalState>* stateAdapter;
    ObjectHandle<System> system;
    bool traceFlag = false;
};

pipeline::Connectable* makeExpansionFilter();

#endif
