/*
 * activate builds, for each location id, an ascending list of the clocks whose value can still
 * matter there. It seeds the lists from query, invariant and guard bounds, then propagates them
 * backward over edges until nothing changes. put unions the lists of a state's current locations
 * and frees every other clock in the state's zone before passing the state on. The settings must
 * be given before activate, and activate must run before put, because put indexes activeClocks and
 * keep.
 */
#include "engine/normalisation/clock_reduction_filter.h"

#include "foundation/settings_keys.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/control_state.h"
#include "runtime/model/edge.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/process.h"

#include <algorithm>

ActiveClockReductionFilter::ActiveClockReductionFilter() : info(0) {}

// A clock is flagged when the larger of its max lower and upper bounds is not NO_MAX_BOUND, or
// when it is either side of a difference constraint. Indices at or above dim are ignored.
std::vector<uint8_t> mentionedClocks(const NormalisationInfo& info, uint32_t dim) {
    std::vector<uint8_t> flags(dim, 0);
    const size_t n = std::min<size_t>(dim, info.maxLowerBounds.size());
    for (size_t k = 0; k < n; ++k) {
        if (std::max(info.maxLowerBounds[k], info.maxUpperBounds[k]) != NO_MAX_BOUND) {
            flags[k] = 1;
        }
    }
    for (const Constraint& c : info.differenceConstraints) {
        if (static_cast<uint32_t>(c.i) < dim) {
            flags[static_cast<size_t>(c.i)] = 1;
        }
        if (static_cast<uint32_t>(c.j) < dim) {
            flags[static_cast<size_t>(c.j)] = 1;
        }
    }
    return flags;
}

namespace {

void addFlags(std::vector<uint8_t>& target, const std::vector<uint8_t>& more) {
    for (size_t k = 0; k < target.size(); ++k) {
        target[k] = static_cast<uint8_t>(target[k] | more[k]);
    }
}

} // namespace

void ActiveClockReductionFilter::activate() {
    if (system.isNull()) {
        throw Bug("Active-clock reduction activated without a system");
    }
    // At least one slot is kept, so the reference clock 0 always exists.
    dimension = std::max<uint32_t>(1, ClockInfo::size());
    const size_t locationCount = static_cast<size_t>(system->getLocations().size());
    std::vector<std::vector<uint8_t>> active(locationCount, std::vector<uint8_t>(dimension, 0));
    const std::vector<uint8_t> queryClocks = mentionedClocks(info, dimension);
    for (int p = 0; p < system->getProcessCount(); ++p) {
        Process& process = *system->getProcess(p);
        for (int l = 0; l < process.getLocationCount(); ++l) {
            ControlState& location = *process.locations[static_cast<size_t>(l)];
            std::vector<uint8_t>& set = active[static_cast<size_t>(location.id)];
            addFlags(set, queryClocks);
            NormalisationInfo own;
            location.accept(own);
            addFlags(set, mentionedClocks(own, dimension));
            for (const EdgeHandle& edge : process.outgoing[static_cast<size_t>(l)]) {
                NormalisationInfo guard;
                edge->accept(guard);
                addFlags(set, mentionedClocks(guard, dimension));
            }
        }
        // Example: on an edge A to B where B's invariant compares x and the edge does not assign
        // x, x becomes active in A. If the edge assigns x, A's value of x is overwritten and stays
        // irrelevant. Flags only go from 0 to 1, so the loop stops after at most locations times
        // dimension changes.
        for (bool changed = true; changed;) {
            changed = false;
            for (const EdgeHandle& edge : process.getEdges()) {
                std::vector<uint8_t>& source = active[static_cast<size_t>(edge->source->id)];
                const std::vector<uint8_t>& target = active[static_cast<size_t>(edge->target->id)];
                for (uint32_t k = 0; k < dimension; ++k) {
                    if (target[k] != 0 && source[k] == 0 &&
                        edge->assignedClocks.count(static_cast<int>(k)) == 0) {
                        source[k] = 1;
                        changed = true;
                    }
                }
            }
        }
    }
    // Flags are turned into lists; scanning k upward keeps each list ascending.
    activeClocks.assign(locationCount, {});
    for (size_t id = 0; id < locationCount; ++id) {
        for (uint32_t k = 0; k < dimension; ++k) {
            if (active[id][k] != 0) {
                activeClocks[id].push_back(k);
            }
        }
    }
    keep.assign(dimension, 0);
}

void ActiveClockReductionFilter::setProperty(const char* key, void* value) {
    if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
    } else if (key == settings::EXPRESSION_INFO) {
        info = *settings::EXPRESSION_INFO.read(value);
    }
}

bool ActiveClockReductionFilter::put(GlobalState* state) {
    std::fill(keep.begin(), keep.end(), 0);
    // The "#tau" clock is kept only when its index lies within the table's dimension.
    if (tauClockIndex >= 0 && static_cast<uint32_t>(tauClockIndex) < dimension) {
        keep[static_cast<size_t>(tauClockIndex)] = 1;
    }
    for (int p = 0; p < state->processCount; ++p) {
        for (uint32_t k : activeClocks[static_cast<size_t>(state->getLocation(p)->id)]) {
            keep[k] = 1;
        }
    }
    region* zone = state->zone;
    const uint32_t dim = std::min(dimension, zone->dim);
    // The scan starts at 1, so the reference clock is never freed, and it stops at the smaller of
    // the two dimensions.
    for (uint32_t k = 1; k < dim; ++k) {
        if (keep[k] == 0) {
            dbmFreeClock(zone->matrix(), zone->dim, k);
        }
    }
    return next->put(state);
}

// Same filter as the function below, returned as a Connectable.
pipeline::Connectable* makeActiveClockReductionFilter() {
    return createActiveClockReductionFilter();
}

ActiveClockReductionFilter* createActiveClockReductionFilter() {
    return new ActiveClockReductionFilter();
}
