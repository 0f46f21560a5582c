/*
 * Provides two diagonal extrapolation stages whose clock constants depend on the current
 * locations. activate builds, per process, flat tables indexed by localIndex * dimension + clock.
 * collectLocal seeds each location from the query, its invariant and the guards of its outgoing
 * edges. propagate then carries constants backwards along edges that leave a clock unassigned,
 * until a pass changes nothing. put combines the rows of the state's current locations and
 * extrapolates the zone in place before passing the same state on. put reads tables that only
 * activate builds, so activate must come first.
 */
#include "engine/normalisation/normalisation_local_filter.h"

#include "foundation/settings_keys.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/control_state.h"
#include "runtime/model/edge.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/process.h"

#include <algorithm>
#include <cassert>

namespace {

// Raises every entry of row to the matching entry of source.
void raiseRow(int32_t* row, const std::vector<int32_t>& source, uint32_t dim) {
    // Only the common prefix is raised, so an info shorter than dim leaves the remaining entries
    // of the row unchanged.
    const uint32_t n = std::min<uint32_t>(dim, static_cast<uint32_t>(source.size()));
    for (uint32_t k = 0; k < n; ++k) {
        row[k] = std::max(row[k], source[k]);
    }
}

// Per local index, the lower and upper constants of the query, the
// location's invariant and the guards of its outgoing edges.
void collectLocal(const NormalisationInfo& query, Process& process, uint32_t dim,
                  std::vector<int32_t>& lower, std::vector<int32_t>& upper) {
    const size_t count = static_cast<size_t>(process.getLocationCount());
    // assign replaces the contents of the tables on every call, so tables from an earlier
    // activation do not leak into this one.
    lower.assign(count * dim, NO_MAX_BOUND);
    upper.assign(count * dim, NO_MAX_BOUND);
    for (size_t l = 0; l < count; ++l) {
        int32_t* lowRow = &lower[l * dim];
        int32_t* highRow = &upper[l * dim];
        raiseRow(lowRow, query.maxLowerBounds, dim);
        raiseRow(highRow, query.maxUpperBounds, dim);
        // Each location and each edge gets a fresh info sized from the clock table, so its row
        // gains only that location's or that edge's own constants.
        NormalisationInfo own;
        process.locations[l]->accept(own);
        raiseRow(lowRow, own.maxLowerBounds, dim);
        raiseRow(highRow, own.maxUpperBounds, dim);
        for (const EdgeHandle& edge : process.outgoing[l]) {
            NormalisationInfo guard;
            edge->accept(guard);
            raiseRow(lowRow, guard.maxLowerBounds, dim);
            raiseRow(highRow, guard.maxUpperBounds, dim);
        }
    }
}

// Raises the source's constants from the target's along every edge, for the
// clocks the edge does not assign, until a pass changes nothing. The tables
// given are raised together (a pass changes when either does).
void propagate(Process& process, uint32_t dim, std::vector<int32_t>* tables, int tableCount) {
    // Entries only increase and only take values already present, so the loop ends. For example,
    // with edges A->B and B->C listed in that order and C holding 5, the first pass raises B, the
    // second raises A, and the third changes nothing.
    for (bool changed = true; changed;) {
        changed = false;
        for (const EdgeHandle& edge : process.getEdges()) {
            const size_t s = static_cast<size_t>(edge->source->localIndex) * dim;
            const size_t t = static_cast<size_t>(edge->target->localIndex) * dim;
            for (uint32_t k = 0; k < dim; ++k) {
                // An assigned clock's value after the edge does not depend on its value before, so
                // the target's constant for that clock says nothing about the source.
                if (edge->assignedClocks.count(static_cast<int>(k)) != 0) {
                    continue;
                }
                for (int n = 0; n < tableCount; ++n) {
                    std::vector<int32_t>& table = tables[n];
                    if (table[t + k] > table[s + k]) {
                        table[s + k] = table[t + k];
                        changed = true;
                    }
                }
            }
        }
    }
}

} // namespace

// info(0) is a one-entry placeholder until settings::EXPRESSION_INFO supplies the query's
// constants.
LocalNormalisationFilter::LocalNormalisationFilter() : info(0) {}

void LocalNormalisationFilter::setProperty(const char* key, void* value) {
    if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
    } else if (key == settings::EXPRESSION_INFO) {
        info = *settings::EXPRESSION_INFO.read(value);
    }
}

