#ifndef RUNTIME_EXPRESSIONS_PRODUCT_H
#define RUNTIME_EXPRESSIONS_PRODUCT_H

#include "runtime/expressions/binary_expression.h"

// left * right, wrapping in 32 bits.
class Product : public BinaryExpression {
  public:
    Product(ExpressionHandle left, ExpressionHandle right);
    void accept(ExpressionVisitor& visitor) const override;
    int32_t apply(int32_t a, int32_t b) const override;
    // [least, greatest] of the four corner products computed in 64 bits; the
    // whole int range when a corner leaves 32 bits.
    ZELK::IntRange range(const ZELK::IntRange& a, const ZELK::IntRange& b) const override;
};

#endif
