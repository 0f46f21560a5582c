#ifndef ENGINE_STEP_SUCCESSOR_WRAPPER_FILTER_H
#define ENGINE_STEP_SUCCESSOR_WRAPPER_FILTER_H

#include "engine/step/transition_filter.h"
#include "foundation/compound_filter.h"

// Runs a filter on states inside a stream of pairs: the pair's state goes
// into the wrapped filter, and every state it hands on travels on with the
// pair's tuple. Owns the wrapped filter; every setting and activation goes to
// it. Re-entrant: the pair being processed is saved and restored around put.
class SUCCESSORWrapperFilter : public pipeline::CompoundFilter<TransitionItem, TransitionItem> {
  public:
    // Takes ownership of the filter.
    explicit SUCCESSORWrapperFilter(pipeline::Filter<GlobalState, GlobalState>* wrapped);
    // The wrapped filter's answer.
    bool put(TransitionItem* item) override;

  private:
    // The adapter's target: the state goes on with the current pair's tuple.
    bool forward(GlobalState* state);

    pipeline::Filter<GlobalState, GlobalState>* wrapped;
    TransitionItem current;
};

pipeline::Connectable*
makeSUCCESSORWrapperFilter(pipeline::Filter<GlobalState, GlobalState>* wrapped);
SUCCESSORWrapperFilter*
createSUCCESSORWrapperFilter(pipeline::Filter<GlobalState, GlobalState>* wrapped);

#endif
