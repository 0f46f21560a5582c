/*
 * Cuts a state's zone along one difference constraint. split narrows the given state to the
 * constraint and returns a clone narrowed to the complement, or null when the zone lies wholly on
 * one side. put forwards the original first and then the clone, combining both answers.
 */
#include "engine/normalisation/normalisation_split_filter.h"

#include "engine/normalisation/normalisation_constraint.h"
#include "runtime/state/state_handle.h"

SplitFilter::SplitFilter(int i, int j, RawBound bound, pipeline::Sink<GlobalState>* sink)
    : constraint{i, j, bound}, complement(complementOf(constraint)) {
    next = sink;
}

GlobalState* SplitFilter::split(GlobalState* state) const {
    region* zone = state->zone;
    if (!zoneStraddles(zone->matrix(), zone->dim, constraint)) {
        return nullptr;
    }
    // The clone is taken before the original is narrowed, so it still holds the whole zone that
    // the complement then cuts.
    GlobalState* other = state->clone();
    // Both halves of a straddling zone are non-empty.
    applyConstraint(zone->matrix(), zone->dim, constraint);
    applyConstraint(other->zone->matrix(), other->zone->dim, complement);
    return other;
}

bool SplitFilter::put(GlobalState* state) {
    StateHandle other(split(state));
    if (!other) {
        return next->put(state);
    }
    const bool kept = next->put(state);
    // The call comes before `|| kept`, so the clone is forwarded even when the first half was
    // already kept.
    return next->put(other.take()) || kept;
}
