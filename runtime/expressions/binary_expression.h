#ifndef RUNTIME_EXPRESSIONS_BINARY_EXPRESSION_H
#define RUNTIME_EXPRESSIONS_BINARY_EXPRESSION_H

#include "modellang/int_range.h"
#include "runtime/expressions/expression.h"

// apply(left value, right value). The right operand is evaluated first, the
// left second; when the right one fails the left one is not evaluated.
class BinaryExpression : public Expression {
  public:
    BinaryExpression(ExpressionHandle left, ExpressionHandle right);
    // Releases the right operand first.
    ~BinaryExpression() override;
    int32_t evaluate(PublicState* state) const override;

    virtual int32_t apply(int32_t a, int32_t b) const = 0;
    // The interval of apply(a, b) for a in the first range and b in the second.
    virtual ZELK::IntRange range(const ZELK::IntRange& a, const ZELK::IntRange& b) const = 0;

    const ExpressionHandle& getLeft() const { return left; }
    const ExpressionHandle& getRight() const { return right; }

  private:
    ExpressionHandle left;
    ExpressionHandle right;
};

#endif
