/*
 * Sequences two expressions: left is evaluated only for its effects on the state, and the visitor
 * sees both operands before the comma itself.
 */
#include "runtime/expressions/comma_expression.h"

#include <utility>

#include "runtime/expressions/expression_visitor.h"

CommaExpression::CommaExpression(ExpressionHandle left, ExpressionHandle right)
    : left(std::move(left)), right(std::move(right)) {}

CommaExpression::~CommaExpression() {
    right.drop();
    left.drop();
}

void CommaExpression::accept(ExpressionVisitor& visitor) const {
    left->accept(visitor);
    right->accept(visitor);
    visitor.visitComma(*this);
}

int32_t CommaExpression::evaluate(PublicState* state) const {
    left->evaluate(state);
    return right->evaluate(state);
}
