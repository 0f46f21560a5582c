/*
 * Types expressions bottom-up: checkExpression checks every operand first and only then lets
 * checkOperator set the node's own type, so a fault in one operand leaves each enclosing node
 * untyped while faults in sibling operands are still reported. checkOperator dispatches on the
 * kind, and binaryResultType decides how clock, difference and integer operands combine into the
 * nested invariant, guard and constraint kinds. isLValue and isFixedLValue decide what may be
 * assigned to, and the fixed form also requires indices that do not depend on persistent
 * variables. Range tests use a ConstantEvaluator over the system's constant valuation and are
 * silently skipped for values that are not constant.
 */
#include "modellang/type_checker.h"

#include "modellang/exceptions.h"
#include "modellang/expr_kind.h"

namespace ZELK {

namespace {

// Relies on the compound assignment kinds being numbered contiguously from EXPR_ADD_ASSIGN to
// EXPR_SHR_ASSIGN.
bool isCompoundAssignment(int kind) {
    return kind >= EXPR_ADD_ASSIGN && kind <= EXPR_SHR_ASSIGN;
}

bool isAssignment(int kind) {
    return kind == EXPR_ASSIGN || isCompoundAssignment(kind);
}

bool isIntegerOrBoolType(const TypeRef& type) {
    return type.hasBase(BASE_INT) || type.hasBase(BASE_BOOL);
}

// The type without its array levels.
TypeRef stripArrays(TypeRef type) {
    while (type.hasBase(BASE_ARRAY)) {
        type = type.getSubType();
    }
    return type;
}

} // namespace

// Emptiness is tested first, so getType is never asked of an empty node.
bool TypeChecker::exprBaseIs(const ExprNode& expr, BaseType base) {
    return !expr.isEmpty() && expr.getType().hasBase(base);
}

TypeRef TypeChecker::typeOf(const ExprNode& expr) {
    return expr.isEmpty() ? TypeRef() : expr.getType();
}

bool TypeChecker::hasVoidType(const ExprNode& expr) const {
    return exprBaseIs(expr, BASE_VOID);
}

bool TypeChecker::hasIntegerType(const ExprNode& expr) const {
    return exprBaseIs(expr, BASE_INT) || exprBaseIs(expr, BASE_BOOL);
}

bool TypeChecker::hasClockType(const ExprNode& expr) const {
    return exprBaseIs(expr, BASE_CLOCK);
}

bool TypeChecker::hasRecordType(const ExprNode& expr) const {
    return exprBaseIs(expr, BASE_RECORD);
}

bool TypeChecker::hasDiffType(const ExprNode& expr) const {
    return exprBaseIs(expr, BASE_DIFF);
}

// Because guards build on invariants and constraints on guards, the three kinds nest: every
// invariant is a guard and every guard a constraint, and integer or bool expressions belong to all
// three.
bool TypeChecker::isInvariantExpression(const ExprNode& expr) const {
    return expr.isEmpty() || exprBaseIs(expr, BASE_INVARIANT) || hasIntegerType(expr);
}

bool TypeChecker::isGuardExpression(const ExprNode& expr) const {
    return exprBaseIs(expr, BASE_GUARD) || isInvariantExpression(expr);
}

bool TypeChecker::isConstraintExpression(const ExprNode& expr) const {
    return exprBaseIs(expr, BASE_CONSTRAINT) || isGuardExpression(expr);
}

// Returns a null type when no clock rule applies, leaving the report to the caller. For example,
// with clocks x and y, x - y is a difference and x + 3 is a clock, but 3 - x matches no rule. For
// logical and, the narrowest kind is tried first, so an invariant and a guard give a guard. For
// logical or, only an integer left operand keeps a guard, so (x < 3) || g falls back to a
// constraint.
TypeRef TypeChecker::binaryResultType(const ExprNode& a, int kind, const ExprNode& b) const {
    bool ai = hasIntegerType(a), bi = hasIntegerType(b);
    bool ac = hasClockType(a), bc = hasClockType(b);
    bool ad = hasDiffType(a), bd = hasDiffType(b);
    // Integer against difference, in either order.
    bool diffBound = (ad && bi) || (ai && bd);
    switch (kind) {
    case EXPR_ADD:
        if ((ai && bc) || (ac && bi)) {
            return BASE_CLOCK;
        }
        if (diffBound) {
            return BASE_DIFF;
        }
        break;
    case EXPR_SUB:
        if (ac && bi) {
            return BASE_CLOCK;
        }
        if (diffBound || (ac && bc)) {
            return BASE_DIFF;
        }
        break;
    case EXPR_LAND:
        if (isInvariantExpression(a) && isInvariantExpression(b)) {
            return BASE_INVARIANT;
        }
        if (isGuardExpression(a) && isGuardExpression(b)) {
            return BASE_GUARD;
        }
        if (isConstraintExpression(a) && isConstraintExpression(b)) {
            return BASE_CONSTRAINT;
        }
        break;
    case EXPR_LOR:
        if (ai && isGuardExpression(b)) {
            return BASE_GUARD;
        }
        if (isConstraintExpression(a) && isConstraintExpression(b)) {
            return BASE_CONSTRAINT;
        }
        break;
    case EXPR_LESS:
    case EXPR_LESS_EQ:
        // A clock below a clock or an integer is an invariant, while an integer below a clock, a
        // lower bound such as 3 < x, is only a guard.
        if ((ac && bc) || (ac && bi) || diffBound) {
            return BASE_INVARIANT;
        }
        if (ai && bc) {
            return BASE_GUARD;
        }
        break;
    // Equalities on clocks are guards but never invariants, and inequalities are only constraints.
    case EXPR_EQUAL:
        if ((ac && bc) || (ac && bi) || (ai && bc) || diffBound) {
            return BASE_GUARD;
        }
        break;
    case EXPR_NOT_EQUAL:
        if ((ac && bc) || (ac && bi) || (ai && bc) || diffBound) {
            return BASE_CONSTRAINT;
        }
        break;
    case EXPR_GREATER_EQ:
    case EXPR_GREATER:
        // Mirrors the less-than case: 5 > x is an upper bound and so an invariant, while x > 3 is
        // only a guard; isGuardExpression also accepts an integer right operand here.
        if ((ac && bc) || (ai && bc) || diffBound) {
            return BASE_INVARIANT;
        }
        if (ac && isGuardExpression(b)) {
            return BASE_GUARD;
        }
        break;
    default:
        break;
    }
    return TypeRef();
}

// The assignment takes the target's type, so x = 0 with a clock x has clock type.
bool TypeChecker::checkAssignableTarget(ExprNode& expr, const ExprNode& target) {
    if (!isLValue(target)) {
        reportError(target, "Left hand side value expected");
        return false;
    }
    expr.setType(target.getType());
    return true;
}

// Two integer or bool operands give int before any clock rule is tried. Records compare only where
// recordsComparable is set, which is for == and !=, and only when both share the same field frame;
// everything else is passed to binaryResultType.
bool TypeChecker::checkIntegerOperation(ExprNode& expr, bool recordsComparable) {
    const ExprNode& left = expr[0];
    const ExprNode& right = expr[1];
    if (hasIntegerType(left) && hasIntegerType(right)) {
        expr.setType(BASE_INT);
        return true;
    }
    if (recordsComparable && hasRecordType(left) && hasRecordType(right) &&
        left.getType().getRecordFields() == right.getType().getRecordFields()) {
        expr.setType(BASE_INT);
        return true;
    }
    TypeRef result = binaryResultType(left, expr.getKind(), right);
    if (result.isNull()) {
        reportError(expr, "Invalid operands to binary operator");
        return false;
    }
    expr.setType(result);
    return true;
}

// A bad index and a non-array operand are both reported before returning. A constant negative
// index is always rejected; the upper bound is tested only when the size evaluates to at least 1.
// For example, with int a[3], a[3] gives i = 3 and n = 3 and is rejected. If the index is not
// constant, the size is never evaluated.
bool TypeChecker::checkIndex(ExprNode& expr) {
    ExprNode array = expr.subExpression(0);
    ExprNode index = expr.subExpression(1);
    bool indexOk = hasIntegerType(index);
    if (!indexOk) {
        reportError(index, "Integer expected here");
    }
    TypeRef arrayType = array.isEmpty() ? TypeRef() : array.getType();
    if (!arrayType.hasBase(BASE_ARRAY)) {
        reportError(array, "Array expected here");
        return false;
    }
    if (!indexOk) {
        return false;
    }
    ConstantEvaluator evaluator(system->constantValuation());
    try {
        int i = evaluator.evaluate(index);
        if (i < 0) {
            reportError(index, "Array index out of range");
            return false;
        }
        int n = evaluator.evaluate(arrayType.getArraySize());
        if (n >= 1 && i >= n) {
            reportError(index, "Array index out of range");
            return false;
        }
    } catch (const InterpreterException&) {
        // A subscript or size that is not constant gets no range test.
    }
    expr.setType(arrayType.getSubType());
    return true;
}

bool TypeChecker::checkOperator(ExprNode& expr) {
    int kind = expr.getKind();
    switch (kind) {
    // A negated clock constraint becomes only a constraint, so !(x < 3) is never a guard or
    // invariant.
    case EXPR_LNOT:
        if (hasIntegerType(expr[0])) {
            expr.setType(BASE_INT);
        } else if (isConstraintExpression(expr[0])) {
            expr.setType(BASE_CONSTRAINT);
        } else {
            reportError(expr, "Invalid operation for type");
            return false;
        }
        return true;
    case EXPR_NEGATE:
        if (!hasIntegerType(expr[0])) {
            reportError(expr, "Invalid operation for type");
            return false;
        }
        expr.setType(BASE_INT);
        return true;
    case EXPR_POST_INC:
    case EXPR_PRE_INC:
    case EXPR_POST_DEC:
    case EXPR_PRE_DEC:
        // Requires BASE_INT itself, so a bool operand is rejected even though hasIntegerType
        // accepts bool elsewhere.
        if (!exprBaseIs(expr[0], BASE_INT)) {
            reportError(expr, "Argument must be an integer value");
            return false;
        }
        if (!isLValue(expr[0])) {
            reportError(expr[0], "Left hand side value expected");
            return false;
        }
        expr.setType(BASE_INT);
        return true;
    case EXPR_ASSIGN:
        // Compatibility is tested before the target is, so a single assignment gives at most one
        // report; typeOf keeps an empty operand from being asked for its type.
        if (!isAssignmentCompatible(typeOf(expr[0]), typeOf(expr[1]))) {
            reportError(expr, "Incompatible types");
            return false;
        }
        return checkAssignableTarget(expr, expr[0]);
    case EXPR_INDEX:
        return checkIndex(expr);
    case EXPR_IF:
        if (!hasIntegerType(expr[0])) {
            reportError(expr, "First argument of inline if must be an integer");
            return false;
        }
        if (!areEquivalentTypes(typeOf(expr[1]), typeOf(expr[2]))) {
            reportError(expr, "Incompatible arguments to inline if");
            return false;
        }
        // The result takes the type of the second operand; the third only has to be equivalent to
        // it.
        expr.setType(expr[1].getType());
        return true;
    case EXPR_COMMA:
        for (int i = 0; i < 2; ++i) {
            const ExprNode& operand = expr[i];
            if (!hasIntegerType(operand) && !hasClockType(operand) && !hasRecordType(operand) &&
                !hasVoidType(operand)) {
                reportError(expr, "Arguments must be of integer, clock or record type");
                return false;
            }
        }
        // A comma expression has the type of its second operand, after both operands passed the
        // kind test.
        expr.setType(expr[1].getType());
        return true;
    case EXPR_CALL:
        if (expr.getSubCount() < 1) {
            // A call without even the function operand.
            reportError(expr, "A function name was expected here");
            return false;
        }
        if (!exprBaseIs(expr[0], BASE_FUNCTION)) {
            reportError(expr[0], "A function name was expected here");
            return false;
        }
        // checkCallArguments reports its own faults; the call still counts as accepted, and its
        // type stays as the builder gave it.
        checkCallArguments(expr);
        return true;
    case EXPR_EQUAL:
    case EXPR_NOT_EQUAL:
        return checkIntegerOperation(expr, true);
    case EXPR_RATE:
        reportError(expr, "Rate expressions are not supported");
        return false;
    default:
        break;
    }
    // Compound assignments are reached only after the switch, and both their operands must be
    // integer or bool.
    if (isCompoundAssignment(kind)) {
        if (!hasIntegerType(expr[0]) || !hasIntegerType(expr[1])) {
            reportError(expr, "Non-integer types must use regular assignment operator.");
            return false;
        }
        return checkAssignableTarget(expr, expr[0]);
    }
    // Relies on the arithmetic kinds forming one contiguous range from EXPR_ADD to EXPR_MAXIMUM;
    // the ordering comparisons lie outside it and are listed one by one.
    if ((kind >= EXPR_ADD && kind <= EXPR_MAXIMUM) || kind == EXPR_LESS || kind == EXPR_LESS_EQ ||
        kind == EXPR_GREATER_EQ || kind == EXPR_GREATER) {
        return checkIntegerOperation(expr, false);
    }
    // Identifiers, constants, lists, member accesses, synchronisations,
    // deadlock and the query kinds keep the type the builder gave them.
    return true;
}

bool TypeChecker::checkExpression(ExprNode expr) {
    if (expr.isEmpty()) {
        return true;
    }
    bool operandsOk = true;
    // Every operand is checked even after one fails, so all operand faults are reported in one
    // pass.
    for (int i = 0; i < expr.getSubCount(); ++i) {
        if (!checkExpression(expr[i])) {
            operandsOk = false;
        }
    }
    if (!operandsOk) {
        return false;
    }
    return checkOperator(expr);
}

// Int and bool count as one class, channels must agree on both the urgent and the broadcast
// prefix, arrays compare their size expressions with isEqual and then their element types, and
// records need the same field frame. Any other base, such as void or function, is never
// equivalent.
bool TypeChecker::areEquivalentTypes(const TypeRef& first, const TypeRef& second) const {
    if (isIntegerOrBoolType(first)) {
        return isIntegerOrBoolType(second);
    }
    if (first.hasBase(BASE_CLOCK)) {
        return second.hasBase(BASE_CLOCK);
    }
    if (first.hasBase(BASE_CHANNEL)) {
        return second.hasBase(BASE_CHANNEL) &&
               first.hasAnyPrefix(PREFIX_URGENT) == second.hasAnyPrefix(PREFIX_URGENT) &&
               first.hasAnyPrefix(PREFIX_BROADCAST) == second.hasAnyPrefix(PREFIX_BROADCAST);
    }
    if (first.hasBase(BASE_ARRAY)) {
        return second.hasBase(BASE_ARRAY) && first.getArraySize().isEqual(second.getArraySize()) &&
               areEquivalentTypes(first.getSubType(), second.getSubType());
    }
    if (first.hasBase(BASE_RECORD)) {
        return second.hasBase(BASE_RECORD) && first.getRecordFields() == second.getRecordFields();
    }
    return false;
}

// A clock target accepts only integer or bool values, as in the reset x = 0, so assigning one
// clock to another is rejected. Arrays and channels are never assignable as a whole.
bool TypeChecker::isAssignmentCompatible(const TypeRef& target, const TypeRef& value) const {
    if (target.hasBase(BASE_CLOCK) || isIntegerOrBoolType(target)) {
        return isIntegerOrBoolType(value);
    }
    if (target.hasBase(BASE_RECORD)) {
        return value.hasBase(BASE_RECORD) && target.getRecordFields() == value.getRecordFields();
    }
    return false;
}

// Argument j sits at call[j + 1], since call[0] is the callee. Too few arguments gives one report
// on the call, and too many gives one on each extra argument; either way no argument is checked
// against its parameter. One evaluator is shared across all parameters.
void TypeChecker::checkCallArguments(ExprNode call) {
    ScopeFrame parameters = call[0].getType().getParameters();
    int n = parameters.symbolCount();
    int m = call.getSubCount() - 1;
    if (m < n) {
        reportError(call, "Too few arguments");
        return;
    }
    if (m > n) {
        for (int i = n + 1; i <= m; ++i) {
            reportError(call[i], "Too many arguments");
        }
        return;
    }
    ConstantEvaluator evaluator(system->constantValuation());
    for (int j = 0; j < n; ++j) {
        checkParameterCompatibility(evaluator, parameters.symbolAt(j).getType(), call[j + 1]);
    }
}

// Changes to symbols outside the persistent set, such as locals, do not count as side effects.
bool TypeChecker::isSideEffectFree(const ExprNode& expr) const {
    return !expr.changesAnyOf(persistentVariables.getVariables());
}

// Pre-increments and assignments yield their target, so ++a = 1 is accepted, while post-increments
// fall to the default and are not left values.
bool TypeChecker::isLValue(const ExprNode& expr) const {
    if (expr.isEmpty()) {
        return false;
    }
    int kind = expr.getKind();
    switch (kind) {
    case EXPR_IDENT: {
        SymbolRef symbol = expr.getReferencedSymbol();
        return !symbol.isNull() && !symbol.getType().isNull() &&
               !symbol.getType().hasAnyPrefix(PREFIX_CONSTANT);
    }
    case EXPR_INDEX:
    case EXPR_MEMBER:
    case EXPR_PRE_INC:
    case EXPR_PRE_DEC:
        return isLValue(expr[0]);
    case EXPR_COMMA:
        return isLValue(expr[1]);
    // An inline if is a left value only when both branches are left values that name symbols;
    // after stripping array levels, integer branches must also have equal range bounds.
    case EXPR_IF: {
        if (!isLValue(expr[1]) || !isLValue(expr[2])) {
            return false;
        }
        SymbolRef first = expr[1].getReferencedSymbol();
        SymbolRef second = expr[2].getReferencedSymbol();
        if (first.isNull() || second.isNull()) {
            return false;
        }
        TypeRef t1 = stripArrays(first.getType());
        TypeRef t2 = stripArrays(second.getType());
        if (!t1.hasBase(BASE_INT)) {
            return true;
        }
        if (t2.isNull()) {
            return false;
        }
        // Both alternatives must have the same range, so that the target's
        // range does not depend on the condition.
        auto r1 = t1.getRangeBounds();
        auto r2 = t2.getRangeBounds();
        return r1.first.isEqual(r2.first) && r1.second.isEqual(r2.second);
    }
    default:
        return isAssignment(kind) && isLValue(expr[0]);
    }
}

// Unlike isLValue, an identifier is judged by the expression's own type rather than its symbol's,
// an index must not depend on any persistent variable, so the target location cannot change with
// the state, and an inline if is never a fixed left value.
bool TypeChecker::isFixedLValue(const ExprNode& expr) const {
    if (expr.isEmpty()) {
        return false;
    }
    int kind = expr.getKind();
    switch (kind) {
    case EXPR_IDENT:
        return !expr.getType().isNull() && !expr.getType().hasAnyPrefix(PREFIX_CONSTANT);
    case EXPR_INDEX:
        return isFixedLValue(expr[0]) && !expr[1].dependsOnAny(persistentVariables.getVariables());
    case EXPR_MEMBER:
    case EXPR_PRE_INC:
    case EXPR_PRE_DEC:
        return isFixedLValue(expr[0]);
    case EXPR_COMMA:
        return isFixedLValue(expr[1]);
    default:
        return isAssignment(kind) && isFixedLValue(expr[0]);
    }
}

void TypeChecker::checkSingleExpression(ExprNode expr) {
    checkExpression(expr);
}

ExprNode TypeChecker::makeConstantExpression(int value) const {
    return ExprNode::makeConstant(NO_POSITION, value);
}

} // namespace ZELK
