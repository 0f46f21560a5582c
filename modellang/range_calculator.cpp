/*
 * Computes an interval that holds every value an integer or boolean expression can take. rangeOf
 * dispatches on the expression kind. Binary operators take both operand ranges and apply
 * binaryRange's rule for that operator. Comparisons, identifiers, indexes and conditionals first
 * try the constant evaluator and fall back to declared ranges. Assignments are cut to the target's
 * range. Declared ranges come from rangeOfSymbol and rangeOfType, which follow references and
 * constant bindings in the evaluator's valuation before using a type's bounds, and every path that
 * cannot give an interval throws UndefinedRangeException.
 */
#include "modellang/range_calculator.h"

#include "modellang/bitwise_bounds.h"
#include "modellang/exceptions.h"
#include "modellang/timed_automata_system.h"
#include "modellang/wrapping_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace ZELK {

namespace {

// Every 32-bit value: the answer whenever a rule's exact bounds leave the int range.
const IntRange FULL_RANGE(INT_MIN, INT_MAX);

// The smallest and largest of the values; the cast to int assumes both fit, as the quotients from
// quotientRange do once INT_MIN / -1 is set aside.
IntRange rangeOfValues(std::initializer_list<long long> values) {
    long long low = *std::min_element(values.begin(), values.end());
    long long high = *std::max_element(values.begin(), values.end());
    return IntRange(static_cast<int>(low), static_cast<int>(high));
}

IntRange rangeOfValues(std::initializer_list<int> values) {
    return IntRange(std::min(values), std::max(values));
}

// Widens before adding or multiplying, so two ints combine exactly in 64 bits and
// unlessOverflowing can test the true result.
long long wide(int v) {
    return v;
}

// A rule's wrapped bounds, or every value when the exact bounds leave the
// 32-bit range: wrapped bounds would then miss values or cross over.
IntRange unlessOverflowing(const IntRange& wrapped, std::initializer_list<long long> exact) {
    // Example: [INT_MAX-1, INT_MAX] + [1, 2] has exact upper bound INT_MAX+2, so every value is
    // given instead of the wrapped, crossed [INT_MAX, INT_MIN+1].
    for (long long v : exact)
        if (v < INT_MIN || v > INT_MAX)
            return FULL_RANGE;
    return wrapped;
}

// The operator of a compound assignment.
int assignmentOperator(int kind) {
    switch (kind) {
    case EXPR_ADD_ASSIGN:
        return EXPR_ADD;
    case EXPR_SUB_ASSIGN:
        return EXPR_SUB;
    case EXPR_DIV_ASSIGN:
        return EXPR_DIV;
    case EXPR_REM_ASSIGN:
        return EXPR_REM;
    case EXPR_MUL_ASSIGN:
        return EXPR_MUL;
    case EXPR_AND_ASSIGN:
        return EXPR_BITAND;
    case EXPR_OR_ASSIGN:
        return EXPR_BITOR;
    case EXPR_XOR_ASSIGN:
        return EXPR_BITXOR;
    case EXPR_SHL_ASSIGN:
        return EXPR_SHL;
    // rangeOf sends only the ten compound kinds here, so the one left for the default is
    // EXPR_SHR_ASSIGN.
    default:
        return EXPR_SHR;
    }
}

// Every quotient x / d for x in l and d in the divisors [a, b], which lie on
// one side of 0. The quotient is monotone in each operand, so the corners
// bound it; INT_MIN / -1 wraps to INT_MIN, which breaks that order.
IntRange quotientRange(const IntRange& l, int a, int b) {
    // The dividend reaches INT_MIN and the divisors reach -1. Only the lone pair INT_MIN / -1 has
    // an exact answer; otherwise the wrapped INT_MIN sits beside quotients near INT_MAX, e.g.
    // [INT_MIN, INT_MIN+1] / -1 gives INT_MIN and INT_MAX.
    if (b >= -1 && a <= -1 && l.lower == INT_MIN) {
        if (a == -1 && b == -1 && l.upper == INT_MIN)
            return IntRange(INT_MIN);
        return FULL_RANGE;
    }
    // Divided in 64 bits so no corner wraps; e.g. l = [-7, 9] over divisors [2, 3] gives -3, -2, 4
    // and 3, so [-3, 4].
    long long ll = l.lower, lu = l.upper;
    return rangeOfValues({ll / a, ll / b, lu / a, lu / b});
}

IntRange divisionRange(const IntRange& l, const IntRange& r) {
    // The rule: divide the bounds by the divisor bounds, a bound of 0 taken
    // as 1 (lower) or -1 (upper).
    int low = r.lower == 0 ? 1 : r.lower;
    int high = r.upper == 0 ? -1 : r.upper;
    // With r = [0, 5] the divisors used are 1 and 5, so l = [-10, 10] gives -10, 10, -2 and 2,
    // that is [-10, 10].
    IntRange result = rangeOfValues({wrapDiv(l.lower, low), wrapDiv(l.upper, low),
                                     wrapDiv(l.lower, high), wrapDiv(l.upper, high)});
    // Empty operands and the lone divisor 0 return the rule's result without widening.
    if (l.isEmpty() || r.isEmpty() || (r.lower == 0 && r.upper == 0))
        return result;
    // A divisor range around 0 also reaches the divisors -1 and 1: widen
    // with the quotients over the negative and the positive divisors.
    if (r.lower <= -1)
        result = result.joinWith(quotientRange(l, r.lower, std::min(r.upper, -1)));
    // Example: r = [-2, 3] widens with the divisors [-2, -1] and [1, 3], reaching -1 and 1, which
    // the rule above never used.
    if (r.upper >= 1)
        result = result.joinWith(quotientRange(l, std::max(r.lower, 1), r.upper));
    return result;
}

// Two single values give the exact remainder, a divisor of 0 throwing. Otherwise the result lies
// within -m to m, m the largest absolute divisor bound, clipped by the dividend's bounds and
// always holding 0.
IntRange remainderRange(const IntRange& l, const IntRange& r) {
    if (r.lower == r.upper && l.lower == l.upper) {
        if (r.lower == 0)
            throw UndefinedRangeException();
        return IntRange(wrapRem(l.lower, r.lower));
    }
    // Example: l = [-3, 20], r = [2, 5] give m = 5, low = min(max(-3, -5), 0) = -3 and high =
    // max(min(20, 5), 0) = 5, so [-3, 5].
    long long m = std::max(std::llabs(r.lower), std::llabs(r.upper));
    long long low = std::min(std::max<long long>(l.lower, -m), 0LL);
    long long high = std::max(std::min<long long>(l.upper, m), 0LL);
    return IntRange(static_cast<int>(low), static_cast<int>(high));
}

int abs32(int v) {
    return v < 0 ? wrapNeg(v) : v;
} // INT_MIN stays negative

// 2^k - 1 with k = ceil(log2 m), m the largest absolute bound; 0 for m <= 1.
int bitwiseMask(const IntRange& l, const IntRange& r) {
    int m = std::max({abs32(l.lower), abs32(l.upper), abs32(r.lower), abs32(r.upper)});
    if (m <= 1)
        return 0;
    // Example: a largest bound of 5 gives k = ceil(2.32) = 3 and the mask 7.
    int k = static_cast<int>(std::ceil(std::log(m) / std::log(2.0)));
    // k never exceeds 31, so the mask is at most INT_MAX and the shift stays within 32 bits.
    k = std::clamp(k, 0, 31);
    return static_cast<int>((std::uint32_t{1} << k) - 1);
}

IntRange bitwiseRange(const IntRange& l, int kind, const IntRange& r) {
    // f bounds the magnitude of the result; e.g. l = [0, 5], r = [0, 3] give f = 7, and AND gives
    // [0, 7] before the join with the exact bounds.
    int f = bitwiseMask(l, r);
    bool bothNonNegative = l.lower >= 0 && r.lower >= 0;
    bool bothNegative = l.lower < 0 && r.lower < 0;
    IntRange result;
    if (kind == EXPR_BITAND)
        result = bothNegative ? IntRange(-f, 0) : IntRange(0, f);
    else if (kind == EXPR_BITOR)
        result = bothNonNegative ? IntRange(0, f) : IntRange(-f, 0);
    else
        result = bothNonNegative ? IntRange(0, f)
                 : bothNegative  ? IntRange(-f, 0)
                                 : IntRange(-f, f);
    // The mask rule misses values for mixed signs and masks at powers of
    // two; widen with the exact bounds.
    return result.joinWith(exactBitwiseRange(l, kind, r));
}

// The shift counts a count range reaches, after taking the low five bits.
IntRange shiftCounts(const IntRange& r) {
    // When both bounds share the bits above the low five, the counts run unbroken from lower & 31
    // to upper & 31: [33, 35] gives [1, 3], while [30, 33] crosses 32 and gives every count 0 to
    // 31.
    if ((r.lower >> 5) == (r.upper >> 5))
        return IntRange(r.lower & 31, r.upper & 31);
    return IntRange(0, 31);
}

IntRange shiftLeftRange(const IntRange& l, const IntRange& r) {
    IntRange result(shiftLeft(l.lower, r.lower), shiftLeft(l.upper, r.upper));
    if (l.isEmpty() || r.isEmpty())
        return result;
    // Negative values and wrapped counts break the rule's order; bound the
    // products at the corners, or give every value when they overflow.
    IntRange counts = shiftCounts(r);
    // Shifting left by c multiplies by 2^c, so the corner products bound the shifted values; e.g.
    // l = [-3, 2] with counts [1, 2] gives -6, -12, 4 and 8, so [-12, 8].
    long long low = std::int64_t{1} << counts.lower, high = std::int64_t{1} << counts.upper;
    long long corners[4] = {wide(l.lower) * low, wide(l.lower) * high, wide(l.upper) * low,
                            wide(l.upper) * high};
    long long smallest = *std::min_element(corners, corners + 4);
    long long largest = *std::max_element(corners, corners + 4);
    if (smallest < INT_MIN || largest > INT_MAX)
        return FULL_RANGE;
    return result.joinWith(IntRange(static_cast<int>(smallest), static_cast<int>(largest)));
}

IntRange shiftRightRange(const IntRange& l, const IntRange& r) {
    IntRange result(shiftRight(l.lower, r.upper), shiftRight(l.upper, r.lower));
    if (l.isEmpty() || r.isEmpty())
        return result;
    // An arithmetic right shift is monotone in the value for a fixed count and in the count for a
    // fixed value, so corners bound it: l = [-8, 8] with counts [1, 2] gives -4, -2, 4 and 2, so
    // [-4, 4].
    IntRange counts = shiftCounts(r);
    return result.joinWith(rangeOfValues({l.lower >> counts.lower, l.lower >> counts.upper,
                                          l.upper >> counts.lower, l.upper >> counts.upper}));
}

} // namespace

