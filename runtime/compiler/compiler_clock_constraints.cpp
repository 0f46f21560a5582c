// Clock comparisons inside expressions: brought into the form x_i - x_j ~ c
// and tested against the state's zone with cexpr.
#include "modellang/expr_kind.h"
#include "runtime/compiler/compiler.h"
#include "runtime/compiler/source_line.h"
#include "runtime/model/exceptions.h"

// Folds one side of a clock comparison into sum: integer and boolean terms build the constant c,
// any other term is stored as i when negated and as j otherwise. For x - y < 3, the left side x -
// y is split with negated set, so x goes to i and y, whose sign flips, goes to j. The right side 3
// then becomes c, giving x - y < 3.
void Compiler::splitClockSum(ClockSum& sum, const ZELK::ExprNode& expression, bool negated) {
    const ZELK::TypeRef type = expression.getType();
    if (type.hasBase(ZELK::BASE_INT) || type.hasBase(ZELK::BASE_BOOL)) {
        const ZELK::SourcePosition& position = expression.getPosition();
        // The first integer term starts c. A term from the left side is negated because it moves
        // across the comparison.
        if (sum.c.isEmpty()) {
            sum.c = negated ? ZELK::ExprNode::makeUnary(position, ZELK::EXPR_NEGATE, expression,
                                                        ZELK::BASE_INT)
                            : expression;
        } else {
            // Later terms are added to c, or subtracted from it when negated, so x + 2 < 5 yields
            // c = -2 + 5.
            sum.c = ZELK::ExprNode::makeBinary(position, negated ? ZELK::EXPR_SUB : ZELK::EXPR_ADD,
                                               sum.c, expression, ZELK::BASE_INT);
        }
        return;
    }
    switch (expression.getKind()) {
    case ZELK::EXPR_ADD:
        splitClockSum(sum, expression[0], negated);
        splitClockSum(sum, expression[1], negated);
        return;
    // The subtrahend's sign flips relative to the minuend's.
    case ZELK::EXPR_SUB:
        splitClockSum(sum, expression[0], negated);
        splitClockSum(sum, expression[1], !negated);
        return;
    default:
        (negated ? sum.i : sum.j) = expression;
        return;
    }
}

// Pushes the table index of i, the index of j, the bound (negated when asked) and the strictness
// flag (1 for <, 0 for <=), then OP_CEXPR. This leaves one word, the test of i - j against the
// bound on the zone. An empty bound pushes 0.
void Compiler::emitClockConstraint(const ZELK::ExprNode& i, const ZELK::ExprNode& j, bool negate,
                                   const ZELK::ExprNode& bound, bool strict) {
    // Entry 0 of the table is the root, whose value 0 names the reference clock.
    if (i.isEmpty()) {
        op(OP_PUSH, 0);
    } else {
        emitReference(i);
    }
    if (j.isEmpty()) {
        op(OP_PUSH, 0);
    } else {
        emitReference(j);
    }
    if (bound.isEmpty()) {
        op(OP_PUSH, 0);
    } else {
        emitValue(bound);
        if (negate) {
            op(OP_UMINUS);
        }
    }
    op(OP_PUSH, strict ? 1 : 0);
    op(OP_CEXPR);
}

// The left side is split negated and the right side plain, so every comparison becomes i - j ~ c.
// For 5 < x the left gives c = -5 and the right gives j = x, which emits 0 - x < -5. Equality
// emits i - j <= c and j - i <= -c joined by OP_AND. > and >= emit j - i against -c.
void Compiler::emitClockComparison(const ZELK::ExprNode& expression) {
    ClockSum sum;
    splitClockSum(sum, expression[0], true);
    splitClockSum(sum, expression[1], false);
    switch (expression.getKind()) {
    case ZELK::EXPR_LESS:
    case ZELK::EXPR_LESS_EQ:
        emitClockConstraint(sum.i, sum.j, false, sum.c, expression.getKind() == ZELK::EXPR_LESS);
        return;
    case ZELK::EXPR_EQUAL:
        emitClockConstraint(sum.i, sum.j, false, sum.c, false);
        emitClockConstraint(sum.j, sum.i, true, sum.c, false);
        op(OP_AND);
        return;
    case ZELK::EXPR_GREATER_EQ:
    case ZELK::EXPR_GREATER:
        emitClockConstraint(sum.j, sum.i, true, sum.c, expression.getKind() == ZELK::EXPR_GREATER);
        return;
    // Kinds with no clock form, such as !=, are refused.
    default:
        throw UnsupportedError("Cannot normalise %s at line %d", expression.toString().c_str(),
                               sourceLine(expression));
    }
}
