#ifndef ENGINE_STEP_SUCCESSOR_STORE_FLAG_FILTER_H
#define ENGINE_STEP_SUCCESSOR_STORE_FLAG_FILTER_H

#include "engine/step/reduction_mode.h"
#include "engine/step/transition_filter.h"

// Drops the tuple from a (successor, tuple) pair and sets the successor's
// store flag from reductionMode: None always stored (1); Conservative stored
// unless some process is committed and the tuple leaves every moved process
// outside its store locations; Aggressive stored unless the tuple leaves them
// outside.
class SuccessorToGlobalStateFilter : public pipeline::AbstractFilter<TransitionItem, GlobalState> {
  public:
    void setProperty(const char* key, void* value) override;
    // The next stage's answer.
    bool put(TransitionItem* item) override;

  private:
    SystemHandle system;
};

// The store flag for a successor under the given reduction mode.
int storeFlagFor(ReductionMode mode, GlobalState* successor, Edge* const* tuple);

pipeline::Connectable* makeSuccessorToGlobalStateFilter();
SuccessorToGlobalStateFilter* createSuccessorToGlobalStateFilter();

#endif