// Subtraction pairs each lower bound with the other operand's upper bound: [1, 3] - [0, 2] gives
// [1-2, 3-0] = [-1, 3]; multiplication takes the four corner products.
IntRange binaryRange(const IntRange& l, int kind, const IntRange& r) {
    switch (kind) {
    case EXPR_ADD:
        return unlessOverflowing(IntRange(wrapAdd(l.lower, r.lower), wrapAdd(l.upper, r.upper)),
                                 {wide(l.lower) + r.lower, wide(l.upper) + r.upper});
    case EXPR_SUB:
        return unlessOverflowing(IntRange(wrapSub(l.lower, r.upper), wrapSub(l.upper, r.lower)),
                                 {wide(l.lower) - r.upper, wide(l.upper) - r.lower});
    case EXPR_MUL:
        return unlessOverflowing(
            rangeOfValues({wrapMul(l.lower, r.lower), wrapMul(l.lower, r.upper),
                           wrapMul(l.upper, r.lower), wrapMul(l.upper, r.upper)}),
            {wide(l.lower) * r.lower, wide(l.lower) * r.upper, wide(l.upper) * r.lower,
             wide(l.upper) * r.upper});
    case EXPR_DIV:
        return divisionRange(l, r);
    case EXPR_REM:
        return remainderRange(l, r);
    case EXPR_BITAND:
    case EXPR_BITOR:
    case EXPR_BITXOR:
        return bitwiseRange(l, kind, r);
    case EXPR_SHL:
        return shiftLeftRange(l, r);
    case EXPR_SHR:
        return shiftRightRange(l, r);
    case EXPR_MINIMUM:
        // Lower and upper bounds combine separately: the minimum of [0, 10] and [3, 5] is [0, 5].
        return IntRange(std::min(l.lower, r.lower), std::min(l.upper, r.upper));
    case EXPR_MAXIMUM:
        return IntRange(std::max(l.lower, r.lower), std::max(l.upper, r.upper));
    default:
        throw UndefinedRangeException();
    }
}

