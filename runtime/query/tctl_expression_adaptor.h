#ifndef RUNTIME_QUERY_TCTL_EXPRESSION_ADAPTOR_H
#define RUNTIME_QUERY_TCTL_EXPRESSION_ADAPTOR_H

#include "runtime/expressions/expression.h"
#include "runtime/query/abstract_tctl_expression.h"

// An integer condition as a formula: holds when the expression is not 0.
// Clock-free and convex; prints nothing.
class TCTLExpressionAdaptor : public AbstractTCTLExpression {
  public:
    explicit TCTLExpressionAdaptor(ExpressionHandle expression);

    void accept(TCTLVisitor& visitor) const override;
    void print(std::ostream& out) const override;
    // The adaptor of NotExpression(expression).
    TCTLExpressionHandle negate() const override;
    bool evaluate(PublicState* state) const override;
    bool isClockFree() const override { return true; }
    bool isConvex() const override { return true; }

    const ExpressionHandle& getExpression() const { return expression; }

  private:
    ExpressionHandle expression;
};

#endif
