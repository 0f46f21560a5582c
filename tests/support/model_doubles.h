#ifndef TESTS_SUPPORT_MODEL_DOUBLES_H
#define TESTS_SUPPORT_MODEL_DOUBLES_H

// Test doubles for the runtime model: expressions and formulas with fixed or
// scripted behaviour, so that states, edges and systems can be tested without
// the compiler or the formula classes. Include in tests only.

#include "runtime/expressions/expression.h"
#include "runtime/expressions/expression_visitor.h"
#include "runtime/expressions/public_state.h"
#include "runtime/expressions/tctl_expression.h"
#include "runtime/model/exceptions.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace doubles {

// An expression whose value a function computes; counts its evaluations.
class FunctionExpression : public Expression {
  public:
    explicit FunctionExpression(std::function<int32_t(PublicState*)> body)
        : body(std::move(body)) {}
    void accept(ExpressionVisitor& /*visitor*/) const override {}
    int32_t evaluate(PublicState* state) const override {
        ++evaluations;
        return body(state);
    }
    mutable int evaluations = 0;

  private:
    std::function<int32_t(PublicState*)> body;
};

inline ExpressionHandle value(int32_t v) {
    return new FunctionExpression([v](PublicState*) { return v; });
}

// Raises CannotEvaluateExpression with the given message.
inline ExpressionHandle failing(const std::string& message) {
    return new FunctionExpression([message](PublicState*) -> int32_t {
        throw CannotEvaluateExpression("%s", message.c_str());
    });
}

// Integer slot := v, answers 1 (an update).
inline ExpressionHandle assignInteger(int slot, int32_t v) {
    return new FunctionExpression([slot, v](PublicState* s) {
        s->getIntegers()[slot] = v;
        return 1;
    });
}

// clock := v, answers 1.
inline ExpressionHandle resetClock(uint32_t clock, int32_t v) {
    return new FunctionExpression([clock, v](PublicState* s) {
        s->resetClock(clock, v);
        return 1;
    });
}

// A formula whose evaluation a function decides; the other operations are
// those a test needs and refuse the rest.
class FunctionFormula : public TCTLExpression {
  public:
    explicit FunctionFormula(std::function<bool(PublicState*)> body) : body(std::move(body)) {}
    void accept(TCTLVisitor& /*visitor*/) const override {}
    void print(std::ostream& out) const override { out << "formula"; }
    TCTLExpressionHandle negate() const override {
        auto inner = body;
        return new FunctionFormula([inner](PublicState* s) { return !inner(s); });
    }
    bool evaluate(PublicState* state) const override { return body(state); }
    void restrictStates(std::list<GlobalState*>& /*states*/) const override {
        throw std::logic_error("restrictStates of a test formula");
    }
    void addToNormalForm(TCTLNormalForm& /*normalForm*/) const override {
        throw std::logic_error("addToNormalForm of a test formula");
    }
    bool isClockFree() const override { return false; }
    bool isConvex() const override { return true; }

  private:
    std::function<bool(PublicState*)> body;
};

inline TCTLExpressionHandle holds() {
    return new FunctionFormula([](PublicState*) { return true; });
}

// The conjunction of the constraints, handed to the state in one call.
inline TCTLExpressionHandle constraints(std::vector<Constraint> records) {
    return new FunctionFormula([records](PublicState* s) {
        return s->constrain(records.data(), static_cast<uint32_t>(records.size()));
    });
}

inline TCTLExpressionHandle failingFormula(const std::string& message) {
    return new FunctionFormula(
        [message](PublicState*) -> bool { throw CannotEvaluateExpression("%s", message.c_str()); });
}

} // namespace doubles

#endif
