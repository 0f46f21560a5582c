/*
 * Splits the delay of a successor along the disjuncts of a property's normal form. put first rules
 * out every disjunct whose clock-free part fails on the state. For each remaining disjunct j it
 * narrows a clone to j's clock conjuncts, delays it and keeps it inside j. explore then walks
 * depth first from j's region into neighbouring disjunct regions through enterDisjunct. visited
 * and moves are scratch shared by put and explore, so an EXPRESSION setting must have sized
 * visited before any put.
 */
#include "engine/liveness/restricted_delay_filter.h"

#include "engine/liveness/time_passage.h"
#include "engine/liveness/zone_copy.h"
#include "foundation/settings_keys.h"
#include "runtime/expressions/tctl_expression.h"
#include "runtime/model/diagnostics.h"
#include "runtime/model/exceptions.h"
#include "runtime/query/clock_expr.h"
#include "runtime/state/global_state.h"
#include "runtime/state/state_handle.h"
#include "runtime/state/system.h"

namespace {

// Each evaluation failure is reported here; the callers then treat the disjunct as not holding.
void reportUnevaluable(const CannotEvaluateExpression& failure) {
    reportEvaluationFailure("Cannot evaluate expression: ", failure);
}

} // namespace

RestrictedDelayFilter::RestrictedDelayFilter() = default;

RestrictedDelayFilter::~RestrictedDelayFilter() = default;

void RestrictedDelayFilter::setProperty(const char* key, void* value) {
    if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
    } else if (key == settings::EXPRESSION) {
        normalForm.clear();
        TCTLNormalForm form;
        settings::EXPRESSION.read(value)->addToNormalForm(form);
        normalForm.reserve(form.size());
        for (const auto& conjunction : form) {
            Disjunct d;
            d.reserve(conjunction.size());
            for (const ObjectHandle<TCTLExpression>& formula : conjunction) {
                const bool clockFree = formula->isClockFree();
                // Only a formula that is not clock-free and is a ClockExpr gets clocks;
                // constrainWeakly skips every conjunct whose clocks is null.
                ClockExpr* clocks = clockFree ? nullptr : dynamic_cast<ClockExpr*>(formula.get());
                d.push_back(Conjunct{formula, clockFree, clocks});
            }
            normalForm.push_back(std::move(d));
        }
        visited.assign(normalForm.size(), 0);
    }
}

bool RestrictedDelayFilter::holdsOnDiscretePart(GlobalState* state, const Disjunct& d) {
    try {
        for (const Conjunct& c : d) {
            if (c.clockFree && !c.formula->evaluate(state)) {
                return false;
            }
        }
    } catch (const CannotEvaluateExpression& failure) {
        reportUnevaluable(failure);
        return false;
    }
    return true;
}

bool RestrictedDelayFilter::constrainByClockConjuncts(GlobalState* state, const Disjunct& d) {
    try {
        for (const Conjunct& c : d) {
            if (!c.clockFree && !c.formula->evaluate(state)) {
                return false;
            }
        }
    } catch (const CannotEvaluateExpression& failure) {
        reportUnevaluable(failure);
        return false;
    }
    return true;
}

bool RestrictedDelayFilter::constrainWeakly(GlobalState* state, region* zone, const Disjunct& d) {
    try {
        for (const Conjunct& c : d) {
            if (c.clocks != nullptr && !c.clocks->constrainWithWeakLowerBounds(state, zone)) {
                return false;
            }
        }
    } catch (const CannotEvaluateExpression& failure) {
        reportUnevaluable(failure);
        return false;
    }
    return true;
}

