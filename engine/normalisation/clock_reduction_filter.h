#ifndef ENGINE_NORMALISATION_CLOCK_REDUCTION_FILTER_H
#define ENGINE_NORMALISATION_CLOCK_REDUCTION_FILTER_H

#include "engine/normalisation/normalisation_info.h"
#include "foundation/filter.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"

#include <cstdint>
#include <vector>

// Frees, in the zone of every state, each clock that is active in none of the
// state's current locations. A clock is active in a location when the query
// compares it, the location's invariant or a guard of an edge leaving it
// compares it, or it is active in the target of an edge leaving it that does
// not assign it. "#tau" and the reference clock are never freed.
// Settings: settings::SYSTEM, settings::EXPRESSION_INFO (copied). activate
// computes the sets; put only reads them.
class ActiveClockReductionFilter : public pipeline::AbstractFilter<GlobalState, GlobalState> {
  public:
    ActiveClockReductionFilter();
    void activate() override;
    void setProperty(const char* key, void* value) override;
    bool put(GlobalState* state) override;

    // The active clocks of the location with the given identity, ascending.
    const std::vector<uint32_t>& activeClocksOf(int locationId) const {
        return activeClocks[static_cast<size_t>(locationId)];
    }

  private:
    SystemHandle system;
    uint32_t dimension = 1;
    std::vector<std::vector<uint32_t>> activeClocks;
    NormalisationInfo info;
    std::vector<uint8_t> keep;
};

// The clocks an info mentions (constants or difference constraints), as one
// flag per clock below dim.
std::vector<uint8_t> mentionedClocks(const NormalisationInfo& info, uint32_t dim);

pipeline::Connectable* makeActiveClockReductionFilter();
ActiveClockReductionFilter* createActiveClockReductionFilter();

#endif
