/*
 * Holds one clock-difference constraint and builds its negation by swapping the clocks, flipping
 * strictness and negating both the bound and its range.
 */
#include "runtime/query/clock_constraint.h"

#include "runtime/expressions/constant.h"
#include "runtime/expressions/product.h"

#include <utility>

namespace {

// -value without overflow: the ranges built here lie inside the clock-constant
// window, so this only matters for ranges made by hand.
int32_t negatedLimit(int32_t value) {
    // INT32_MIN has no positive counterpart, so it maps to INT32_MAX.
    return value == INT32_MIN ? INT32_MAX : -value;
}

} // namespace

ClockConstraint::ClockConstraint(ExpressionHandle first, ExpressionHandle second,
                                 ExpressionHandle constant, bool isStrictBound,
                                 std::set<int> firstClocks, std::set<int> secondClocks,
                                 int32_t lowest, int32_t highest)
    : i(std::move(first)), j(std::move(second)), bound(std::move(constant)), strict(isStrictBound),
      clocksOfI(std::move(firstClocks)), clocksOfJ(std::move(secondClocks)), lower(lowest),
      upper(highest) {}

ClockConstraint ClockConstraint::negated() const {
    ExpressionHandle minusOne(new Constant(-1));
    ExpressionHandle negatedBound(new Product(minusOne, bound));
    // For example, x_1 - x_2 < 5 with range [2, 5] becomes x_2 - x_1 <= -5 with range [-5, -2];
    // the bound stays an unevaluated product.
    return ClockConstraint(j, i, negatedBound, !strict, clocksOfJ, clocksOfI, negatedLimit(upper),
                           negatedLimit(lower));
}
