/*
 * Computes which valuations of a state's zone are deadlocked, as a diagram. A clone of the state
 * goes through a transition filter, a gate (passTransition), a successor filter and a sink
 * (takeSuccessor). For each successor, the sink keeps the source valuations that reach it, after
 * applying the source invariants and widening to the past when time can pass, as a raw bound
 * matrix in kept. The per-computation fields are set by computeDeadlockZone before the pipeline
 * runs and cleared by reset on every exit. If one kept zone or their union includes the source
 * zone, the answer is false and no diagram is built; otherwise subtractKept removes each kept zone
 * from the source zone.
 */
#include "engine/deadlock/deadlock_helper.h"

#include "diagrams/cdd_error.h"
#include "engine/step/delay_filter.h"
#include "engine/step/successor_filter.h"
#include "foundation/function_to_sink_adapter.h"
#include "foundation/settings_keys.h"
#include "runtime/model/edge.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/region.h"
#include "runtime/state/state_handle.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace {

// Turns the diagram package's interval limit into UnsupportedError; being noreturn, it lets catch
// handlers end with the call and no return statement.
[[noreturn]] void refuseIntervalLimit() {
    throw UnsupportedError("Deadlock check exceeds the diagram interval limit");
}

// Whether no edge of the tuple constrains a clock in its guard.
bool withoutClockGuards(const ConstEdgeArray& tuple) {
    // The tuple is a null-terminated array of edge pointers, so an empty tuple (first entry null)
    // answers true.
    for (Edge* const* e = tuple.get(); *e != nullptr; ++e) {
        if (!(*e)->clockGuard->isClockFree()) {
            return false;
        }
    }
    return true;
}

} // namespace

// The stages run in the order transitions, gate, successors, sink; successorStage is stored so
// that the gate can hand items straight to the successor filter.
DeadlockHelper::DeadlockHelper() : deadlockZone(cdd::cddFalse) {
    NewTransitionFilter* transitions = createNewTransitionFilter();
    members.add(transitions);
    NewSuccessorFilter* successors = createNewSuccessorFilter();
    members.add(successors);
    successorStage = successors;
    auto* gate = pipeline::newMemberSink(this, &DeadlockHelper::passTransition);
    members.add(gate);
    auto* sink = pipeline::newMemberSink(this, &DeadlockHelper::takeSuccessor);
    members.add(sink);
    transitions->setSink(gate);
    successors->setSink(sink);
    // computeDeadlockZone puts a clone of each source state here.
    pipelineEntry = transitions;
}

DeadlockHelper::~DeadlockHelper() {
    members.deactivateAll();
}

void DeadlockHelper::setProperty(const char* key, void* value) {
    members.setPropertyAll(key, value);
    // Members see every key first; only the system is also kept here, because takeSuccessor needs
    // it for invariants and pre-images.
    if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
    }
}

void DeadlockHelper::activate() {
    members.activateAll();
}

// Clears every per-computation field so that sourceState is null again and the next
// computeDeadlockZone passes its re-entrance check.
void DeadlockHelper::reset() {
    deadlockZone = cdd::cddFalse;
    sourceState = nullptr;
    covered = false;
    keptCount = 0;
    // scratch is cleared before it is given back, so the field never names a state already handed
    // back, even if giveBack throws.
    if (scratch != nullptr) {
        GlobalState* dropped = scratch;
        scratch = nullptr;
        dropped->giveBack();
    }
}

