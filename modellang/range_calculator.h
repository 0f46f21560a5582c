#ifndef MODELLANG_RANGE_CALCULATOR_H
#define MODELLANG_RANGE_CALCULATOR_H

#include "modellang/constant_evaluator.h"
#include "modellang/expr.h"
#include "modellang/int_range.h"
#include "modellang/symbol.h"
#include "modellang/type.h"
#include "modellang/valuation.h"

namespace ZELK {

class TimedAutomataSystem;
struct InstanceRecord;

// An interval that holds every value an integer or boolean expression can
// take, by interval arithmetic over declared ranges and constant values.
// Throws UndefinedRangeException when no interval can be given.
class RangeCalculator {
  public:
    explicit RangeCalculator(const Valuation& valuation) : evaluator(valuation) {}
    explicit RangeCalculator(const TimedAutomataSystem& system);
    RangeCalculator(const TimedAutomataSystem& system, const InstanceRecord& instance);

    IntRange rangeOf(const ExprNode& expr) const;
    IntRange rangeOfBinary(const ExprNode& left, int kind, const ExprNode& right) const;
    IntRange rangeOfTarget(const ExprNode& expr) const;
    IntRange rangeOfSymbol(const SymbolRef& symbol) const;
    IntRange rangeOfType(const TypeRef& type) const;
    static bool isIntegerOrBool(const ExprNode& expr);

    // The range of an integer type declared without bounds.
    static constexpr int DEFAULT_INT_LOWER = -32767;
    static constexpr int DEFAULT_INT_UPPER = 32767;

  private:
    IntRange valueFirst(const ExprNode& expr, bool& constant) const;
    IntRange rangeOfIndex(const ExprNode& expr) const;

    ConstantEvaluator evaluator;
};

// The interval rule of one binary operator over operand ranges (kinds 0 to 9,
// 12 and 13); throws UndefinedRangeException for other kinds.
IntRange binaryRange(const IntRange& left, int kind, const IntRange& right);

} // namespace ZELK

#endif
