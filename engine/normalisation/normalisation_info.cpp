/*
 * Gathers the clock constants that a model and a query compare against. Locations and edges pass
 * their invariants and guards to the TCTL visitor side. visitClockExpr breaks a conjunction into
 * single comparisons. addComparison turns each comparison into raised per-clock maxima and, when
 * both sides are real clocks, into encoded difference constraints held in an ordered set. raise
 * only ever increases an entry, and insertConstraint caps the size of the set. equals, maxBounds
 * and print read the result.
 */
#include "engine/normalisation/normalisation_info.h"

#include "runtime/model/clock_info.h"
#include "runtime/model/control_state.h"
#include "runtime/model/edge.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/limits.h"
#include "runtime/query/clock_expr.h"

#include <algorithm>
#include <cassert>
#include <ostream>

// Sizes the tables from the clock table at construction time; an info built before clocks are
// added is shorter than later zones.
NormalisationInfo::NormalisationInfo() : NormalisationInfo(ClockInfo::size()) {}

NormalisationInfo::NormalisationInfo(size_t clockCount)
    : maxLowerBounds(std::max<size_t>(1, clockCount), NO_MAX_BOUND),
      maxUpperBounds(std::max<size_t>(1, clockCount), NO_MAX_BOUND) {
    // Index 0 is the reference clock, which is never compared beyond 0.
    maxLowerBounds[0] = 0;
    maxUpperBounds[0] = 0;
}

void NormalisationInfo::raise(std::vector<int32_t>& bounds, int clock, int64_t value) {
    assert(clock >= 0 && static_cast<size_t>(clock) < bounds.size() &&
           "clock index beyond the clock table the info was made for");
    // value lies within the clock-constant limit, checked by the caller.
    if (value > bounds[static_cast<size_t>(clock)]) {
        bounds[static_cast<size_t>(clock)] = static_cast<int32_t>(value);
    }
}

void NormalisationInfo::insertConstraint(const Constraint& c) {
    // The constraint is inserted before the check, so a duplicate never counts toward the cap.
    // When the check throws, the set already holds the constraint that went over the cap.
    differenceConstraints.insert(c);
    if (differenceConstraints.size() > MAX_DIFFERENCE_CONSTRAINTS) {
        throw UnsupportedError("Too many difference constraints");
    }
}

void NormalisationInfo::addComparison(const std::set<int>& clocksOfI,
                                      const std::set<int>& clocksOfJ, bool strict, int32_t lower,
                                      int32_t upper) {
    // The bounds are widened to 64 bits so that negating bottom and computing hi - lo + 1 cannot
    // overflow, even when lower is INT32_MIN.
    const int64_t lo = lower;
    const int64_t hi = upper;
    // lower and upper may come in either order for the maxima. For example, lower 5 and upper 3
    // give top 5 and bottom 3, but the inner loops over [lo, hi] then insert nothing.
    const int64_t top = std::max(lo, hi);
    const int64_t bottom = std::min(lo, hi);
    if (bottom < -int64_t{MAX_CLOCK_CONSTANT} || top > int64_t{MAX_CLOCK_CONSTANT}) {
        throw UnsupportedError("Clock constant beyond %d in a clock comparison",
                               MAX_CLOCK_CONSTANT);
    }
    // With no clock on the i side the comparison reads 0 - x_j < c, a lower bound of -c on x_j,
    // and the largest such bound comes from -bottom. For example, a range [-3, -1] raises the
    // lower bound of each x_j to 3.
    if (clocksOfI.empty()) {
        for (int x : clocksOfJ) {
            raise(maxLowerBounds, x, -bottom);
        }
        return;
    }
    // With no clock on the j side the comparison is x_i < c, an upper bound, and the largest comes
    // from top.
    if (clocksOfJ.empty()) {
        for (int x : clocksOfI) {
            raise(maxUpperBounds, x, top);
        }
        return;
    }
    // Each side inserts |S_i| * |S_j| * (hi - lo + 1) distinct triples.
    const uint64_t values = lo <= hi ? static_cast<uint64_t>(hi - lo + 1) : 0;
    const uint64_t triples = clocksOfI.size() * clocksOfJ.size() * values;
    if (triples > MAX_DIFFERENCE_CONSTRAINTS) {
        throw UnsupportedError("Too many difference constraints");
    }
    // For a non-negative top, each x_i is raised in both tables. The raw bound is 2k for a strict
    // comparison and 2k + 1 for a non-strict one: x - y <= 3 becomes 7, and x - y < 3 becomes 6.
    if (top >= 0) {
        for (int x : clocksOfI) {
            raise(maxLowerBounds, x, top);
            raise(maxUpperBounds, x, top);
        }
        for (int i : clocksOfI) {
            for (int j : clocksOfJ) {
                for (int64_t k = lo; k <= hi; ++k) {
                    insertConstraint(
                        Constraint{i, j, static_cast<RawBound>(2 * k + (strict ? 0 : 1))});
                }
            }
        }
    }
    // Each triple inserted here equals 1 minus its partner from the first loop, which is the
    // complement form of complementOf. For example, x - y <= 3 (raw 7) pairs with y - x at raw -6.
    if (bottom <= 0) {
        for (int x : clocksOfJ) {
            raise(maxLowerBounds, x, -bottom);
            raise(maxUpperBounds, x, -bottom);
        }
        for (int i : clocksOfI) {
            for (int j : clocksOfJ) {
                for (int64_t k = lo; k <= hi; ++k) {
                    insertConstraint(
                        Constraint{j, i, static_cast<RawBound>(-2 * k + (strict ? 1 : 0))});
                }
            }
        }
    }
}