GlobalState* RestrictedDelayFilter::enterDisjunct(GlobalState* state, int j, int i) {
    const Disjunct& from = normalForm[j];
    const Disjunct& to = normalForm[i];
    // The source zone's upper side is closed here and the target's lower bounds are closed in
    // constrainWeakly, so a boundary point shared by the two is kept and a delay leaving j where i
    // begins is found.
    ZoneCopy boundary = ZoneCopy::withWeakUpperBounds(state->zone);
    if (!constrainWeakly(state, boundary.get(), to)) {
        return nullptr;
    }
    StateHandle owned(state->cloneDiscrete());
    GlobalState* e = owned.get();
    region::assign(e->zone, boundary.get());
    // If j's clock conjuncts empty the boundary, it is reset and narrowed to i's instead, since
    // the crossing point may lie only on i's side.
    if (!constrainByClockConjuncts(e, from)) {
        region::assign(e->zone, boundary.get());
        if (!constrainByClockConjuncts(e, to)) {
            return nullptr;
        }
    }
    // After the delay the state must meet the invariants and stay inside i; otherwise no region of
    // i is entered.
    e->delay();
    if (!system->checkInvariants(e) || !constrainByClockConjuncts(e, to)) {
        return nullptr;
    }
    return owned.take();
}

// Example with three disjuncts passing the discrete test and root in 0 (visited 1,0,0). Candidate
// 1 is entered and pushed, and from it 2. Disjunct 2 has no free candidate, so it is popped, its
// flag cleared and handed on, then 1 likewise. Back at the root the scan resumes at 2, now clear,
// so 2 may be entered again along the chain 0 to 2.
void RestrictedDelayFilter::explore(const ConstEdgeArray& transition, GlobalState* root, int j) {
    const int n = disjunctCount();
    moves.clear();
    moves.push_back(Move{root, j, 0});
    while (!moves.empty()) {
        const size_t top = moves.size() - 1;
        int i = moves[top].nextCandidate;
        while (i < n && visited[i] != 0) {
            ++i;
        }
        if (i < n) {
            moves[top].nextCandidate = i + 1;
            StateHandle e(enterDisjunct(moves[top].state, moves[top].disjunct, i));
            if (e) {
                moves.push_back(Move{e.get(), i, 0});
                e.take();
                visited[i] = 1;
            }
            continue;
        }
        const Move done = moves[top];
        moves.pop_back();
        if (moves.empty()) {
            break; // the root: handed on by the caller
        }
        // Clearing the flag lets another chain enter this disjunct again; repeats are ruled out
        // only along the current chain.
        visited[done.disjunct] = 0;
        handOn(done.state, transition);
    }
}

void RestrictedDelayFilter::handOn(GlobalState* state, const ConstEdgeArray& transition) {
    Pair out(state, transition);
    next->put(&out);
}

void RestrictedDelayFilter::giveBackMoves() {
    for (size_t k = 1; k < moves.size(); ++k) {
        moves[k].state->giveBack();
    }
    moves.clear();
}

bool RestrictedDelayFilter::put(Pair* pair) {
    // Given back on every exit; the candidate and the moves above the root
    // are ours until handed on.
    const StateHandle owned(pair->first);
    GlobalState* s = owned.get();
    const ConstEdgeArray t = pair->second;
    const int n = disjunctCount();
    StateHandle c;
    try {
        for (int k = 0; k < n; ++k) {
            // A disjunct whose clock-free part fails stays marked, so neither the loop below nor
            // explore tries it.
            visited[k] = holdsOnDiscretePart(s, normalForm[k]) ? 0 : 1;
        }
        for (int j = 0; j < n; ++j) {
            if (visited[j] != 0) {
                continue;
            }
            c.reset(s->clone());
            if (!constrainByClockConjuncts(c.get(), normalForm[j])) {
                c.reset();
                continue;
            }
            // With no delay possible, the narrowed clone is the only region of j, and it is handed
            // on only if the invariants hold.
            if (!timeCanPassIn(c.get())) {
                if (system->checkInvariants(c.get())) {
                    handOn(c.take(), t);
                } else {
                    c.reset();
                }
                continue;
            }
            c->delay();
            if (!system->checkInvariants(c.get()) ||
                !constrainByClockConjuncts(c.get(), normalForm[j])) {
                c.reset();
                continue;
            }
            visited[j] = 1;
            explore(t, c.get(), j);
            visited[j] = 0;
            handOn(c.take(), t);
        }
    } catch (...) {
        // moves[0] is c's state, still held by c, so only the states above it are given back here.
        giveBackMoves();
        throw;
    }
    return true;
}
