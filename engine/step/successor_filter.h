#ifndef ENGINE_STEP_SUCCESSOR_FILTER_H
#define ENGINE_STEP_SUCCESSOR_FILTER_H

#include "engine/step/transition_filter.h"
#include "runtime/expressions/expression.h"

// Makes the state of a (state, tuple) pair into its successor in place: the
// edges' clock guards, target locations, the system's before-update, the
// edges' updates (tuple order), the after-update, then cost pruning; hands
// the same pair on. Source locations are not checked (callers hand it moved
// states). A dropped state is given back and false answered; an evaluation
// failure of an update drops the state ("State discarded: ").
// Settings: settings::SYSTEM (and its updates), settings::MINCOST,
// settings::PRUNING; settings::INFCOST and settings::SUPCOST have no effect.
class NewSuccessorFilter : public pipeline::AbstractFilter<TransitionItem, TransitionItem> {
  public:
    void setProperty(const char* key, void* value) override;
    bool put(TransitionItem* item) override;

  private:
    // Steps up to pruning; false when the state must be dropped (the caller gives
    // it back).
    bool makeSuccessor(GlobalState* state, Edge* const* tuple);

    SystemHandle system;
    StateCostFunction pruning = nullptr;
    int minCost = 1073741823;
    ExpressionHandle beforeUpdate;
    ExpressionHandle afterUpdate;
};

pipeline::Connectable* makeNewSuccessorFilter();
NewSuccessorFilter* createNewSuccessorFilter();

#endif