// Both sets use ConstraintOrder, so equal contents line up element by element once the sizes
// match.
bool NormalisationInfo::equals(const NormalisationInfo& other) const {
    if (maxLowerBounds != other.maxLowerBounds || maxUpperBounds != other.maxUpperBounds ||
        differenceConstraints.size() != other.differenceConstraints.size()) {
        return false;
    }
    return std::equal(differenceConstraints.begin(), differenceConstraints.end(),
                      other.differenceConstraints.begin(),
                      [](const Constraint& a, const Constraint& b) {
                          return a.i == b.i && a.j == b.j && a.bound == b.bound;
                      });
}

// The result is sized by maxLowerBounds, which is always as long as maxUpperBounds because both
// are built with the same count.
std::vector<int32_t> NormalisationInfo::maxBounds() const {
    std::vector<int32_t> result(maxLowerBounds.size());
    for (size_t k = 0; k < result.size(); ++k) {
        result[k] = std::max(maxLowerBounds[k], maxUpperBounds[k]);
    }
    return result;
}

namespace {

void printBounds(std::ostream& out, const char* title, const std::vector<int32_t>& bounds) {
    out << title;
    for (int32_t b : bounds) {
        out << b << " ";
    }
    out << "\n";
}

// A negative index wraps to a large unsigned value and also prints "?", as does any index past the
// current clock table.
const char* clockName(int index) {
    return static_cast<uint32_t>(index) < ClockInfo::size()
               ? ClockInfo::at(static_cast<uint32_t>(index)).name.c_str()
               : "?";
}

} // namespace

void NormalisationInfo::print(std::ostream& out) const {
    printBounds(out, "Maximum lower bounds: ", maxLowerBounds);
    printBounds(out, "Maximum upper bounds: ", maxUpperBounds);
    out << "Difference constraints: ";
    for (const Constraint& c : differenceConstraints) {
        // Each raw bound is decoded back into a strict or non-strict operator and its constant.
        out << clockName(c.i) << "-" << clockName(c.j) << (boundIsStrict(c.bound) ? "<" : "<=")
            << boundConstant(c.bound) << " ";
    }
    out << "\n";
}

void NormalisationInfo::visitLocation(ControlState& location) {
    if (!location.invariant.isNull()) {
        // The cast selects the TCTLVisitor base, because the class inherits accept targets from
        // three visitor interfaces.
        location.invariant->accept(static_cast<TCTLVisitor&>(*this));
    }
}

void NormalisationInfo::visitEdge(Edge& edge) {
    if (!edge.clockGuard.isNull()) {
        edge.clockGuard->accept(static_cast<TCTLVisitor&>(*this));
    }
    if (!edge.update.isNull()) {
        edge.update->accept(static_cast<ExpressionVisitor&>(*this));
    }
}

void NormalisationInfo::visitClockExpr(const ClockExpr& formula) {
    for (const ClockConstraint& c : formula.getConstraints()) {
        // Any UnsupportedError from addComparison leaves the walk part-way, with the entries
        // raised so far kept.
        addComparison(c.getClocksOfI(), c.getClocksOfJ(), c.isStrict(), c.getLower(), c.getUpper());
    }
}
