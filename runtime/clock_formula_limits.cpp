/*
 * Refuses clock bounds and clock assignments whose values can leave the clock-constant window,
 * with an UnsupportedError that gives the expression text (cut to 160 characters) and its line.
 * scanAssignments walks an update tree depth first, children before the node itself. It checks
 * each assignment whose target has clock type by the range of its right side over the evaluator's
 * valuation.
 */
#include "runtime/clock_formula_limits.h"

#include "runtime/builder_failure.h"
#include "runtime/exceptions.h"
#include "runtime/limits.h"

#include "modellang/exceptions.h"
#include "modellang/range_calculator.h"

#include <string>

void refuseLargeClockBound(const ZELK::IntRange& range, const ZELK::ExprNode& bound) {
    // Both ends count, so a bound reaching below the negated maximum is refused as well as one
    // reaching above it.
    if (range.lower < -MAX_CLOCK_CONSTANT || range.upper > MAX_CLOCK_CONSTANT) {
        const std::string text = bound.toString();
        throw UnsupportedError("Clock bound %.160s is out of range at line %d", text.c_str(),
                               sourceLine(bound));
    }
}

namespace {

void scanAssignments(const ZELK::RangeCalculator& ranges, const ZELK::ExprNode& e) {
    if (e.isEmpty()) {
        return;
    }
    for (int i = 0; i < e.getSubCount(); ++i) {
        scanAssignments(ranges, e[i]);
    }
    if (e.getKind() != ZELK::EXPR_ASSIGN || !e[0].getType().hasBase(ZELK::BASE_CLOCK)) {
        return;
    }
    ZELK::IntRange value;
    try {
        value = ranges.rangeOf(e[1]);
    } catch (const ZELK::UndefinedRangeException&) {
        return;
    } catch (const ZELK::InterpreterException&) {
        return;
    }
    if (value.upper > MAX_CLOCK_CONSTANT) {
        const std::string text = e.toString();
        throw UnsupportedError("Clock assignment %.160s is out of range at line %d", text.c_str(),
                               sourceLine(e));
    }
}

} // namespace

void refuseLargeClockAssignments(const ZELK::ConstantEvaluator& evaluator,
                                 const ZELK::ExprNode& update) {
    ZELK::RangeCalculator ranges(evaluator.valuation());
    scanAssignments(ranges, update);
}
