#ifndef ENGINE_NORMALISATION_NORMALISATION_FILTER_H
#define ENGINE_NORMALISATION_NORMALISATION_FILTER_H

#include "engine/normalisation/normalisation_info.h"
#include "foundation/compound_filter.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"

#include <cstddef>
#include <utility>
#include <vector>

class ActiveClockReductionFilter;
class BasicNormFilter;
class SplitFilter;

// Difference extrapolation: each activation builds the chain
//   active-clock reduction -> split (last constraint) -> ... -> split (first)
//   -> BasicNormFilter -> the sink given by setSink,
// from the query's info (settings::EXPRESSION_INFO) walked over the System
// (settings::SYSTEM); the reduction sees the query's info only. A new
// activation discards the previous chain. The splits are driven by a loop,
// not a call per split, so any number of constraints needs no stack depth;
// the states, their order and the answer are those of the chained splits.
// No heap allocation per state once the work stack has grown.
class NormalisationFilter : public pipeline::CompoundFilter<GlobalState, GlobalState> {
  public:
    NormalisationFilter();
    ~NormalisationFilter() override;

    void activate() override;
    void setProperty(const char* key, void* value) override;
    void setSink(pipeline::Sink<GlobalState>* sink) override { finalSink = sink; }
    // True when the sink kept one of the pieces of the state.
    bool put(GlobalState* state) override;

    // The number of split stages of the current chain.
    size_t splitCount() const { return splits.size(); }

  private:
    class SplitDriver;

    bool drive(GlobalState* state);

    NormalisationInfo info;
    SystemHandle system;
    pipeline::Sink<GlobalState>* finalSink = nullptr;
    pipeline::Sink<GlobalState>* chainHead = nullptr;
    // Split stages in path order (the last constraint first).
    std::vector<SplitFilter*> splits;
    BasicNormFilter* basic = nullptr;
    // Pieces waiting for the rest of the splits: (state, next split index).
    std::vector<std::pair<GlobalState*, size_t>> work;
};

pipeline::Connectable* makeNormalisationFilter();
NormalisationFilter* createNormalisationFilter();

#endif
