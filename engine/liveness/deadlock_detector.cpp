/*
 * Decides for each state whether some valuation of its zone is deadlocked. hasDeadlock lists the
 * state's transitions into pending through noteTransition. In probe mode it tests clock-free
 * transitions for a successor that the target invariants leave whole. In subtract mode it starts
 * remaining as the zone and removes, through subtractSuccessor, every pre-image reachable by
 * waiting, then removes the exits out of the property. current, mode, delayed and remaining are
 * shared with the sink callbacks, and put clears them after each state.
 */
#include "engine/liveness/deadlock_detector.h"

#include "diagrams/cdd.h"
#include "engine/liveness/time_passage.h"
#include "engine/liveness/transition_tuples.h"
#include "engine/liveness/zone_copy.h"
#include "engine/step/successor_filter.h"
#include "engine/step/transition_enumerating_filter.h"
#include "foundation/function_to_sink_adapter.h"
#include "foundation/settings_keys.h"
#include "runtime/expressions/tctl_expression.h"
#include "runtime/model/edge.h"
#include "runtime/state/global_state.h"
#include "runtime/state/state_handle.h"
#include "runtime/state/system.h"

DeadlockDetector::DeadlockDetector() : remaining(cdd::cddFalse) {
    // Each stage becomes a member as soon as it exists, so that a failure
    // further on deletes what was made.
    members.add(successorStage = createNewSuccessorFilter());
    members.add(transitionStage = createEnumeratingTransitionFilter());
    auto* successorSink = pipeline::newMemberSink(this, &DeadlockDetector::subtractSuccessor);
    members.add(successorSink);
    auto* transitionSink = pipeline::newMemberSink(this, &DeadlockDetector::noteTransition);
    members.add(transitionSink);
    // Each sink routes one stage's output back into this object.
    successorStage->setSink(successorSink);
    transitionStage->setSink(transitionSink);
}

DeadlockDetector::~DeadlockDetector() = default;

void DeadlockDetector::setProperty(const char* key, void* value) {
    members.setPropertyAll(key, value);
    if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
    } else if (key == settings::EXPRESSION) {
        auto* property = settings::EXPRESSION.read(value);
        // Only the negation and the convexity of the property are kept.
        negatedProperty = property->negate();
        propertyConvex = property->isConvex();
    }
}

bool DeadlockDetector::put(Pair* pair) {
    GlobalState* s = pair->first;
    // current is set before hasDeadlock because the sink callbacks read it.
    current = s;
    bool found = false;
    try {
        found = hasDeadlock();
    } catch (...) {
        delayed.reset();
        pending.clear();
        remaining = cdd::cddFalse;
        current = nullptr;
        throw;
    }
    pending.clear();
    remaining = cdd::cddFalse;
    current = nullptr;
    if (found) {
        // A deadlock is reported as a pair holding the state's trace index twice; put answers true
        // either way.
        std::pair<int, int> witness(s->traceIndex, s->traceIndex);
        next->put(&witness);
    }
    return true;
}

bool DeadlockDetector::noteTransition(Pair* pair) {
    // End markers carry no transition and are skipped.
    if (isEndMarker(pair->second)) {
        return true;
    }
    bool clockFree = true;
    for (Edge* const* e = pair->second.get(); *e != nullptr; ++e) {
        if (!(*e)->clockGuard->isClockFree()) {
            clockFree = false;
            break;
        }
    }
    pending.push_back(PendingTransition{internTuple(pair->second), clockFree});
    return true;
}

bool DeadlockDetector::coversWholeZone(const ConstEdgeArray& tuple) {
    // Probe mode makes subtractSuccessor call probe; the successor is built from a clone of
    // current.
    mode = Mode::probe;
    probeCovered = false;
    Pair successor(current->clone(), tuple);
    successorStage->put(&successor);
    return probeCovered;
}

