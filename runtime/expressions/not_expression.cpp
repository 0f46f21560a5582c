/*
 * Logical negation: any nonzero operand value, for example 7 or -1, gives 0, and only 0 gives 1;
 * the operand is visited first.
 */
#include "runtime/expressions/not_expression.h"

#include <utility>

#include "runtime/expressions/expression_visitor.h"

NotExpression::NotExpression(ExpressionHandle operand) : operand(std::move(operand)) {}

void NotExpression::accept(ExpressionVisitor& visitor) const {
    operand->accept(visitor);
    visitor.visitNot(*this);
}

int32_t NotExpression::evaluate(PublicState* state) const {
    return operand->evaluate(state) == 0 ? 1 : 0;
}
