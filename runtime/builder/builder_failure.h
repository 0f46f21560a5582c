#ifndef RUNTIME_BUILDER_BUILDER_FAILURE_H
#define RUNTIME_BUILDER_BUILDER_FAILURE_H

#include "modellang/constant_evaluator.h"
#include "modellang/expr.h"
#include "modellang/int_range.h"
#include "modellang/range_calculator.h"
#include "modellang/source_position.h"
#include "runtime/model/exceptions.h"

#include <string>
#include <utility>

// The builder's use of the model library's evaluators. A type-checked model
// may still hold an expression whose value or range cannot be computed (a
// division by zero in an index, a size that depends on a parameter); the
// verifier then refuses the model, or the query, with an UnsupportedError
// whose message names the expression and ends with " at line %d".

// The first source line of the expression; -1 when it has no position.
int sourceLine(const ZELK::ExprNode& expression);

// A refusal of one declaration (a limit of the clock or variable tables), for
// the model's error report: the XML path of the declarations that hold it
// and a span of the declaration (NO_POSITION when it holds no expression).
class DeclarationRefusal : public UnsupportedError {
  public:
    DeclarationRefusal(std::string path, ZELK::SourcePosition position, const char* message);
    const std::string& getPath() const { return path; }
    const ZELK::SourcePosition& getPosition() const { return position; }

  private:
    std::string path;
    ZELK::SourcePosition position;
};

// The range of the expression, or UnsupportedError.
ZELK::IntRange rangeOrRefuse(const ZELK::RangeCalculator& ranges, const ZELK::ExprNode& expression);

// The value of a constant expression, or UnsupportedError.
int valueOrRefuse(const ZELK::ConstantEvaluator& evaluator, const ZELK::ExprNode& expression);

// The evaluated bounds of an integer type, or UnsupportedError.
ZELK::IntRange boundsOrRefuse(const ZELK::ConstantEvaluator& evaluator,
                              const std::pair<ZELK::ExprNode, ZELK::ExprNode>& bounds);

#endif
