#ifndef ENGINE_NORMALISATION_NORMALISATION_SPLIT_FILTER_H
#define ENGINE_NORMALISATION_NORMALISATION_SPLIT_FILTER_H

#include "foundation/filter.h"
#include "runtime/state/global_state.h"

// Splits a zone that straddles a difference constraint c into its part
// within c and its part within the complement c', passed on in that order
// (the second as a clone); a zone on one side passes unchanged. Answers true
// when the next stage kept either half.
class SplitFilter : public pipeline::AbstractFilter<GlobalState, GlobalState> {
  public:
    SplitFilter(int i, int j, RawBound bound, pipeline::Sink<GlobalState>* next);
    bool put(GlobalState* state) override;

    // The clone holding the complement's half when the state straddles c,
    // else null; the state itself is left within c.
    GlobalState* split(GlobalState* state) const;

    const Constraint constraint;
    const Constraint complement;
};

#endif
