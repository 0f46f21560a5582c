/*
 * Declares the negation node, which holds one counted operand handle and hands it to visitors
 * through getOperand.
 */
#ifndef RUNTIME_EXPRESSIONS_NOT_EXPRESSION_H
#define RUNTIME_EXPRESSIONS_NOT_EXPRESSION_H

#include "runtime/expressions/expression.h"

// 1 when the operand evaluates to 0, else 0.
class NotExpression : public Expression {
  public:
    explicit NotExpression(ExpressionHandle operand);
    void accept(ExpressionVisitor& visitor) const override;
    int32_t evaluate(PublicState* state) const override;
    const ExpressionHandle& getOperand() const { return operand; }

  private:
    ExpressionHandle operand;
};

#endif
