/*
 * Answers System's questions about a whole state. It checks whether each location invariant holds,
 * how many processes sit in committed locations, whether any sits in an urgent one, whether an
 * urgent synchronisation is enabled, and whether no process of a tuple is at a store location. It
 * also computes the zone from which a tuple leads into a given zone. Each check walks the state's
 * location array by process index, one entry per element of processes.
 */
#include "runtime/model/channel_info.h"
#include "runtime/model/control_state.h"
#include "runtime/model/diagnostics.h"
#include "runtime/model/edge.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/region_recorder.h"
#include "runtime/state/system.h"

#include <vector>

// The questions the engine asks about a state as a whole.

bool System::checkInvariants(GlobalState* state) const {
    ControlState* const* current = state->locations();
    for (size_t p = 0; p < processes.size(); ++p) {
        const TCTLExpressionHandle& invariant = current[p]->invariant;
        // A location without an invariant imposes nothing.
        if (!invariant) {
            continue;
        }
        try {
            if (!invariant->evaluate(state)) {
                return false;
            }
        } catch (const CannotEvaluateExpression& failure) {
            // An invariant that cannot be evaluated is reported and counts as violated.
            reportEvaluationFailure("Cannot evaluate invariant: ", failure);
            return false;
        }
    }
    return true;
}

int System::countCommitted(const GlobalState* state) const {
    ControlState* const* current = state->locations();
    int committed = 0;
    for (size_t p = 0; p < processes.size(); ++p) {
        if (current[p]->committed) {
            ++committed;
        }
    }
    return committed;
}

bool System::inUrgentLocation(const GlobalState* state) const {
    ControlState* const* current = state->locations();
    for (size_t p = 0; p < processes.size(); ++p) {
        if (current[p]->urgent) {
            return true;
        }
    }
    return false;
}

namespace {

// Whether some urgent edge f of partner synchronises with e on the state.
bool hasUrgentPartner(const ControlState& partner, int32_t value, GlobalState* state) {
    for (Edge* f : partner.urgentBinaryEdges) {
        // f must carry the opposite sync value of e (v pairs with -v) and pass its data guard; a
        // failure here reaches the caller's catch.
        if (f->sync->evaluate(state) == -value && f->evaluateDataGuard(state)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool System::hasEnabledUrgentSync(GlobalState* state) const {
    // With no urgent channel in the model no urgent synchronisation can be enabled, so the search
    // is skipped.
    if (ChannelInfo::urgentChannelCount() == 0) {
        return false;
    }
    ControlState* const* current = state->locations();
    const size_t count = processes.size();
    for (size_t p = 0; p < count; ++p) {
        for (Edge* e : current[p]->urgentBroadcastSends) {
            // An urgent broadcast send is accepted on its data guard alone; evaluation failures
            // here are not caught.
            if (e->evaluateDataGuard(state)) {
                return true;
            }
        }
    }
    // Pairs of candidates (processes whose location offers an urgent binary
    // channel), the first before the second in process order.
    for (size_t a = 0; a < count; ++a) {
        const ControlState& first = *current[a];
        // A process whose location offers no urgent binary channel cannot be either side of a
        // pair.
        if (!first.urgentMask.any()) {
            continue;
        }
        for (size_t b = a + 1; b < count; ++b) {
            const ControlState& second = *current[b];
            // Pairs whose masks do not complement each other are skipped before any edge is
            // evaluated.
            if (!second.urgentMask.any() || !first.urgentMask.complements(second.urgentMask)) {
                continue;
            }
            // For each pair only a's edges are taken as the first side, and hasUrgentPartner
            // searches b's.
            for (Edge* e : first.urgentBinaryEdges) {
                try {
                    const int32_t value = e->sync->evaluate(state);
                    if (e->evaluateDataGuard(state) && hasUrgentPartner(second, value, state)) {
                        return true;
                    }
                } catch (const CannotEvaluateExpression& failure) {
                    // A failure skips only this edge; the search goes on with the next one.
                    reportEvaluationFailure("Cannot evaluate synchronisation: ", failure);
                }
            }
        }
    }
    return false;
}

bool System::outsideStoreLocations(Edge* const* tuple, const GlobalState* state) const {
    // A null or empty tuple answers false.
    if (tuple == nullptr || tuple[0] == nullptr) {
        return false;
    }
    ControlState* const* current = state->locations();
    for (Edge* const* e = tuple; *e != nullptr; ++e) {
        const int p = (*e)->process;
        // Any process of the tuple at a store location answers false; index p selects both the
        // process and its current location.
        if (processes[static_cast<size_t>(p)]->isStoreLocation(current[p]->localIndex)) {
            return false;
        }
    }
    return true;
}

void System::predecessorZone(GlobalState* source, Edge* const* tuple, region* zone) const {
    // An empty target zone has no predecessor and is left as it is.
    if (region::isEmpty(zone)) {
        return;
    }
    // The recorder collects the clock guard constraints and the resets of the updates, touching
    // neither source nor zone.
    RegionRecorder recorder(source);
    for (Edge* const* e = tuple; *e != nullptr; ++e) {
        (*e)->applyClockGuard(&recorder);
    }
    // Updates run after every guard has been recorded, on the recorder's copied values, so resets
    // come in tuple order.
    for (Edge* const* e = tuple; *e != nullptr; ++e) {
        (*e)->applyUpdate(&recorder);
    }
    // Undo the resets from the last to the first. A reset value the zone does
    // not allow means no predecessor: stop with the zone marked empty (freeing
    // the clock would reopen it).
    const std::vector<RegionRecorder::Reset>& resets = recorder.getResets();
    for (auto reset = resets.rbegin(); reset != resets.rend(); ++reset) {
        // For a reset x := 0 the zone is first cut to x == 0, then x is freed, which yields every
        // value x could have had before the reset.
        if (!region::constrainEqual(zone, reset->clock, reset->value)) {
            return;
        }
        dbmFreeClock(zone->matrix(), zone->dim, reset->clock);
    }
    const std::vector<Constraint>& guards = recorder.getConstraints();
    // The recorded guards go onto the zone with its resets undone; with no guards n is 0, and an
    // emptied zone stays marked.
    region::constrain(zone, guards.data(), static_cast<uint32_t>(guards.size()));
}