bool DeadlockDetector::hasDeadlock() {
    pending.clear();
    transitionStage->put(current);
    for (const PendingTransition& p : pending) {
        // One clock-free transition whose successor keeps its whole zone through the target
        // invariants rules out a deadlock before any diagram is built.
        if (p.clockFree && coversWholeZone(p.tuple)) {
            return false;
        }
    }
    mode = Mode::subtract;
    // delayed bounds the part of each pre-image that waiting from current can reach.
    delayed.reset(current->clone());
    if (timeCanPassIn(delayed.get())) {
        delayed->delay();
        system->checkInvariants(delayed.get());
        if (!propertyConvex) {
            // The state is one convex piece of the property; waiting may carry
            // it into a neighbouring piece, where other transitions are enabled.
            pending.clear();
            // For a non-convex property, pending is rebuilt from the delayed state.
            transitionStage->put(delayed.get());
        }
    }
    currentCanDelay = timeCanPassIn(current);
    remaining = region::toCDD(current->zone);
    for (const PendingTransition& p : pending) {
        // Once nothing remains, later transitions cannot change the answer.
        if (remaining.ref() == cdd::cddFalse) {
            break;
        }
        Pair successor(delayed->clone(), p.tuple);
        successorStage->put(&successor);
    }
    remaining = cdd::cddRemoveInfeasiblePaths(remaining.ref());
    if (remaining.ref() == cdd::cddFalse) {
        delayed.reset();
        return false;
    }
    std::list<GlobalState*> parts;
    // The list takes delayed over; subtractPropertyExits gives back every state in it.
    parts.push_back(delayed.get());
    delayed.take();
    subtractPropertyExits(parts);
    remaining = cdd::cddRemoveInfeasiblePaths(remaining.ref());
    return remaining.ref() != cdd::cddFalse;
}

void DeadlockDetector::subtractPropertyExits(std::list<GlobalState*>& parts) {
    try {
        // Whatever of a part lies where the property fails, widened to its past, can leave the
        // property by waiting, so it is removed as well.
        negatedProperty->restrictStates(parts);
        while (!parts.empty()) {
            GlobalState* r = parts.front();
            region* z = r->zone;
            if (!zoneIsEmpty(z)) {
                takePast(z);
                cdd::CddHandle exit = region::toCDD(z);
                remaining = cdd::cddMinus(remaining.ref(), exit.ref());
            }
            parts.pop_front();
            r->giveBack();
            // On an early stop, the parts still in the list are given back after the loop.
            if (remaining.ref() == cdd::cddFalse) {
                break;
            }
        }
    } catch (...) {
        for (GlobalState* r : parts) {
            r->giveBack();
        }
        throw;
    }
    for (GlobalState* r : parts) {
        r->giveBack();
    }
}

bool DeadlockDetector::subtractSuccessor(Pair* pair) {
    // The handle gives the successor back on every return.
    const StateHandle owned(pair->first);
    GlobalState* r = owned.get();
    if (mode == Mode::probe) {
        probe(r);
    } else if (remaining.ref() != cdd::cddFalse && system->checkInvariants(r)) {
        system->predecessorZone(current, pair->second.get(), r->zone);
        subtract(r);
    }
    return true;
}

void DeadlockDetector::probe(GlobalState* state) {
    ZoneCopy before(state->zone);
    // probeCovered is set only when the invariants hold and leave the zone equal to its copy.
    probeCovered = system->checkInvariants(state) && region::equals(before.get(), state->zone);
}

// state's zone holds the pre-image of a successor; only the part inside the
// delayed clone can be reached by waiting from current's zone.
void DeadlockDetector::subtract(GlobalState* state) {
    region* z = state->zone;
    // A pre-image that misses the delayed zone cannot be reached by waiting and removes nothing.
    if (zoneIsEmpty(z) || !region::intersect(z, delayed->zone)) {
        return;
    }
    if (currentCanDelay) {
        takePast(z);
    }
    cdd::CddHandle entered = region::toCDD(z);
    remaining = cdd::cddMinus(remaining.ref(), entered.ref());
}
