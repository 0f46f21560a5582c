/*
 * Declares the constant leaf, whose value is fixed at construction and read by visitors through
 * getValue.
 */
#ifndef RUNTIME_EXPRESSIONS_CONSTANT_H
#define RUNTIME_EXPRESSIONS_CONSTANT_H

#include "runtime/expressions/expression.h"

// A constant value.
class Constant : public Expression {
  public:
    // explicit keeps an int from silently converting into an expression.
    explicit Constant(int32_t value);
    void accept(ExpressionVisitor& visitor) const override;
    int32_t evaluate(PublicState* state) const override;
    int32_t getValue() const { return value; }

  private:
    int32_t value;
};

#endif
