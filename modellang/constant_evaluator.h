#ifndef MODELLANG_CONSTANT_EVALUATOR_H
#define MODELLANG_CONSTANT_EVALUATOR_H

#include "modellang/expr.h"
#include "modellang/int_range.h"
#include "modellang/type.h"
#include "modellang/valuation.h"

#include <utility>
#include <vector>

namespace ZELK {

// Computes the values of constant expressions over a valuation. Compound
// values are flat sequences of integers. Anything that is not constant throws
// InterpreterException.
class ConstantEvaluator {
  public:
    explicit ConstantEvaluator(const Valuation& valuation) : bindings(valuation) {}

    // Adds the bindings of symbols not bound yet; existing ones stay.
    void extendValuation(const Valuation& other);
    Valuation& valuation() { return bindings; }
    const Valuation& valuation() const { return bindings; }

    int evaluate(const ExprNode& expr) const;
    void evaluateInto(const ExprNode& expr, std::vector<int>& values) const;
    // The range (lower, upper); the upper bound is evaluated first.
    IntRange evaluateBounds(const std::pair<ExprNode, ExprNode>& bounds) const;
    int countScalars(const TypeRef& type) const;
    static int applyBinary(int left, int kind, int right);

  private:
    int evaluateSingle(const ExprNode& expr, std::vector<int>& values) const;
    void evaluateIndex(const ExprNode& expr, std::vector<int>& values) const;
    void evaluateMember(const ExprNode& expr, std::vector<int>& values) const;

    Valuation bindings;
};

} // namespace ZELK

#endif
