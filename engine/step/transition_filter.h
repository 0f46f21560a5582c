#ifndef ENGINE_STEP_TRANSITION_FILTER_H
#define ENGINE_STEP_TRANSITION_FILTER_H

#include "engine/step/transition_enumerator.h"
#include "foundation/filter.h"
#include "runtime/model/const_edge_array.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"

#include <utility>

using TransitionItem = std::pair<GlobalState*, ConstEdgeArray>;

// Takes a state and hands on its enabled transitions as (state, tuple) pairs;
// clock guards are left to the successor filter or the caller. Settings:
// settings::SYSTEM (counted reference), settings::MINCOST (int*, copied),
// settings::PRUNING (address of a StateCostFunction variable, or null).
// activate sizes the scratch from the System; the subclass supplies put and
// emit.
class AbstractTransitionFilter : public pipeline::AbstractFilter<GlobalState, TransitionItem>,
                                 protected TransitionReceiver {
  public:
    void activate() override;
    void setProperty(const char* key, void* value) override;

    // Calls emit once per enabled transition of the state, none when the
    // state's pruning cost is at or above minCost.
    void enumerate(GlobalState* state);

  protected:
    void emit(GlobalState* state, Edge* const* tuple) override = 0;

    SystemHandle system;
    TransitionEnumerator enumerator;
    int minCost = 1073741823;
    StateCostFunction pruning = nullptr;
};

// The forward search's transition filter: k transitions of a state go on with
// k - 1 clones and the state itself (last), each tuple interned; a state
// without transitions is given back. Re-entrant from downstream.
class NewTransitionFilter : public AbstractTransitionFilter {
  public:
    // Always true; the answers of the next stage are not used.
    bool put(GlobalState* state) override;

  protected:
    void emit(GlobalState* state, Edge* const* tuple) override;

  private:
    // The transition found last and not yet handed on; null for none.
    ConstEdgeArray pending;
};

// The registry's factory ("new-transition-filter") and the typed maker.
pipeline::Connectable* makeNewTransitionFilter();
NewTransitionFilter* createNewTransitionFilter();

#endif
