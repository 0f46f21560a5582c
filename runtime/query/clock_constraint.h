#ifndef RUNTIME_QUERY_CLOCK_CONSTRAINT_H
#define RUNTIME_QUERY_CLOCK_CONSTRAINT_H

#include "runtime/expressions/expression.h"

#include <cstdint>
#include <set>

// One clock-difference constraint x_i - x_j < bound (strict) or <= bound, with
// expressions for i, j and the bound, the clock indices i and j may denote
// (empty for the reference clock) and the range [lower, upper] of the bound,
// which the normalisation reads. A value kept inside a ClockExpr.
class ClockConstraint {
  public:
    ClockConstraint(ExpressionHandle i, ExpressionHandle j, ExpressionHandle bound, bool strict,
                    std::set<int> clocksOfI, std::set<int> clocksOfJ, int32_t lower, int32_t upper);

    // x_j - x_i <= -bound for a strict constraint, < -bound otherwise: the
    // bound becomes Product(Constant(-1), bound), the range [-upper, -lower].
    ClockConstraint negated() const;

    const ExpressionHandle& getI() const { return i; }
    const ExpressionHandle& getJ() const { return j; }
    const ExpressionHandle& getBound() const { return bound; }
    bool isStrict() const { return strict; }
    const std::set<int>& getClocksOfI() const { return clocksOfI; }
    const std::set<int>& getClocksOfJ() const { return clocksOfJ; }
    int32_t getLower() const { return lower; }
    int32_t getUpper() const { return upper; }

  private:
    ExpressionHandle i;
    ExpressionHandle j;
    ExpressionHandle bound;
    bool strict;
    std::set<int> clocksOfI;
    std::set<int> clocksOfJ;
    int32_t lower;
    int32_t upper;
};

#endif
