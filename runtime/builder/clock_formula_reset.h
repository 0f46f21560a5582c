#ifndef RUNTIME_BUILDER_CLOCK_FORMULA_RESET_H
#define RUNTIME_BUILDER_CLOCK_FORMULA_RESET_H

#include "modellang/constant_evaluator.h"
#include "modellang/expr.h"
#include "modellang/timed_automata_system.h"

#include <functional>

// Whether some update of a model may set a clock to a value other than 0.
// The model checker needs it to know when an over-approximating search can
// only answer "maybe".
//
// An assignment x = e to a clock counts when the range of e (over the
// evaluator's valuation) reaches above 0, or when that range cannot be
// computed. Functions the expression calls are walked as well, each body
// once, transitively, so resets inside functions are seen.

// Answers test(assignment) for each assignment to a clock in the expression
// and in the bodies of the functions it calls (each body once, transitively),
// until one answers true; whether one did.
using ClockAssignmentTest = std::function<bool(const ZELK::ExprNode& assignment)>;
bool findClockAssignment(const ZELK::ExprNode& expression, const ClockAssignmentTest& test);

// The test of one expression (an edge's update, a before- or after-update).
bool hasNonZeroClockAssignment(const ZELK::ConstantEvaluator& evaluator,
                               const ZELK::ExprNode& expression);

// The test over every edge update of every process (each with the
// evaluator of its instance) and over the before- and after-update.
bool modelHasNonZeroClockReset(const ZELK::TimedAutomataSystem& model);

#endif