cdd::CddHandle DeadlockHelper::computeDeadlockZone(GlobalState* state) {
    // A non-null sourceState means a computation is under way, because reset clears it on every
    // exit from this method.
    if (sourceState != nullptr) {
        throw Bug("Deadlock computation started during another");
    }
    assert(static_cast<int>(state->zone->dim) == cdd::cddClockCount() &&
           "zone dimension differs from the diagram package's clock count");
    try {
        // An empty zone answers false without running the pipeline.
        if (region::isEmpty(state->zone)) {
            reset();
            return cdd::CddHandle(cdd::cddFalse);
        }
        sourceState = state;
        // Decides whether takeSuccessor widens each kept zone to its past.
        sourceMayWait = timeCanPass(state);
        covered = false;
        keptCount = 0;
        // Holds each pre-image under the source's discrete part so that the source invariants can
        // be applied to it.
        scratch = state->clone();
        // Once put returns, covered, kept and keptCount are read as the complete result for this
        // state.
        pipelineEntry->put(state->clone());
        // With the shortcut on, takeSuccessor already tested each kept zone alone for inclusion,
        // so a single kept zone that left covered false cannot cover the zone by itself; the union
        // is tested only from two kept zones upwards.
        if (!covered && shortcut && keptCount >= 2 &&
            unionCover.test(state->zone->matrix(), kept.data(), keptCount, state->zone->dim) ==
                ZoneUnionCover::Answer::covered) {
            covered = true;
            ++counts.unionCovers;
        }
        // unionCovers counts a subset of shortcuts.
        if (covered) {
            ++counts.shortcuts;
            reset();
            return cdd::CddHandle(cdd::cddFalse);
        }
        ++counts.diagrams;
        // The diagram is held in the member so that reset releases it on any failure.
        deadlockZone = subtractKept(state->zone);
        // The trimmed result is taken before reset, because reset sets deadlockZone back to false.
        cdd::CddHandle result(cdd::cddRemoveInfeasiblePaths(deadlockZone.ref()));
        reset();
        return result;
    } catch (const cdd::CddIntervalLimitError&) {
        reset();
        refuseIntervalLimit();
    } catch (...) {
        reset();
        throw;
    }
}

// kept holds keptCount matrices back to back, dim * dim bounds each; for dim 3, entries is 9 and
// zone k starts at offset 9 * k. Subtraction follows the order in which the transitions arrived.
cdd::CddHandle DeadlockHelper::subtractKept(const region* zone) const {
    cdd::CddHandle rest = region::toCDD(zone);
    const size_t entries = static_cast<size_t>(zone->dim) * zone->dim;
    for (size_t k = 0; k < keptCount; ++k) {
        const cdd::CddHandle predecessors(kept.data() + k * entries, static_cast<int>(zone->dim));
        rest = cdd::cddMinus(rest.ref(), predecessors.ref());
    }
    return rest;
}

bool DeadlockHelper::passTransition(TransitionItem* item) {
    if (covered) {
        // Once covered, the state carried by the item is given back here instead of a successor
        // being computed for it.
        item->first->giveBack(); // the answer is known: skip the successor
        return true;
    }
    return successorStage->put(item);
}

