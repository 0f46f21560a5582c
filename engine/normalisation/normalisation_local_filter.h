#ifndef ENGINE_NORMALISATION_NORMALISATION_LOCAL_FILTER_H
#define ENGINE_NORMALISATION_NORMALISATION_LOCAL_FILTER_H

#include "engine/normalisation/normalisation_info.h"
#include "foundation/filter.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"

#include <cstdint>
#include <vector>

// Diagonal extrapolation by per-location maximal constants: a clock's
// constant in a location is the largest the query, the location's invariant
// or a guard of an edge leaving it compares it with, raised by the constants
// of the targets of edges leaving it that do not assign the clock. A state's
// bound per clock is the largest over its current locations. Difference
// constraints are not taken into account. Settings: settings::SYSTEM,
// settings::EXPRESSION_INFO (copied).
class LocalNormalisationFilter : public pipeline::AbstractFilter<GlobalState, GlobalState> {
  public:
    LocalNormalisationFilter();
    void activate() override;
    void setProperty(const char* key, void* value) override;
    bool put(GlobalState* state) override;

    // The constant of clock k in location l (local index) of process p.
    int32_t boundOf(int p, int l, uint32_t k) const {
        return locationBounds[static_cast<size_t>(p)][static_cast<size_t>(l) * dimension + k];
    }

  private:
    SystemHandle system;
    // Per process, per local index, per clock.
    std::vector<std::vector<int32_t>> locationBounds;
    NormalisationInfo info;
    uint32_t dimension = 1;
    std::vector<int32_t> bounds;
};

// The same with a pair of constants per clock: the largest lower-bound
// constant and the largest upper-bound constant (dbmExtrapolateLUBoundsDiagonal).
class LULocalNormalisationFilter : public pipeline::AbstractFilter<GlobalState, GlobalState> {
  public:
    LULocalNormalisationFilter();
    void activate() override;
    void setProperty(const char* key, void* value) override;
    bool put(GlobalState* state) override;

    int32_t lowerOf(int p, int l, uint32_t k) const {
        return lowerBounds[static_cast<size_t>(p)][static_cast<size_t>(l) * dimension + k];
    }
    int32_t upperOf(int p, int l, uint32_t k) const {
        return upperBounds[static_cast<size_t>(p)][static_cast<size_t>(l) * dimension + k];
    }

  private:
    SystemHandle system;
    std::vector<std::vector<int32_t>> lowerBounds;
    std::vector<std::vector<int32_t>> upperBounds;
    NormalisationInfo info;
    uint32_t dimension = 1;
    std::vector<int32_t> lower;
    std::vector<int32_t> upper;
};

pipeline::Connectable* makeLocalNormalisationFilter();
LocalNormalisationFilter* createLocalNormalisationFilter();
pipeline::Connectable* makeLULocalNormalisationFilter();
LULocalNormalisationFilter* createLULocalNormalisationFilter();

#endif
