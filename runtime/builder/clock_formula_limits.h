#ifndef RUNTIME_BUILDER_CLOCK_FORMULA_LIMITS_H
#define RUNTIME_BUILDER_CLOCK_FORMULA_LIMITS_H

#include "modellang/constant_evaluator.h"
#include "modellang/expr.h"
#include "modellang/int_range.h"

// Clock constants must stay inside [-MAX_CLOCK_CONSTANT, MAX_CLOCK_CONSTANT]
// (runtime/model/limits.h), where the zone library's bound arithmetic is exact.
// The builder refuses, with UnsupportedError, what is certain to leave it;
// run-time checks catch values that escape their ranges.

// Refuses a clock bound whose range leaves the window.
void refuseLargeClockBound(const ZELK::IntRange& range, const ZELK::ExprNode& bound);

// Refuses an assignment x = e to a clock, anywhere in the update or in the
// functions it calls, whose value range reaches above the window (a range
// that cannot be computed is left to the run-time check).
void refuseLargeClockAssignments(const ZELK::ConstantEvaluator& evaluator,
                                 const ZELK::ExprNode& update);

#endif