RangeCalculator::RangeCalculator(const TimedAutomataSystem& system)
    : evaluator(system.constantValuation()) {}

// The instance's mapping extends the system's constant valuation, so symbols it binds can evaluate
// or be followed in rangeOfSymbol.
RangeCalculator::RangeCalculator(const TimedAutomataSystem& system, const InstanceRecord& instance)
    : evaluator(system.constantValuation()) {
    evaluator.extendValuation(instance.mapping);
}

// [v, v] when the evaluator finds the expression's value v.
IntRange RangeCalculator::valueFirst(const ExprNode& expr, bool& constant) const {
    try {
        int value = evaluator.evaluate(expr);
        constant = true;
        return IntRange(value);
    } catch (const InterpreterException&) {
        constant = false;
        return IntRange();
    }
}

IntRange RangeCalculator::rangeOf(const ExprNode& expr) const {
    if (expr.isEmpty())
        throw UndefinedRangeException();
    const int kind = expr.getKind();
    bool constant = false;
    IntRange value;
    switch (kind) {
    case EXPR_ADD:
    case EXPR_SUB:
    case EXPR_MUL:
    case EXPR_DIV:
    case EXPR_REM:
    case EXPR_BITAND:
    case EXPR_BITOR:
    case EXPR_BITXOR:
    case EXPR_SHL:
    case EXPR_SHR:
    case EXPR_MINIMUM:
    case EXPR_MAXIMUM:
        return rangeOfBinary(expr[0], kind, expr[1]);
    case EXPR_LAND:
    case EXPR_LOR:
    case EXPR_LESS:
    case EXPR_LESS_EQ:
    case EXPR_EQUAL:
    case EXPR_NOT_EQUAL:
    case EXPR_GREATER_EQ:
    case EXPR_GREATER:
    case EXPR_LNOT:
        // Logical and comparison results are 0 or 1 unless the evaluator fixes the value.
        value = valueFirst(expr, constant);
        return constant ? value : IntRange(0, 1);
    case EXPR_ASSIGN:
        // The right side's range cut to the target's declared range: assigning [0, 300] to a
        // target of range [0, 255] gives [0, 255].
        return rangeOf(expr[1]).intersectWith(rangeOfTarget(expr[0]));
    case EXPR_ADD_ASSIGN:
    case EXPR_SUB_ASSIGN:
    case EXPR_DIV_ASSIGN:
    case EXPR_REM_ASSIGN:
    case EXPR_MUL_ASSIGN:
    case EXPR_AND_ASSIGN:
    case EXPR_OR_ASSIGN:
    case EXPR_XOR_ASSIGN:
    case EXPR_SHL_ASSIGN:
    case EXPR_SHR_ASSIGN:
        // x += e is ranged as x + e, then cut to x's range.
        return rangeOfBinary(expr[0], assignmentOperator(kind), expr[1])
            .intersectWith(rangeOfTarget(expr[0]));
    case EXPR_IDENT:
    case EXPR_MEMBER:
        value = valueFirst(expr, constant);
        // A value the evaluator finds, else the declared range of the named symbol.
        return constant ? value : rangeOfTarget(expr);
    case EXPR_CONST:
        return IntRange(expr.getValue());
    case EXPR_INDEX:
        return rangeOfIndex(expr);
    case EXPR_POST_INC:
    case EXPR_POST_DEC:
        // A post increment or decrement yields the operand's old value, so its range is the
        // operand's.
        return rangeOf(expr[0]);
    case EXPR_PRE_INC: {
        IntRange r = rangeOf(expr[0]);
        // Only the lower bound moves: [0, 9] becomes [1, 9]; a lower bound of INT_MAX overflows to
        // every value.
        return unlessOverflowing(IntRange(wrapAdd(r.lower, 1), r.upper), {wide(r.lower) + 1});
    }
    case EXPR_PRE_DEC: {
        IntRange r = rangeOf(expr[0]);
        // Only the upper bound moves: [0, 9] becomes [0, 8]; an upper bound of INT_MIN overflows
        // to every value.
        return unlessOverflowing(IntRange(r.lower, wrapSub(r.upper, 1)), {wide(r.upper) - 1});
    }
    case EXPR_NEGATE: {
        IntRange r = rangeOf(expr[0]);
        if (!r.isEmpty() && r.lower == INT_MIN) // -INT_MIN wraps to INT_MIN
            return r.upper == INT_MIN ? IntRange(INT_MIN) : FULL_RANGE;
        // Negation swaps the bounds: [2, 5] becomes [-5, -2].
        return IntRange(wrapNeg(r.upper), wrapNeg(r.lower));
    }
    case EXPR_IF:
        value = valueFirst(expr, constant);
        // When the whole conditional evaluates, its value; otherwise either branch may be taken,
        // so their ranges are joined.
        return constant ? value : rangeOf(expr[1]).joinWith(rangeOf(expr[2]));
    case EXPR_COMMA:
        // A comma expression yields its right operand.
        return rangeOf(expr[1]);
    case EXPR_CALL:
        // A call is bounded only by its result type.
        return rangeOfType(expr.getType());
    default:
        throw UndefinedRangeException();
    }
}

