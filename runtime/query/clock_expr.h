#ifndef RUNTIME_QUERY_CLOCK_EXPR_H
#define RUNTIME_QUERY_CLOCK_EXPR_H

#include "runtime/query/abstract_tctl_expression.h"
#include "runtime/query/clock_constraint.h"

#include <vector>

struct region;

// A conjunction of clock-difference constraints (at least one). Evaluation
// computes every constraint's i, j and bound on the state, in order, and
// narrows the state's zone by all of them in one step; it allocates nothing.
// A bound outside [-MAX_CLOCK_CONSTANT, MAX_CLOCK_CONSTANT] raises
// CannotEvaluateExpression (the zone is not touched then).
class ClockExpr : public AbstractTCTLExpression {
  public:
    explicit ClockExpr(ClockConstraint constraint);
    explicit ClockExpr(std::vector<ClockConstraint> constraints);

    void accept(TCTLVisitor& visitor) const override;
    void print(std::ostream& out) const override;
    // The negated constraint, or the left-nested OrExpr of the negated
    // constraints' ClockExprs.
    TCTLExpressionHandle negate() const override;
    bool evaluate(PublicState* state) const override;
    bool isClockFree() const override { return false; }
    bool isConvex() const override { return true; }

    // Narrows a separate zone by the constraints evaluated on the state; a
    // bound on the reference clock's side (i = 0, a lower bound of x_j) is
    // made non-strict. True when the zone stays non-empty.
    bool constrainWithWeakLowerBounds(PublicState* state, region* zone) const;

    const std::vector<ClockConstraint>& getConstraints() const { return constraints; }

  private:
    std::vector<ClockConstraint> constraints;
};

#endif
