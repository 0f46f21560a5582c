/*
 * Normalises each state's zone in place against fixed max bounds and difference constraints, then
 * forwards the state.
 */
#include "engine/normalisation/normalisation_basic_filter.h"

#include "engine/normalisation/normalisation_constraint.h"

#include <cassert>

// Constraints are copied into contiguous storage; oriented gets one entry per constraint for the
// extrapolation call.
BasicNormFilter::BasicNormFilter(const NormalisationInfo& source, pipeline::Sink<GlobalState>* sink)
    : info(source), maxBounds(source.maxBounds()),
      constraints(source.differenceConstraints.begin(), source.differenceConstraints.end()),
      oriented(constraints.size()) {
    next = sink;
}

bool BasicNormFilter::put(GlobalState* state) {
    region* zone = state->zone;
    // maxBounds has one entry per clock, so the zone must have exactly that many.
    assert(zone->dim == maxBounds.size() && "zone dimension differs from the clock table");
    extrapolateKeepingSides(zone->matrix(), zone->dim, maxBounds.data(), constraints.data(),
                            constraints.size(), oriented.data());
    return next->put(state);
}