// An element of a variable array has the range of the element type; an
// element of a constant array lies between its smallest and largest element.
IntRange RangeCalculator::rangeOfIndex(const ExprNode& expr) const {
    SymbolRef array = expr.getReferencedSymbol();
    if (array.isNull() || array.getType().isNull() ||
        !array.getType().hasAnyPrefix(PREFIX_CONSTANT))
        return rangeOfTarget(expr);
    bool constant = false;
    IntRange value = valueFirst(expr, constant);
    if (constant)
        return value;
    // The whole constant array is evaluated into values, and each element is joined in; e.g. {4,
    // -1, 7} gives [-1, 7].
    std::vector<int> values;
    try {
        evaluator.evaluateInto(ExprNode::makeIdentifier(expr.getPosition(), array), values);
    } catch (const InterpreterException&) {
        return rangeOfTarget(expr); // an unbound constant array
    }
    IntRange result;
    for (int v : values)
        result = result.joinWith(IntRange(v));
    return result;
}

IntRange RangeCalculator::rangeOfBinary(const ExprNode& left, int kind,
                                        const ExprNode& right) const {
    // An UndefinedRangeException from either operand ends the whole computation.
    IntRange l = rangeOf(left);
    IntRange r = rangeOf(right);
    return binaryRange(l, kind, r);
}