void LocalNormalisationFilter::activate() {
    if (system.isNull()) {
        throw Bug("Normalisation activated without a system");
    }
    // The dimension is at least 1, so every row has the reference clock's entry even when the
    // table has no clocks.
    dimension = std::max<uint32_t>(1, ClockInfo::size());
    locationBounds.assign(static_cast<size_t>(system->getProcessCount()), {});
    for (int p = 0; p < system->getProcessCount(); ++p) {
        std::vector<int32_t> lowerTable;
        std::vector<int32_t> upperTable;
        collectLocal(info, *system->getProcess(p), dimension, lowerTable, upperTable);
        std::vector<int32_t>& table = locationBounds[static_cast<size_t>(p)];
        table.resize(lowerTable.size());
        for (size_t k = 0; k < table.size(); ++k) {
            // The lower and upper constants are merged before propagation, so only one table per
            // process has to reach a fixpoint.
            table[k] = std::max(lowerTable[k], upperTable[k]);
        }
        propagate(*system->getProcess(p), dimension, &table, 1);
    }
    // bounds is scratch of dimension entries, sized here and reused by every put without
    // allocating.
    bounds.assign(dimension, NO_MAX_BOUND);
}

bool LocalNormalisationFilter::put(GlobalState* state) {
    // The scratch is reset for each state; index 0 is the reference clock, which is pinned at 0.
    std::fill(bounds.begin(), bounds.end(), NO_MAX_BOUND);
    bounds[0] = 0;
    for (int p = 0; p < state->processCount; ++p) {
        const int l = state->getLocation(p)->localIndex;
        // The loop starts at 1, leaving the reference clock at 0. The result per clock is the
        // largest constant over all of the state's current locations.
        for (uint32_t k = 1; k < dimension; ++k) {
            bounds[k] = std::max(bounds[k], boundOf(p, l, k));
        }
    }
    region* zone = state->zone;
    assert(zone->dim == dimension && "zone dimension differs from the clock table");
    // The zone is changed in place, and the same state object goes on to next.
    dbmExtrapolateMaxBoundsDiagonal(zone->matrix(), zone->dim, bounds.data());
    return next->put(state);
}

LULocalNormalisationFilter::LULocalNormalisationFilter() : info(0) {}

void LULocalNormalisationFilter::setProperty(const char* key, void* value) {
    if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
    } else if (key == settings::EXPRESSION_INFO) {
        info = *settings::EXPRESSION_INFO.read(value);
    }
}

// Builds the same tables as LocalNormalisationFilter::activate, but keeps separate lower and upper
// tables throughout.
void LULocalNormalisationFilter::activate() {
    if (system.isNull()) {
        throw Bug("Normalisation activated without a system");
    }
    dimension = std::max<uint32_t>(1, ClockInfo::size());
    const size_t processes = static_cast<size_t>(system->getProcessCount());
    lowerBounds.assign(processes, {});
    upperBounds.assign(processes, {});
    for (size_t p = 0; p < processes; ++p) {
        Process& process = *system->getProcess(static_cast<int>(p));
        collectLocal(info, process, dimension, lowerBounds[p], upperBounds[p]);
        // The two tables are moved into an adjacent array, because propagate walks tableCount
        // tables from one pointer. They are moved back into place afterwards.
        std::vector<int32_t> both[2] = {std::move(lowerBounds[p]), std::move(upperBounds[p])};
        propagate(process, dimension, both, 2);
        lowerBounds[p] = std::move(both[0]);
        upperBounds[p] = std::move(both[1]);
    }
    // lower and upper are scratch vectors, reused by every put.
    lower.assign(dimension, NO_MAX_BOUND);
    upper.assign(dimension, NO_MAX_BOUND);
}

// Takes, per clock, the largest lower constant and the largest upper constant over the state's
// current locations, each taken on its own.
bool LULocalNormalisationFilter::put(GlobalState* state) {
    std::fill(lower.begin(), lower.end(), NO_MAX_BOUND);
    std::fill(upper.begin(), upper.end(), NO_MAX_BOUND);
    lower[0] = 0;
    upper[0] = 0;
    for (int p = 0; p < state->processCount; ++p) {
        const int l = state->getLocation(p)->localIndex;
        for (uint32_t k = 1; k < dimension; ++k) {
            lower[k] = std::max(lower[k], lowerOf(p, l, k));
            upper[k] = std::max(upper[k], upperOf(p, l, k));
        }
    }
    region* zone = state->zone;
    assert(zone->dim == dimension && "zone dimension differs from the clock table");
    // The zone is changed in place before the state goes on to next.
    dbmExtrapolateLUBoundsDiagonal(zone->matrix(), zone->dim, lower.data(), upper.data());
    return next->put(state);
}

// The make functions return the filters as a generic Connectable, and the create functions return
// their own types.
pipeline::Connectable* makeLocalNormalisationFilter() {
    return createLocalNormalisationFilter();
}

LocalNormalisationFilter* createLocalNormalisationFilter() {
    return new LocalNormalisationFilter();
}

pipeline::Connectable* makeLULocalNormalisationFilter() {
    return createLULocalNormalisationFilter();
}

LULocalNormalisationFilter* createLULocalNormalisationFilter() {
    return new LULocalNormalisationFilter();
}
