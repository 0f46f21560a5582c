/*
 * Wraps an integer expression as a formula that holds when it evaluates to non-zero, and negates
 * it by wrapping the expression in NotExpression.
 */
#include "runtime/query/tctl_expression_adaptor.h"

#include "runtime/expressions/not_expression.h"
#include "runtime/expressions/tctl_visitor.h"

#include <utility>

TCTLExpressionAdaptor::TCTLExpressionAdaptor(ExpressionHandle condition)
    : expression(std::move(condition)) {}

void TCTLExpressionAdaptor::accept(TCTLVisitor& visitor) const {
    visitor.visitTCTLExpressionAdaptor(*this);
}

void TCTLExpressionAdaptor::print(std::ostream& /*out*/) const {}

TCTLExpressionHandle TCTLExpressionAdaptor::negate() const {
    return TCTLExpressionHandle(
        new TCTLExpressionAdaptor(ExpressionHandle(new NotExpression(expression))));
}

bool TCTLExpressionAdaptor::evaluate(PublicState* state) const {
    // A value of 3 or -1 holds; only 0 fails.
    return expression->evaluate(state) != 0;
}
