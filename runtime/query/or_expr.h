#ifndef RUNTIME_QUERY_OR_EXPR_H
#define RUNTIME_QUERY_OR_EXPR_H

#include "runtime/query/abstract_tctl_expression.h"

#include <ostream>

// left or right; also carries the two sides p and q of a leads-to query.
// Evaluation stops after a true left side, so on a state it narrows the zone
// to one side only: meant for convex formulas (a clock-free left side).
class OrExpr : public AbstractTCTLExpression {
  public:
    OrExpr(TCTLExpressionHandle left, TCTLExpressionHandle right);

    // left accepts, right accepts, then visitOrExpr.
    void accept(TCTLVisitor& visitor) const override;
    // "(" left " or " right ")", an absent side as "(NULL)".
    void print(std::ostream& out) const override;
    // makeAndExpr of the negated sides.
    TCTLExpressionHandle negate() const override;
    bool evaluate(PublicState* state) const override;
    // The states where the left side holds, not covered by a state of the
    // same trace index where the right side holds, followed by those where
    // the right side holds, not covered by a left one; of two equal states
    // the right one stays. When a side raises, the clones made for the right
    // side are given back before the exception leaves.
    void restrictStates(std::list<GlobalState*>& states) const override;
    // The left side's conjunctions, then the right side's.
    void addToNormalForm(TCTLNormalForm& normalForm) const override;
    bool isClockFree() const override;
    // Left side clock-free and right side convex.
    bool isConvex() const override;

    const TCTLExpressionHandle& getLeft() const { return left; }
    const TCTLExpressionHandle& getRight() const { return right; }

  private:
    TCTLExpressionHandle left;
    TCTLExpressionHandle right;
};

// Prints a side of a binary formula; an absent one as "(NULL)".
inline void printSide(std::ostream& out, const TCTLExpressionHandle& side) {
    if (side.isNull()) {
        out << "(NULL)";
    } else {
        side->print(out);
    }
}

#endif
