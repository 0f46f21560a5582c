/*
 * Implements the location test as an expression: evaluation reads the process's current control
 * state and yields 1 when its local index equals the stored location, otherwise 0.
 */
#include "runtime/state/state_expression.h"

#include "runtime/expressions/expression_visitor.h"
#include "runtime/expressions/public_state.h"
#include "runtime/model/control_state.h"

StateExpression::StateExpression(int32_t process, int32_t location)
    : process(process), location(location) {}

// Double dispatch, so the visitor receives the concrete StateExpression.
void StateExpression::accept(ExpressionVisitor& visitor) const {
    visitor.visitState(*this);
}

int32_t StateExpression::evaluate(PublicState* state) const {
    return state->getLocation(process)->localIndex == location ? 1 : 0;
}
