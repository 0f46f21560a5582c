// Clock guards, invariants and queries as state formulas.
#include "runtime/builder/access_analysis.h"
#include "runtime/builder/builder_failure.h"
#include "runtime/builder/clock_formula_limits.h"
#include "runtime/builder/common_builder.h"
#include "runtime/compiler/compiler.h"
#include "runtime/expressions/product.h"
#include "runtime/model/exceptions.h"
#include "runtime/query/and_expr.h"
#include "runtime/query/clock_expr.h"
#include "runtime/query/deadlock_formula.h"
#include "runtime/query/or_expr.h"
#include "runtime/query/tctl_expression_adaptor.h"

#include "modellang/range_calculator.h"

#include <set>
#include <utility>

namespace {

using ZELK::ExprNode;

bool isIntegerTyped(const ExprNode& e) {
    const ZELK::TypeRef type = e.getType();
    return type.hasBase(ZELK::BASE_INT) || type.hasBase(ZELK::BASE_BOOL);
}

// A comparison brought into the form x_i - x_j ~ b: the clock term with a plus
// sign, the one with a minus sign and the integer sum, each empty at first.
struct ClockSum {
    ExprNode i;
    ExprNode j;
    ExprNode b;
};

// Adds the term t with the sign (plus for the left side of the comparison):
// integer terms move to the bound with the opposite sign, sums and
// differences are split, anything else is a clock term.
void addTerm(ClockSum& sum, const ExprNode& t, bool plus) {
    if (isIntegerTyped(t)) {
        const ZELK::TypeRef integer(ZELK::BASE_INT);
        if (sum.b.isEmpty()) {
            sum.b = plus ? ExprNode::makeUnary(t.getPosition(), ZELK::EXPR_NEGATE, t, integer) : t;
        } else {
            sum.b = ExprNode::makeBinary(t.getPosition(), plus ? ZELK::EXPR_SUB : ZELK::EXPR_ADD,
                                         sum.b, t, integer);
        }
    } else if (t.getKind() == ZELK::EXPR_ADD) {
        addTerm(sum, t[0], plus);
        addTerm(sum, t[1], plus);
    } else if (t.getKind() == ZELK::EXPR_SUB) {
        addTerm(sum, t[0], plus);
        addTerm(sum, t[1], !plus);
    } else if (plus) {
        sum.i = t;
    } else {
        sum.j = t;
    }
}

// One side of a constraint: its expression and the clocks it may denote.
struct ClockSide {
    ExpressionHandle expression;
    std::set<int> clocks;
};

TCTLExpressionHandle clockFormula(const ClockSide& i, const ClockSide& j,
                                  const ExpressionHandle& bound, bool strict,
                                  const ZELK::IntRange& range) {
    return TCTLExpressionHandle(new ClockExpr(ClockConstraint(
        i.expression, j.expression, bound, strict, i.clocks, j.clocks, range.lower, range.upper)));
}

} // namespace

TCTLExpressionHandle CommonBuilder::buildClockExpression(Variable* scope,
                                                         const ZELK::ConstantEvaluator& evaluator,
                                                         Compiler& compiler,
                                                         const ExprNode& expression) {
    if (isIntegerTyped(expression)) {
        return TCTLExpressionHandle(
            new TCTLExpressionAdaptor(compileDataExpression(compiler, expression)));
    }
    const int kind = expression.getKind();
    switch (kind) {
    case ZELK::EXPR_LAND:
    case ZELK::EXPR_LOR: {
        // The right side first: when both fail, the right side's failure is
        // the one reported.
        TCTLExpressionHandle right =
            buildClockExpression(scope, evaluator, compiler, expression[1]);
        TCTLExpressionHandle left = buildClockExpression(scope, evaluator, compiler, expression[0]);
        if (kind == ZELK::EXPR_LAND) {
            return makeAndExpr(left, right);
        }
        return TCTLExpressionHandle(new OrExpr(left, right));
    }
    case ZELK::EXPR_LESS:
    case ZELK::EXPR_LESS_EQ:
    case ZELK::EXPR_EQUAL:
    case ZELK::EXPR_NOT_EQUAL:
    case ZELK::EXPR_GREATER_EQ:
    case ZELK::EXPR_GREATER:
        return normaliseClockConstraint(scope, evaluator, compiler, expression);
    case ZELK::EXPR_LNOT:
        return buildClockExpression(scope, evaluator, compiler, expression[0])->negate();
    case ZELK::EXPR_DEADLOCK:
        return deadlockFormula(expression);
    default:
        throw UnsupportedError("Operation %d not supported at line %d", kind,
                               sourceLine(expression));
    }
}

TCTLExpressionHandle CommonBuilder::deadlockFormula(const ExprNode& atom) {
    DeadlockFormulaFactory factory = getDeadlockFormulaFactory();
    if (factory == nullptr || system.isNull()) {
        throw UnsupportedError("The deadlock predicate is not available at line %d",
                               sourceLine(atom));
    }
    return factory(*system);
}

TCTLExpressionHandle
CommonBuilder::normaliseClockConstraint(Variable* scope, const ZELK::ConstantEvaluator& evaluator,
                                        Compiler& compiler, const ExprNode& comparison) {
    const int kind = comparison.getKind();
    if (kind < ZELK::EXPR_LESS || kind > ZELK::EXPR_GREATER) {
        throw Bug("Cannot normalise constraint of this kind");
    }
    VariableAccessCollector collector(evaluator, scope, *variableTable);
    ClockSum sum;
    addTerm(sum, comparison[0], true);
    addTerm(sum, comparison[1], false);

    auto side = [&](const ExprNode& term) {
        ClockSide result;
        if (term.isEmpty()) {
            result.expression = makeConstant(0);
            return result;
        }
        VariableSet possible;
        collector.possibleVariables(term, possible);
        result.clocks = variableTable->collectClocks(possible);
        result.expression = compileDataExpression(compiler, term);
        return result;
    };
    const ClockSide i = side(sum.i);
    const ClockSide j = side(sum.j);

    ExpressionHandle bound = makeConstant(0);
    ZELK::IntRange range(0, 0);
    if (!sum.b.isEmpty()) {
        bound = compileDataExpression(compiler, sum.b);
        range = rangeOrRefuse(ZELK::RangeCalculator(evaluator.valuation()), sum.b);
        refuseLargeClockBound(range, sum.b);
    }
    const ZELK::IntRange negatedRange(-range.upper, -range.lower);
    auto negatedBound = [&] {
        return ExpressionHandle(new Product(ExpressionHandle(new Constant(-1)), bound));
    };

    switch (kind) {
    case ZELK::EXPR_LESS:
        return clockFormula(i, j, bound, true, range);
    case ZELK::EXPR_LESS_EQ:
        return clockFormula(i, j, bound, false, range);
    case ZELK::EXPR_GREATER_EQ:
        return clockFormula(j, i, negatedBound(), false, negatedRange);
    case ZELK::EXPR_GREATER:
        return clockFormula(j, i, negatedBound(), true, negatedRange);
    case ZELK::EXPR_EQUAL:
        return makeAndExpr(clockFormula(i, j, bound, false, range),
                           clockFormula(j, i, negatedBound(), false, negatedRange));
    default: // EXPR_NOT_EQUAL
        return TCTLExpressionHandle(
            new OrExpr(clockFormula(i, j, bound, true, range),
                       clockFormula(j, i, negatedBound(), true, negatedRange)));
    }
}