bool DeadlockHelper::takeSuccessor(TransitionItem* item) {
    GlobalState* successor = item->first;
    // Gives the successor back on every exit, including exceptions other than
    // CannotEvaluateExpression.
    struct Release {
        GlobalState* state;
        ~Release() { state->giveBack(); }
    } release{successor};
    if (covered) {
        return true; // the answer is known: no deadlocked valuation
    }
    if (shortcut && withoutClockGuards(item->second)) {
        // Every valuation can take the transition at once when the target
        // invariants leave the whole successor zone: no pre-image needed.
        const uint32_t dim = successor->zone->dim;
        const size_t entries = static_cast<size_t>(dim) * dim;
        // The copy is needed because checkInvariants may narrow the zone in place; comparing bound
        // by bound then shows whether it removed anything.
        successorCopy.assign(successor->zone->matrix(), successor->zone->matrix() + entries);
        // A successor that has no valuation left under the target invariants cannot be reached, so
        // it contributes no zone.
        if (!system->checkInvariants(successor)) {
            return true;
        }
        if (std::equal(successorCopy.begin(), successorCopy.end(), successor->zone->matrix())) {
            covered = true;
            return true;
        }
    } else if (!system->checkInvariants(successor)) {
        return true;
    }
    try {
        // Works on successor->zone in place; from here on it holds the pre-image used below.
        system->predecessorZone(sourceState, item->second.get(), successor->zone);
    } catch (const CannotEvaluateExpression&) {
        return true; // the successor filter discards such a transition too
    }
    // An empty pre-image means no source valuation can take this transition.
    if (region::isEmpty(successor->zone)) {
        return true;
    }
    // Waiting happens in the source: stay within its invariants.
    region::assign(scratch->zone, successor->zone);
    // Parts of the pre-image outside the source invariants are dropped with it.
    if (!system->checkInvariants(scratch)) {
        return true;
    }
    const uint32_t dim = scratch->zone->dim;
    if (sourceMayWait) {
        // The past adds the valuations that reach the pre-image by waiting.
        dbmComputePast(scratch->zone->matrix(), dim);
    }
    // A single widened zone that includes the whole source zone settles the answer; later
    // successors are then given back unchecked.
    if (shortcut && zoneIncludes(scratch->zone->matrix(), sourceState->zone->matrix(), dim)) {
        covered = true;
        return true;
    }
    const size_t entries = static_cast<size_t>(dim) * dim;
    // kept only grows; for dim 3 and keptCount 2 it needs 27 entries, and its capacity carries
    // over to later computations.
    if (kept.size() < (keptCount + 1) * entries) {
        kept.resize((keptCount + 1) * entries);
    }
    std::copy(scratch->zone->matrix(), scratch->zone->matrix() + entries,
              kept.begin() + static_cast<std::ptrdiff_t>(keptCount * entries));
    ++keptCount;
    return true;
}

std::list<GlobalState*>::iterator replaceByDiagram(std::list<GlobalState*>& states,
                                                   std::list<GlobalState*>::iterator position,
                                                   cdd::CddHandle diagram) {
    GlobalState* state = *position;
    // A false diagram yields no pieces: the state is given back and erased at once.
    if (diagram.ref() == cdd::cddFalse) {
        state->giveBack();
        return states.erase(position);
    }
    region* zone = state->zone;
    assert(static_cast<int>(zone->dim) == cdd::cddClockCount() &&
           "zone dimension differs from the diagram package's clock count");
    try {
        // Extraction starts from the zone of non-negative clocks: cut the
        // diagram to the state's zone so that every remainder shrinks.
        const cdd::CddHandle own = region::toCDD(zone);
        // Cutting to the state's zone keeps every extracted piece inside that zone.
        diagram = cdd::cddAnd(diagram.ref(), own.ref());
        diagram = cdd::cddRemoveInfeasiblePaths(diagram.ref());
        size_t extracted = 0;
        // Each round moves one zone out of the diagram into piece; the counter stops a remainder
        // that never reaches false.
        while (diagram.ref() != cdd::cddFalse) {
            if (++extracted > MAX_DIAGRAM_EXTRACTIONS) {
                throw UnsupportedError("Deadlock check exceeds the diagram extraction limit");
            }
            // The handle gives the clone back if extraction throws or the piece turns out empty.
            StateHandle piece(state->cloneDiscrete());
            diagram = cdd::cddExtractDbm(diagram.ref(), piece->zone->matrix(),
                                         static_cast<int>(piece->zone->dim));
            diagram = cdd::cddRemoveInfeasiblePaths(diagram.ref());
            if (region::isEmpty(piece->zone)) {
                continue;
            }
            // Inserting before position keeps the pieces in extraction order and leaves position
            // on the original state; take() comes after the insert, so a failing insert still
            // leaves the handle owning the piece.
            states.insert(position, piece.get());
            piece.take();
        }
    } catch (const cdd::CddIntervalLimitError&) {
        refuseIntervalLimit();
    }
    // The original state is given back only after every piece has been inserted.
    state->giveBack();
    return states.erase(position);
}
