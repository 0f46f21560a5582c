#include "runtime/builder/clock_formula_reset.h"

#include "runtime/builder/builder_parameter_binding.h"

#include "modellang/exceptions.h"
#include "modellang/range_calculator.h"
#include "modellang/statement.h"

#include <set>

namespace {

using ZELK::ExprNode;

// Walks expressions and the bodies of the functions they call; every body is
// walked at most once per scan.
class ClockAssignmentScan : public ZELK::StatementVisitor {
  public:
    explicit ClockAssignmentScan(const ClockAssignmentTest& predicate) : test(predicate) {}

    bool scan(const ExprNode& e) {
        if (found || e.isEmpty()) {
            return found;
        }
        if (e.getKind() == ZELK::EXPR_ASSIGN && e[0].getType().hasBase(ZELK::BASE_CLOCK) &&
            test(e)) {
            found = true;
            return true;
        }
        for (int i = 0; i < e.getSubCount() && !found; ++i) {
            scan(e[i]);
        }
        if (!found && e.getKind() == ZELK::EXPR_CALL && e.getSubCount() > 0) {
            scanFunction(e[0]);
        }
        return found;
    }

    int visitEmptyStatement(ZELK::EmptyStatement*) override { return 0; }
    int visitExprStatement(ZELK::ExprStatement* s) override { return scan(s->expr); }
    int visitForStatement(ZELK::ForStatement* s) override {
        return scan(s->init) || scan(s->cond) || scan(s->step) || body(s->body);
    }
    int visitIterationStatement(ZELK::IterationStatement* s) override { return body(s->body); }
    int visitWhileStatement(ZELK::WhileStatement* s) override {
        return scan(s->cond) || body(s->body);
    }
    int visitDoWhileStatement(ZELK::DoWhileStatement* s) override {
        return body(s->body) || scan(s->cond);
    }
    int visitBlockStatement(ZELK::BlockStatement* s) override {
        for (auto& statement : *s) {
            if (body(statement)) {
                return 1;
            }
        }
        return 0;
    }
    int visitSwitchStatement(ZELK::SwitchStatement* s) override {
        return scan(s->cond) || visitBlockStatement(s);
    }
    int visitCaseStatement(ZELK::CaseStatement* s) override {
        return scan(s->cond) || visitBlockStatement(s);
    }
    int visitDefaultStatement(ZELK::DefaultStatement* s) override { return visitBlockStatement(s); }
    int visitIfStatement(ZELK::IfStatement* s) override {
        return scan(s->cond) || body(s->thenStatement) || body(s->elseStatement);
    }
    int visitBreakStatement(ZELK::BreakStatement*) override { return 0; }
    int visitContinueStatement(ZELK::ContinueStatement*) override { return 0; }
    int visitReturnStatement(ZELK::ReturnStatement* s) override { return scan(s->value); }

  private:
    bool body(const std::unique_ptr<ZELK::Statement>& statement) {
        if (!found && statement) {
            statement->accept(this);
        }
        return found;
    }

    void scanFunction(const ExprNode& callee) {
        ZELK::SymbolRef symbol = callee.getReferencedSymbol();
        if (symbol.isNull() || !symbol.getType().hasBase(ZELK::BASE_FUNCTION)) {
            return;
        }
        auto* function = static_cast<ZELK::FunctionRecord*>(symbol.getUserData());
        if (function == nullptr || !visited.insert(symbol).second) {
            return;
        }
        for (const ZELK::VariableRecord& local : function->locals) {
            if (scan(local.init)) {
                return;
            }
        }
        if (function->body) {
            function->body->accept(this);
        }
    }

    const ClockAssignmentTest& test;
    ZELK::SymbolSet visited;
    bool found = false;
};

} // namespace

bool findClockAssignment(const ZELK::ExprNode& expression, const ClockAssignmentTest& test) {
    ClockAssignmentScan scan(test);
    return scan.scan(expression);
}

bool hasNonZeroClockAssignment(const ZELK::ConstantEvaluator& evaluator,
                               const ZELK::ExprNode& expression) {
    const ZELK::RangeCalculator ranges(evaluator.valuation());
    // An uncomputable range counts as possibly positive.
    return findClockAssignment(expression, [&ranges](const ExprNode& assignment) {
        try {
            return ranges.rangeOf(assignment[1]).upper > 0;
        } catch (const ZELK::UndefinedRangeException&) {
            return true;
        } catch (const ZELK::InterpreterException&) {
            return true;
        }
    });
}

bool modelHasNonZeroClockReset(const ZELK::TimedAutomataSystem& model) {
    for (const ZELK::ProcessRecord& process : model.processes()) {
        ZELK::ConstantEvaluator evaluator(model.constantValuation());
        evaluator.extendValuation(fixedParameterBindings(process));
        for (const ZELK::EdgeRecord& edge : process.templ->edges) {
            if (hasNonZeroClockAssignment(evaluator, edge.assign)) {
                return true;
            }
        }
    }
    ZELK::ConstantEvaluator global(model.constantValuation());
    return hasNonZeroClockAssignment(global, model.beforeUpdate()) ||
           hasNonZeroClockAssignment(global, model.afterUpdate());
}
