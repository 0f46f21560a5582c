#include "runtime/builder/builder_failure.h"

#include "runtime/model/exceptions.h"

#include "modellang/exceptions.h"

#include <string>
#include <utility>

int sourceLine(const ZELK::ExprNode& expression) {
    return expression.isEmpty() ? -1 : expression.getPosition().firstLine;
}

DeclarationRefusal::DeclarationRefusal(std::string path, ZELK::SourcePosition position,
                                       const char* message)
    : UnsupportedError("%s", message), path(std::move(path)), position(position) {}

ZELK::IntRange rangeOrRefuse(const ZELK::RangeCalculator& ranges,
                             const ZELK::ExprNode& expression) {
    try {
        return ranges.rangeOf(expression);
    } catch (const ZELK::UndefinedRangeException&) {
    } catch (const ZELK::InterpreterException&) {
    }
    const std::string text = expression.toString();
    throw UnsupportedError("Cannot compute the range of %.160s at line %d", text.c_str(),
                           sourceLine(expression));
}

int valueOrRefuse(const ZELK::ConstantEvaluator& evaluator, const ZELK::ExprNode& expression) {
    try {
        return evaluator.evaluate(expression);
    } catch (const ZELK::InterpreterException&) {
        const std::string text = expression.toString();
        throw UnsupportedError("Cannot compute the value of %.160s at line %d", text.c_str(),
                               sourceLine(expression));
    }
}

ZELK::IntRange boundsOrRefuse(const ZELK::ConstantEvaluator& evaluator,
                              const std::pair<ZELK::ExprNode, ZELK::ExprNode>& bounds) {
    try {
        return evaluator.evaluateBounds(bounds);
    } catch (const ZELK::InterpreterException&) {
        const ZELK::ExprNode& at = bounds.second.isEmpty() ? bounds.first : bounds.second;
        const std::string text = bounds.first.toString() + "," + bounds.second.toString();
        throw UnsupportedError("Cannot compute the range [%.160s] at line %d", text.c_str(),
                               sourceLine(at));
    }
}
