#ifndef ENGINE_SEARCH_TRACE_SIMULATION_H
#define ENGINE_SEARCH_TRACE_SIMULATION_H

#include "engine/trace/trace.h"
#include "foundation/connectable_collection.h"
#include "foundation/filter.h"
#include "foundation/object.h"
#include "runtime/model/const_edge_array.h"

#include <list>
#include <utility>

class FilterConfiguration;
class GlobalState;
class System;

// Replays a trace from a start state, one transition at a time, through the
// registry's successor filter ("new-successor-filter"), the store-flag stage
// and its delay filter ("delay-filter"); no normalisation, so the states are
// the exact successors along the trace. The current states (several after a
// transition whose guards split nothing, none after one that cannot be taken)
// belong to the simulation and are given back with it.
class TraceSimulation : public base::Object {
  public:
    // Works on a clone of start, delayed (and its invariants applied) as the
    // search does with its initial state; start stays the caller's. Raises
    // Bug when the registry makes no successor filter. Without a delay filter
    // the start clone is taken undelayed.
    TraceSimulation(ObjectHandle<Trace> trace, System* system, const GlobalState* start,
                    const FilterConfiguration& configuration);
    ~TraceSimulation() override;

    TraceSimulation(const TraceSimulation&) = delete;
    TraceSimulation& operator=(const TraceSimulation&) = delete;

    // The first current state (still the simulation's), null when none.
    GlobalState* getState() const;
    // The trace is replayed to its end or no state is left.
    bool atEnd();
    // Replays the transition at the cursor on every current state and moves
    // the cursor on; answers the transition. At end: answers the empty tuple
    // and changes nothing.
    ConstEdgeArray step();

  private:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    // The end of the chain: keeps the state as a current state.
    bool collect(GlobalState* state);
    void giveBackCurrent();

    ObjectHandle<Trace> trace;
    ObjectHandle<System> system;
    pipeline::ConnectableCollection members;
    pipeline::Filter<Pair, Pair>* successorStage = nullptr;
    pipeline::Sink<GlobalState>* collector = nullptr;
    std::list<GlobalState*> current;
};

#endif
