#ifndef RUNTIME_QUERY_AND_EXPR_H
#define RUNTIME_QUERY_AND_EXPR_H

#include "runtime/query/abstract_tctl_expression.h"

// left and right. Evaluation stops after a false left side.
class AndExpr : public AbstractTCTLExpression {
  public:
    AndExpr(TCTLExpressionHandle left, TCTLExpressionHandle right);

    // left accepts, right accepts, then visitAndExpr.
    void accept(TCTLVisitor& visitor) const override;
    // "(" left " and " right ")".
    void print(std::ostream& out) const override;
    // OrExpr of the negated sides.
    TCTLExpressionHandle negate() const override;
    bool evaluate(PublicState* state) const override;
    // The left side's restriction, then the right side's, on the same list.
    void restrictStates(std::list<GlobalState*>& states) const override;
    // The cross product of the sides' normal forms, left conjunctions outer.
    void addToNormalForm(TCTLNormalForm& normalForm) const override;
    bool isClockFree() const override;
    bool isConvex() const override;

    const TCTLExpressionHandle& getLeft() const { return left; }
    const TCTLExpressionHandle& getRight() const { return right; }

  private:
    TCTLExpressionHandle left;
    TCTLExpressionHandle right;
};

// A new AndExpr of exactly these operands, in this order; nothing simplified.
TCTLExpressionHandle makeAndExpr(TCTLExpressionHandle left, TCTLExpressionHandle right);

#endif
