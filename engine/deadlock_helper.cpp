/*
 * Computes which valuations of a state's zone are deadlocked by keeping a running diagram in
 * deadlockZone. The diagram starts as the whole zone; for each successor the pipeline delivers,
 * takeSuccessor removes the source valuations that reach it, either at once or after waiting
 * within the source invariants. computeDeadlockZone sets sourceState and scratch, puts a clone of
 * the state through the transition and successor filters, then trims the diagram. reset clears
 * these fields on every exit. replaceByDiagram splits a list entry into states covering a diagram.
 */
#include "engine/deadlock_helper.h"

#include "diagrams/cdd_error.h"
#include "engine/delay_filter.h"
#include "engine/successor_filter.h"
#include "foundation/function_to_sink_adapter.h"
#include "foundation/settings_keys.h"
#include "runtime/exceptions.h"
#include "runtime/region.h"

#include <cassert>

namespace {

// Turns the diagram package's interval limit into UnsupportedError; being noreturn, it lets a
// handler end with the call.
[[noreturn]] void refuseIntervalLimit() {
    throw UnsupportedError("Deadlock check exceeds the diagram interval limit");
}

} // namespace

// The pipeline runs transitions, then successors, then the takeSuccessor sink; pipelineEntry is
// where each computation starts.
DeadlockHelper::DeadlockHelper() : deadlockZone(cdd::cddFalse) {
    NewTransitionFilter* transitions = createNewTransitionFilter();
    members.add(transitions);
    NewSuccessorFilter* successors = createNewSuccessorFilter();
    members.add(successors);
    auto* sink = pipeline::newMemberSink(this, &DeadlockHelper::takeSuccessor);
    members.add(sink);
    transitions->setSink(successors);
    successors->setSink(sink);
    pipelineEntry = transitions;
}

DeadlockHelper::~DeadlockHelper() {
    members.deactivateAll();
}

void DeadlockHelper::setProperty(const char* key, void* value) {
    members.setPropertyAll(key, value);
    // The system is kept for the invariant and pre-image calls in takeSuccessor.
    if (key == settings::SYSTEM) {
        system = static_cast<System*>(value);
    }
}

void DeadlockHelper::activate() {
    members.activateAll();
}

// Clears sourceState so that the next computation passes the re-entrance check; scratch is cleared
// before release so the field never names a released state.
void DeadlockHelper::reset() {
    deadlockZone = cdd::cddFalse;
    sourceState = nullptr;
    if (scratch != nullptr) {
        GlobalState* dropped = scratch;
        scratch = nullptr;
        dropped->release();
    }
}

cdd::CddHandle DeadlockHelper::computeDeadlockZone(GlobalState* state) {
    if (sourceState != nullptr) {
        throw Bug("Deadlock computation started during another");
    }
    assert(static_cast<int>(state->zone->dim) == cdd::cddClockCount() &&
           "zone dimension differs from the diagram package's clock count");
    try {
        // Converting first lets an empty zone show up as a false diagram, with no pipeline run.
        deadlockZone = region::toCDD(state->zone);
        if (deadlockZone.ref() == cdd::cddFalse) {
            reset();
            return cdd::CddHandle(cdd::cddFalse);
        }
        sourceState = state;
        sourceMayWait = timeCanPass(state);
        scratch = state->clone();
        // Every successor reaches takeSuccessor, which narrows deadlockZone, before the trimming
        // below.
        pipelineEntry->put(state->clone());
        // The result is taken before reset sets deadlockZone back to false.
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

bool DeadlockHelper::takeSuccessor(TransitionItem* item) {
    GlobalState* successor = item->first;
    struct Release {
        GlobalState* state;
        ~Release() { state->release(); }
    } release{successor};
    if (!system->checkInvariants(successor)) {
        return true;
    }
    try {
        // Turns successor->zone into the pre-image that the rest of this method works on.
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
    // Pre-image parts outside the source invariants are dropped.
    if (!system->checkInvariants(scratch)) {
        return true;
    }
    // The past adds the valuations that reach the pre-image by waiting.
    if (sourceMayWait) {
        dbmComputePast(scratch->zone->matrix(), scratch->zone->dim);
    }
    const cdd::CddHandle predecessors = region::toCDD(scratch->zone);
    // Transitions are subtracted in the order in which they arrive.
    deadlockZone = cdd::cddMinus(deadlockZone.ref(), predecessors.ref());
    return true;
}

std::list<GlobalState*>::iterator replaceByDiagram(std::list<GlobalState*>& states,
                                                   std::list<GlobalState*>::iterator position,
                                                   cdd::CddHandle diagram) {
    GlobalState* state = *position;
    region* zone = state->zone;
    assert(static_cast<int>(zone->dim) == cdd::cddClockCount() &&
           "zone dimension differs from the diagram package's clock count");
    try {
        // Extraction starts from the zone of non-negative clocks: cut the
        // diagram to the state's zone so that every remainder shrinks.
        const cdd::CddHandle own = region::toCDD(zone);
        // Cutting to the state's zone keeps every extracted piece inside it.
        diagram = cdd::cddAnd(diagram.ref(), own.ref());
        diagram = cdd::cddRemoveInfeasiblePaths(diagram.ref());
        size_t extracted = 0;
        // Each round moves one zone out of the diagram; the counter stops a remainder that never
        // reaches false.
        while (diagram.ref() != cdd::cddFalse) {
            if (++extracted > MAX_DIAGRAM_EXTRACTIONS) {
                throw UnsupportedError("Deadlock check exceeds the diagram extraction limit");
            }
            // The clone is released by hand on every failing or empty path, since the list takes
            // it only after a successful insert.
            GlobalState* piece = state->cloneDiscrete();
            try {
                diagram = cdd::cddExtractDbm(diagram.ref(), piece->zone->matrix(),
                                             static_cast<int>(piece->zone->dim));
                diagram = cdd::cddRemoveInfeasiblePaths(diagram.ref());
            } catch (...) {
                piece->release();
                throw;
            }
            if (region::isEmpty(piece->zone)) {
                piece->release();
                continue;
            }
            try {
                // Inserting before position keeps the extraction order and leaves position on the
                // original state.
                states.insert(position, piece);
            } catch (...) {
                piece->release();
                throw;
            }
        }
    } catch (const cdd::CddIntervalLimitError&) {
        refuseIntervalLimit();
    }
    // The original state is released only after all pieces are inserted; erase answers the
    // position after it.
    state->release();
    return states.erase(position);
}
