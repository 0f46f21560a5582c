#ifndef ENGINE_STORES_PROGRESS_EXPRESSION_H
#define ENGINE_STORES_PROGRESS_EXPRESSION_H

#include "runtime/expressions/expression.h"

// The smallest value of the default integer range: the value of a progress
// measure whose guard is false, and every component of the bottom layer.
inline constexpr int32_t PROGRESS_BOTTOM = -1073741823;

// A guarded progress measure: the measure's value where the guard holds,
// PROGRESS_BOTTOM elsewhere.
class ProgressExpression : public Expression {
  public:
    ProgressExpression(ExpressionHandle guard, ExpressionHandle measure)
        : guard(std::move(guard)), measure(std::move(measure)) {}

    // The guard, then the measure.
    void accept(ExpressionVisitor& visitor) const override {
        guard->accept(visitor);
        measure->accept(visitor);
    }
    int32_t evaluate(PublicState* state) const override {
        return guard->evaluate(state) != 0 ? measure->evaluate(state) : PROGRESS_BOTTOM;
    }

  private:
    ExpressionHandle guard;
    ExpressionHandle measure;
};

#endif
