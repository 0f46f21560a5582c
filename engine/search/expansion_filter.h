#ifndef ENGINE_SEARCH_EXPANSION_FILTER_H
#define ENGINE_SEARCH_EXPANSION_FILTER_H

#include "foundation/compound_filter.h"
#include "foundation/object.h"
#include "runtime/model/const_edge_array.h"

#include <cstddef>
#include <utility>
#include <vector>

class GlobalState;
class GlobalStateReference;
class System;

// Hands on every state of an earlier search when its passed list is reused:
// each stored state, and (under state-space reduction, reductionMode not None)
// the states the reduction did not store, regenerated depth first from it
// through its own transition, successor, trace store (when a store is set),
// store-flag and delay stages. A transition whose successor the earlier
// search stored is cut before the successor is computed. Regenerated states
// are not normalised. Every state goes on after the states regenerated from
// it, successors in the order of their transitions.
//
// The depth-first walk keeps its own stack of frames, one per state whose
// transitions are being followed, so a long chain of states that were not
// stored costs no call stack. The transitions of a state are enumerated in
// full when its frame opens, then followed one by one.
class ExpansionFilter : public pipeline::CompoundFilter<GlobalStateReference, GlobalState> {
  public:
    ExpansionFilter();

    // Activates the members, then wires them.
    void activate() override;
    // Every key goes to the members first; then "old-kestrion:SYSTEM"
    // (counted reference) and "old-kestrion:TRACESTORE" (recording on when
    // non-null).
    void setProperty(const char* key, void* value) override;
    // Hands on the stored state after the states regenerated from it;
    // answers the next stage's answer for the stored state. On a failure
    // every state the walk holds is given back.
    bool put(GlobalStateReference* stored) override;

    // For each transition of a state in the expansion: the successor is
    // computed only when the earlier search did not store it.
    bool expandTransition(std::pair<GlobalState*, ConstEdgeArray>* transition);
    // For each regenerated state: opens its frame (its transitions are
    // followed next, then it goes on). Answers true: the walk keeps it.
    bool expandState(GlobalState* state);

  private:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    // A state whose transitions are followed: they are pending[begin, end),
    // where end is the next frame's begin (or the size of pending for the
    // top frame); next is the first not yet followed.
    struct Frame {
        GlobalState* state;
        size_t begin;
        size_t next;
    };

    // Takes a transition of the state being enumerated into pending.
    bool collectTransition(Pair* transition);
    // Pushes the state's frame and enumerates the transitions of a clone.
    void openFrame(GlobalState* state);
    // Follows the frames above base until they are all closed; answers the
    // next stage's answer for the state of the frame at base.
    bool followFrames(size_t base);
    // Releases every state of the frames above base and their pending
    // transitions.
    void dropFrames(size_t base);

    pipeline::Filter<GlobalState, Pair>* transitions;
    pipeline::Filter<Pair, Pair>* successors;
    pipeline::Filter<Pair, Pair>* traceStage;
    pipeline::Filter<Pair, GlobalState>* storeFlag;
    pipeline::Filter<GlobalState, GlobalState>* delay;
    pipeline::Sink<Pair>* transitionCollector;
    pipeline::Sink<GlobalState>* stateAdapter;
    ObjectHandle<System> system;
    bool traceFlag = false;
    // The walk's stack; both keep their capacity between walks.
    std::vector<Frame> frames;
    std::vector<Pair> pending;
};

pipeline::Connectable* makeExpansionFilter();

#endif
