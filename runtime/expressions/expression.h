#ifndef RUNTIME_EXPRESSIONS_EXPRESSION_H
#define RUNTIME_EXPRESSIONS_EXPRESSION_H

#include "foundation/object.h"

#include <cstdint>

class ExpressionVisitor;
class PublicState;

// An integer-valued function of a state, counted and never changed after it is
// built. Evaluation may change the state (compiled programs assign variables
// and constrain zones) and may raise CannotEvaluateExpression, which passes
// through every kind unchanged.
class Expression : public base::Object {
  public:
    // Walks the expression, operands before the expression itself.
    virtual void accept(ExpressionVisitor& visitor) const = 0;
    // The value on the state.
    virtual int32_t evaluate(PublicState* state) const = 0;
};

using ExpressionHandle = ObjectHandle<Expression>;

#endif
