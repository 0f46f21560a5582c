#include "runtime/expressions/binary_expression.h"

#include <utility>

BinaryExpression::BinaryExpression(ExpressionHandle left, ExpressionHandle right)
    : left(std::move(left)), right(std::move(right)) {}

BinaryExpression::~BinaryExpression() {
    right.drop();
    left.drop();
}

int32_t BinaryExpression::evaluate(PublicState* state) const {
    // Right first: when it fails, the left operand is not evaluated.
    const int32_t b = right->evaluate(state);
    const int32_t a = left->evaluate(state);
    return apply(a, b);
}
