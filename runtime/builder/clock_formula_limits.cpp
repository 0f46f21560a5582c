#include "runtime/builder/clock_formula_limits.h"

#include "runtime/builder/builder_failure.h"
#include "runtime/builder/clock_formula_reset.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/limits.h"

#include "modellang/exceptions.h"
#include "modellang/range_calculator.h"

#include <string>

void refuseLargeClockBound(const ZELK::IntRange& range, const ZELK::ExprNode& bound) {
    if (range.lower < -MAX_CLOCK_CONSTANT || range.upper > MAX_CLOCK_CONSTANT) {
        const std::string text = bound.toString();
        throw UnsupportedError("Clock bound %.160s is out of range at line %d", text.c_str(),
                               sourceLine(bound));
    }
}

void refuseLargeClockAssignments(const ZELK::ConstantEvaluator& evaluator,
                                 const ZELK::ExprNode& update) {
    const ZELK::RangeCalculator ranges(evaluator.valuation());
    findClockAssignment(update, [&ranges](const ZELK::ExprNode& assignment) {
        ZELK::IntRange value;
        try {
            value = ranges.rangeOf(assignment[1]);
        } catch (const ZELK::UndefinedRangeException&) {
            return false;
        } catch (const ZELK::InterpreterException&) {
            return false;
        }
        if (value.upper > MAX_CLOCK_CONSTANT) {
            const std::string text = assignment.toString();
            throw UnsupportedError("Clock assignment %.160s is out of range at line %d",
                                   text.c_str(), sourceLine(assignment));
        }
        return false;
    });
}
