#ifndef RUNTIME_STATE_STATE_EXPRESSION_H
#define RUNTIME_STATE_STATE_EXPRESSION_H

#include "runtime/expressions/expression.h"

// 1 when the process is in the location with that local index, else 0.
class StateExpression : public Expression {
  public:
    StateExpression(int32_t process, int32_t location);
    void accept(ExpressionVisitor& visitor) const override;
    int32_t evaluate(PublicState* state) const override;
    int32_t getProcess() const { return process; }
    int32_t getLocation() const { return location; }

  private:
    int32_t process;
    int32_t location;
};

#endif
