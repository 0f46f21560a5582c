#ifndef ENGINE_NORMALISATION_NORMALISATION_INFO_H
#define ENGINE_NORMALISATION_NORMALISATION_INFO_H

#include "runtime/expressions/expression_visitor.h"
#include "runtime/expressions/tctl_visitor.h"
#include "runtime/model/model_visitor.h"
#include "zones/dbm.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <set>
#include <vector>

// Order of difference constraints: by i, then j, then bound (signed).
struct ConstraintOrder {
    bool operator()(const Constraint& a, const Constraint& b) const {
        if (a.i != b.i) {
            return a.i < b.i;
        }
        if (a.j != b.j) {
            return a.j < b.j;
        }
        return a.bound < b.bound;
    }
};

// The most difference constraints an info may hold. A plain int bound in
// x - y <= n gives 131,070 of them; beyond the cap the check is refused
// rather than built into that many split stages.
inline constexpr size_t MAX_DIFFERENCE_CONSTRAINTS = size_t{1} << 18;

// The clock constants a model and a query compare against, for extrapolation:
// per clock the largest lower-bound and upper-bound constants, and the set of
// difference constraints between two real clocks. A plain value: copies are
// deep. Walks only raise entries and add constraints.
class NormalisationInfo : public ModelVisitor, public ExpressionVisitor, public TCTLVisitor {
  public:
    // Sized from the clock table as it is now.
    NormalisationInfo();
    // Vectors of max(1, clockCount) entries: NO_MAX_BOUND, except 0 at index 0.
    explicit NormalisationInfo(size_t clockCount);

    // The constants of one comparison x_i - x_j < c (strict) or <= c, where
    // x_i ranges over clocksOfI and x_j over clocksOfJ (an empty set is the
    // reference clock) and c over [lower, upper]. Raises UnsupportedError when
    // the range leaves the clock-constant limit or the constraints would pass
    // MAX_DIFFERENCE_CONSTRAINTS.
    void addComparison(const std::set<int>& clocksOfI, const std::set<int>& clocksOfJ, bool strict,
                       int32_t lower, int32_t upper);

    NormalisationInfo(const NormalisationInfo&) = default;
    NormalisationInfo& operator=(const NormalisationInfo&) = default;
    ~NormalisationInfo() override = default;

    // A location's invariant; an edge's clock guard (its update adds nothing).
    void visitLocation(ControlState& location) override;
    void visitEdge(Edge& edge) override;
    // The constants of every constraint of the conjunction.
    void visitClockExpr(const ClockExpr& formula) override;

    bool equals(const NormalisationInfo& other) const;
    // Diagnostic dump in three lines; clock names come from the clock table.
    void print(std::ostream& out) const;

    // max(lower, upper) per clock, for the extrapolations.
    std::vector<int32_t> maxBounds() const;

    std::vector<int32_t> maxLowerBounds;
    std::vector<int32_t> maxUpperBounds;
    std::set<Constraint, ConstraintOrder> differenceConstraints;

  private:
    void raise(std::vector<int32_t>& bounds, int clock, int64_t value);
    void insertConstraint(const Constraint& c);
};

#endif
