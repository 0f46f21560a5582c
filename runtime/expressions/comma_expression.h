/*
 * Declares the comma node, which owns counted handles to both operands and exposes them read-only
 * so visitors can descend.
 */
#ifndef RUNTIME_EXPRESSIONS_COMMA_EXPRESSION_H
#define RUNTIME_EXPRESSIONS_COMMA_EXPRESSION_H

#include "runtime/expressions/expression.h"

// Evaluates left, drops its value, then answers right's value.
class CommaExpression : public Expression {
  public:
    CommaExpression(ExpressionHandle left, ExpressionHandle right);
    // Drops right before left, the same release order as BinaryExpression.
    ~CommaExpression() override;
    void accept(ExpressionVisitor& visitor) const override;
    int32_t evaluate(PublicState* state) const override;
    const ExpressionHandle& getLeft() const { return left; }
    const ExpressionHandle& getRight() const { return right; }

  private:
    ExpressionHandle left;
    ExpressionHandle right;
};

#endif
