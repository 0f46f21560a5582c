/*
 * Evaluates conjunctions of clock constraints against a state. Each constraint's clock indices and
 * bound are computed, checked and packed into a buffer, and the whole buffer then narrows either
 * the state's zone or a separate one. Up to eight constraints use a stack buffer; more use a heap
 * vector. Every constraint is evaluated before any narrowing, so a failing index or bound leaves
 * the zone untouched.
 */
#include "runtime/query/clock_expr.h"

#include "runtime/expressions/public_state.h"
#include "runtime/expressions/tctl_visitor.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/limits.h"
#include "runtime/query/or_expr.h"
#include "runtime/state/region.h"

#include <cassert>
#include <utility>

namespace {

// Constraints evaluated into a stack buffer; guards and invariants hold one.
constexpr std::size_t INLINE_CONSTRAINTS = 8;

int32_t clockIndex(const ExpressionHandle& e, PublicState* state) {
    const int32_t index = e->evaluate(state);
    // A negative index raises Bug as an internal error, not CannotEvaluateExpression.
    if (index < 0) {
        throw Bug("Clock index %d out of range", index);
    }
    return index;
}

int32_t checkedBound(const ExpressionHandle& e, PublicState* state) {
    const int32_t c = e->evaluate(state);
    if (c < -MAX_CLOCK_CONSTANT || c > MAX_CLOCK_CONSTANT) {
        throw CannotEvaluateExpression("Clock bound %d is out of range", c);
    }
    return c;
}

// Evaluates the constraints in order (i, j, bound each) into out.
template <class Strictness>
void evaluateAll(const std::vector<ClockConstraint>& constraints, PublicState* state,
                 Constraint* out, Strictness strictOf) {
    for (std::size_t k = 0; k < constraints.size(); ++k) {
        const ClockConstraint& c = constraints[k];
        const int32_t i = clockIndex(c.getI(), state);
        const int32_t j = clockIndex(c.getJ(), state);
        const int32_t b = checkedBound(c.getBound(), state);
        // strictOf decides strictness from the constraint and its evaluated i, which lets the
        // weak-lower-bound variant override it.
        out[k] = Constraint{i, j, makeRawBound(b, strictOf(c, i))};
    }
}

// Runs apply(constraints, n) over the evaluated constraints, on the stack when
// they are few.
template <class Strictness, class Apply>
bool withEvaluated(const std::vector<ClockConstraint>& constraints, PublicState* state,
                   Strictness strictOf, Apply apply) {
    const auto n = static_cast<uint32_t>(constraints.size());
    if (n <= INLINE_CONSTRAINTS) {
        Constraint buffer[INLINE_CONSTRAINTS];
        evaluateAll(constraints, state, buffer, strictOf);
        return apply(buffer, n);
    }
    std::vector<Constraint> buffer(n);
    evaluateAll(constraints, state, buffer.data(), strictOf);
    return apply(buffer.data(), n);
}

} // namespace

ClockExpr::ClockExpr(ClockConstraint constraint) {
    constraints.push_back(std::move(constraint));
}

ClockExpr::ClockExpr(std::vector<ClockConstraint> conjuncts) : constraints(std::move(conjuncts)) {
    // negate reads front(), so this list must be non-empty.
    assert(!constraints.empty() && "a clock formula holds at least one constraint");
}

void ClockExpr::accept(TCTLVisitor& visitor) const {
    visitor.visitClockExpr(*this);
}

void ClockExpr::print(std::ostream& /*out*/) const {}

TCTLExpressionHandle ClockExpr::negate() const {
    // For example, constraints c1, c2 and c3 give ((not c1 or not c2) or not c3), which is the
    // negation of their conjunction.
    TCTLExpressionHandle result(new ClockExpr(constraints.front().negated()));
    for (std::size_t k = 1; k < constraints.size(); ++k) {
        TCTLExpressionHandle next(new ClockExpr(constraints[k].negated()));
        result = TCTLExpressionHandle(new OrExpr(result, next));
    }
    return result;
}

bool ClockExpr::evaluate(PublicState* state) const {
    return withEvaluated(
        constraints, state, [](const ClockConstraint& c, int32_t) { return c.isStrict(); },
        [state](const Constraint* evaluated, uint32_t n) {
            // This is the same region::constrain that the weak variant uses, applied here to the
            // state's own zone.
            return state->constrain(evaluated, n);
        });
}

bool ClockExpr::constrainWithWeakLowerBounds(PublicState* state, region* zone) const {
    return withEvaluated(
        constraints, state,
        [](const ClockConstraint& c, int32_t i) { return c.isStrict() && i != 0; },
        [zone](const Constraint* evaluated, uint32_t n) {
            return region::constrain(zone, evaluated, n);
        });
}
