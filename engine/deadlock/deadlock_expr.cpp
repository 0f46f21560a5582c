/*
 * Implements the query atom deadlock and its negation over a shared helper that computes the
 * deadlocked part of a symbolic state's zone as a diagram. Each atom evaluates a state by testing
 * that diagram, or the zone minus it, against cddFalse. Each restricts a state list by replacing
 * every state with states covering exactly its chosen part. negate() builds the other atom around
 * the same helper, so both share one configuration.
 */
#include "engine/deadlock/deadlock_expr.h"

#include "diagrams/cdd_error.h"
#include "foundation/settings_keys.h"
#include "runtime/expressions/tctl_visitor.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/global_state.h"
#include "runtime/state/region.h"
#include "runtime/state/system.h"

#include <ostream>

namespace {

GlobalState* symbolicState(PublicState* state) {
    GlobalState* global = state->getGlobalState();
    if (global == nullptr) {
        throw Bug("Deadlock evaluated on a state that is not symbolic");
    }
    return global;
}

// The valuations of the state's zone outside its deadlocked part.
cdd::CddHandle zoneMinus(GlobalState* state, const cdd::CddHandle& deadlocked) {
    const cdd::CddHandle zone = region::toCDD(state->zone);
    try {
        // Held as a handle so the intermediate difference is released when the scope ends, also
        // when the next call throws.
        const cdd::CddHandle rest(cdd::cddMinus(zone.ref(), deadlocked.ref()));
        // The infeasible paths are removed, so that evaluate can compare the result with cddFalse
        // directly.
        return cdd::CddHandle(cdd::cddRemoveInfeasiblePaths(rest.ref()));
    } catch (const cdd::CddIntervalLimitError&) {
        // The interval limit becomes an error of the query layer instead of one from the diagram
        // package.
        throw UnsupportedError("Deadlock check exceeds the diagram interval limit");
    }
}

// The valuations of the state's zone that are not deadlocked.
cdd::CddHandle liveZone(DeadlockHelper& helper, GlobalState* state) {
    return zoneMinus(state, helper.computeDeadlockZone(state));
}

} // namespace

CDDDeadlockExpr::CDDDeadlockExpr(System& system) : helper(new DeadlockHelper()) {
    // The helper needs the system set before activate() is called.
    settings::send(*helper, settings::SYSTEM, &system);
    helper->activate();
}

CDDDeadlockExpr::CDDDeadlockExpr(DeadlockHelperHandle shared) : helper(std::move(shared)) {}

void CDDDeadlockExpr::accept(TCTLVisitor& visitor) const {
    visitor.visitCDDDeadlockExpr(*this);
}

void CDDDeadlockExpr::print(std::ostream& out) const {
    out << "deadlock";
}

TCTLExpressionHandle CDDDeadlockExpr::negate() const {
    return TCTLExpressionHandle(new NotDeadlockExpr(helper));
}

bool CDDDeadlockExpr::evaluate(PublicState* state) const {
    return helper->computeDeadlockZone(symbolicState(state)).ref() != cdd::cddFalse;
}

void CDDDeadlockExpr::restrictStates(std::list<GlobalState*>& states) const {
    for (auto position = states.begin(); position != states.end();) {
        const cdd::CddHandle deadlocked = helper->computeDeadlockZone(*position);
        // replaceByDiagram answers the position to continue from, so the loop has no increment of
        // its own.
        position = replaceByDiagram(states, position, deadlocked);
    }
}

NotDeadlockExpr::NotDeadlockExpr(DeadlockHelperHandle shared) : helper(std::move(shared)) {}

void NotDeadlockExpr::accept(TCTLVisitor& visitor) const {
    visitor.visitNotDeadlockExpr(*this);
}

void NotDeadlockExpr::print(std::ostream& out) const {
    out << "not deadlock";
}

TCTLExpressionHandle NotDeadlockExpr::negate() const {
    return TCTLExpressionHandle(new CDDDeadlockExpr(helper));
}

bool NotDeadlockExpr::evaluate(PublicState* state) const {
    GlobalState* global = symbolicState(state);
    const cdd::CddHandle deadlocked = helper->computeDeadlockZone(global);
    // Nothing deadlocked: every valuation of a non-empty zone is live.
    if (deadlocked.ref() == cdd::cddFalse) {
        // Skips the subtraction: with nothing deadlocked, the answer only depends on whether the
        // zone has any valuation.
        return !region::isEmpty(global->zone);
    }
    return zoneMinus(global, deadlocked).ref() != cdd::cddFalse;
}

void NotDeadlockExpr::restrictStates(std::list<GlobalState*>& states) const {
    for (auto position = states.begin(); position != states.end();) {
        const cdd::CddHandle live = liveZone(*helper, *position);
        position = replaceByDiagram(states, position, live);
    }
}

TCTLExpressionHandle makeDeadlockFormula(System& system) {
    return TCTLExpressionHandle(new CDDDeadlockExpr(system));
}
