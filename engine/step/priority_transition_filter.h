#ifndef ENGINE_STEP_PRIORITY_TRANSITION_FILTER_H
#define ENGINE_STEP_PRIORITY_TRANSITION_FILTER_H

#include "engine/step/transition_filter.h"
#include "runtime/state/prioritised_transition.h"
#include "zones/dbm_list.h"

#include <memory>
#include <vector>

// Collects every transition of a state (own copies of the tuples, priority 0)
// before a resolution step supplied by the subclass sees them. One collection
// per nesting depth, so the filter may be entered again from downstream during
// the resolution. The collected arrays are given back, and the input state too,
// when the resolution returns or fails.
class CollectingTransitionFilter : public AbstractTransitionFilter {
  public:
    // Always true; the input state is consumed.
    bool put(GlobalState* state) override;

  protected:
    void emit(GlobalState* state, Edge* const* tuple) override;
    // Hands on what the state's collected transitions make of it. The state is
    // given back by put afterwards.
    virtual void resolvePriorities(GlobalState* state, std::vector<PrioritisedTransition>& all) = 0;

  private:
    std::vector<std::unique_ptr<std::vector<PrioritisedTransition>>> collections;
    size_t depth = 0;
};

// Emits the transitions in descending priority, each group of equal priority
// on the part of the zone that higher groups did not take, each transition on
// its own state narrowed by its clock guards, tuples interned.
class PriorityTransitionFilter : public CollectingTransitionFilter {
  public:
    // The zone dimension is the clock table's size now.
    PriorityTransitionFilter();
    ~PriorityTransitionFilter() override;

    // Caps the zone-list nodes the filter may hold (DBM_LIST_UNLIMITED_NODES
    // by default); beyond it a resolution fails with std::bad_alloc.
    void setNodeBudget(size_t nodes) { pool.nodeBudget = nodes; }

  protected:
    void resolvePriorities(GlobalState* state, std::vector<PrioritisedTransition>& all) override;
    // Hands (state, tuple) to next.
    void output(GlobalState* state, ConstEdgeArray tuple);

  private:
    DBMListPool pool;
    uint32_t dim;
};

pipeline::Connectable* makePriorityTransitionFilter();
PriorityTransitionFilter* createPriorityTransitionFilter();

#endif
