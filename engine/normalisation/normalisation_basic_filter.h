#ifndef ENGINE_NORMALISATION_NORMALISATION_BASIC_FILTER_H
#define ENGINE_NORMALISATION_NORMALISATION_BASIC_FILTER_H

#include "engine/normalisation/normalisation_info.h"
#include "foundation/filter.h"
#include "runtime/state/global_state.h"

#include <vector>

// Extrapolates a zone by the global maximal constants of an info and returns
// it to the side of every difference constraint it was on; passes the state
// on. No allocation per state.
class BasicNormFilter : public pipeline::AbstractFilter<GlobalState, GlobalState> {
  public:
    BasicNormFilter(const NormalisationInfo& info, pipeline::Sink<GlobalState>* next);
    bool put(GlobalState* state) override;

  private:
    NormalisationInfo info;
    std::vector<int32_t> maxBounds;
    std::vector<Constraint> constraints;
    std::vector<Constraint> oriented;
};

#endif
