/*
 * A leaf that answers its stored value without touching the state, so the state may be null.
 */
#include "runtime/expressions/constant.h"

#include "runtime/expressions/expression_visitor.h"

Constant::Constant(int32_t value) : value(value) {}

void Constant::accept(ExpressionVisitor& visitor) const {
    visitor.visitConstant(*this);
}

int32_t Constant::evaluate(PublicState* /*state*/) const {
    return value;
}