IntRange RangeCalculator::rangeOfTarget(const ExprNode& expr) const {
    // Only an expression naming a symbol has a target range.
    SymbolRef symbol = expr.getReferencedSymbol();
    if (symbol.isNull())
        throw UndefinedRangeException();
    return rangeOfSymbol(symbol);
}

IntRange RangeCalculator::rangeOfSymbol(const SymbolRef& symbol) const {
    TypeRef type = symbol.getType();
    if (type.isNull())
        throw UndefinedRangeException();
    // A binding in the valuation is used only for references and constants; any other bound symbol
    // still answers its type's range.
    auto binding = evaluator.valuation().find(symbol);
    if (binding != evaluator.valuation().end()) {
        const ExprNode& bound = binding->second;
        // A reference bound to a symbol takes that symbol's range, recursively; bound to another
        // expression, only a constant reference may use that expression's range.
        if (type.hasAnyPrefix(PREFIX_REFERENCE)) {
            SymbolRef target = bound.getReferencedSymbol();
            if (!target.isNull())
                return rangeOfSymbol(target);
            if (type.hasAnyPrefix(PREFIX_CONSTANT))
                return rangeOf(bound);
            throw UndefinedRangeException();
        }
        if (type.hasAnyPrefix(PREFIX_CONSTANT))
            return rangeOf(bound);
    }
    return rangeOfType(type);
}

IntRange RangeCalculator::rangeOfType(const TypeRef& declared) const {
    TypeRef type = declared;
    // An array is ranged by its innermost element type.
    while (!type.isNull() && type.hasBase(BASE_ARRAY))
        type = type.getSubType();
    if (type.isNull())
        throw UndefinedRangeException();
    // Locations and booleans lie in [0, 1].
    if (type.hasBase(BASE_LOCATION) || type.hasBase(BASE_BOOL))
        return IntRange(0, 1);
    if (!type.hasBase(BASE_INT))
        throw UndefinedRangeException();
    std::pair<ExprNode, ExprNode> bounds = type.getRangeBounds();
    if (bounds.first.isEmpty() || bounds.second.isEmpty())
        return IntRange(DEFAULT_INT_LOWER, DEFAULT_INT_UPPER);
    return evaluator.evaluateBounds(bounds);
}

// Reads only the expression's type, so it needs no calculator state; an empty node or missing type
// answers false.
bool RangeCalculator::isIntegerOrBool(const ExprNode& expr) {
    if (expr.isEmpty() || expr.getType().isNull())
        return false;
    return expr.getType().hasBase(BASE_INT) || expr.getType().hasBase(BASE_BOOL);
}

} // namespace ZELK
