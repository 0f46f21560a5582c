/*
 * Unit tests for NormalisationInfo and for the constraint helpers that orient, test and
 * extrapolate zones. Each comparison is fed through addComparison, and the tests check the
 * per-clock maximal lower and upper bounds and the raw difference-constraint triples that result.
 * Other tests check that re-adding a comparison changes nothing, that equality ignores the order
 * of adds, and that ranges that are too wide are refused with UnsupportedError. The constraint
 * tests build zones with the zone_oracle test helpers and, for extrapolation, compare against
 * random zones drawn from a fixed seed.
 */
#include "engine/normalisation/normalisation_constraint.h"
#include "engine/normalisation/normalisation_info.h"
#include "runtime/model/exceptions.h"
#include "tests/support/zone_oracle.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Expected entry for a clock that no comparison has raised yet.
constexpr int32_t NONE = NO_MAX_BOUND;
// Clock indices used as x and y; index 0 is the reference clock, whose bounds start at 0.
constexpr int X = 1;
constexpr int Y = 2;

// Flat copy of a Constraint, so a whole list can be compared with the defaulted ==.
struct Triple {
    int i;
    int j;
    RawBound bound;
    bool operator==(const Triple&) const = default;
};

// Keeps the order of differenceConstraints, so the expected triples must be listed in the order
// addComparison appends them.
std::vector<Triple> triples(const NormalisationInfo& info) {
    std::vector<Triple> result;
    for (const Constraint& c : info.differenceConstraints) {
        result.push_back({c.i, c.j, c.bound});
    }
    return result;
}

TEST(NormInfo, NewInfoHasOnlyTheReferenceClockConstant) {
    // Every vector has one entry per clock, and a zero count still gets the reference clock's
    // slot: 3 gives size 3 and 0 gives size 1.
    NormalisationInfo three(3);
    EXPECT_EQ(three.maxLowerBounds, (std::vector<int32_t>{0, NONE, NONE}));
    EXPECT_EQ(three.maxUpperBounds, (std::vector<int32_t>{0, NONE, NONE}));
    EXPECT_TRUE(three.differenceConstraints.empty());
    NormalisationInfo none(0);
    EXPECT_EQ(none.maxLowerBounds, std::vector<int32_t>{0});
    EXPECT_EQ(none.maxUpperBounds, std::vector<int32_t>{0});
}

struct Comparison {
    const char* text;
    // Clocks on each side of the comparison; an empty set stands for the reference clock, so {X}
    // with {} reads x <= bound.
    std::set<int> ofI;
    std::set<int> ofJ;
    bool strict;
    // The bound ranges over [lower, upper]; equal ends mean a constant, and lower > upper is an
    // empty range.
    int32_t lower;
    int32_t upper;
    std::vector<int32_t> maxLower;
    std::vector<int32_t> maxUpper;
    std::vector<Triple> constraints;
};

TEST(NormInfo, ComparisonsRaiseTheirClocksAndAddTheirSides) {
    // The expected triples carry raw bounds, so x - y <= 2 gives {X, Y, 5} and y - x <= 1 gives
    // {Y, X, 3}; a range adds one triple per value, as [2, 3] gives 5 and 7.
    const std::vector<Comparison> cases = {
        {"x <= 5", {X}, {}, false, 5, 5, {0, NONE, NONE}, {0, 5, NONE}, {}},
        {"x > 3 as 0 - x < -3", {}, {X}, true, -3, -3, {0, 3, NONE}, {0, NONE, NONE}, {}},
        {"x < -1 keeps the negative constant",
         {X},
         {},
         true,
         -1,
         -1,
         {0, NONE, NONE},
         {0, -1, NONE},
         {}},
        {"x - y <= 2", {X}, {Y}, false, 2, 2, {0, 2, NONE}, {0, 2, NONE}, {{X, Y, 5}}},
        {"x - y < -1 gives y - x <= 1",
         {X},
         {Y},
         true,
         -1,
         -1,
         {0, NONE, 1},
         {0, NONE, 1},
         {{Y, X, 3}}},
        {"x - y <= 0 gives both sides",
         {X},
         {Y},
         false,
         0,
         0,
         {0, 0, 0},
         {0, 0, 0},
         {{X, Y, 1}, {Y, X, 0}}},
        {"x - y < 0 gives both sides",
         {X},
         {Y},
         true,
         0,
         0,
         {0, 0, 0},
         {0, 0, 0},
         {{X, Y, 0}, {Y, X, 1}}},
        {"bound ranging over [2, 3]",
         {X},
         {Y},
         false,
         2,
         3,
         {0, 3, NONE},
         {0, 3, NONE},
         {{X, Y, 5}, {X, Y, 7}}},
        {"x[n] - y <= 3 over two clocks",
         {X, Y},
         {3},
         false,
         3,
         3,
         {0, 3, 3, NONE},
         {0, 3, 3, NONE},
         {{X, 3, 7}, {Y, 3, 7}}},
        {"empty range adds no triple", {X}, {Y}, false, 3, 2, {0, 3, NONE}, {0, 3, NONE}, {}},
        {"reference clock on both sides",
         {},
         {},
         false,
         4,
         4,
         {0, NONE, NONE},
         {0, NONE, NONE},
         {}},
    };
    for (const Comparison& c : cases) {
        // The clock count comes from the expected vector, so the x[n] case with clock 3 gets four
        // clocks.
        NormalisationInfo info(c.maxLower.size());
        info.addComparison(c.ofI, c.ofJ, c.strict, c.lower, c.upper);
        EXPECT_EQ(info.maxLowerBounds, c.maxLower) << c.text;
        EXPECT_EQ(info.maxUpperBounds, c.maxUpper) << c.text;
        EXPECT_EQ(triples(info), c.constraints) << c.text;
        // A second walk of the same comparison changes nothing.
        NormalisationInfo twice = info;
        twice.addComparison(c.ofI, c.ofJ, c.strict, c.lower, c.upper);
        EXPECT_TRUE(twice.equals(info)) << c.text;
    }
}

TEST(NormInfo, EqualityIgnoresWalkOrderButNotContent) {
    NormalisationInfo a(3);
    NormalisationInfo b(3);
    a.addComparison({X}, {}, false, 5, 5);
    a.addComparison({X}, {Y}, false, 2, 2);
    b.addComparison({X}, {Y}, false, 2, 2);
    b.addComparison({X}, {}, false, 5, 5);
    EXPECT_TRUE(a.equals(b));
    b.addComparison({Y}, {X}, true, 1, 1);
    EXPECT_FALSE(a.equals(b));
    NormalisationInfo c(4);
    // Infos with different clock counts are unequal even when neither has any constraints.
    EXPECT_FALSE(c.equals(NormalisationInfo(3)));
}

TEST(NormInfo, RangesBeyondTheClockConstantLimitAreRefused) {
    // A bound over int[0,2147483647]: no endless loop, a refusal.
    NormalisationInfo info(3);
    // The limit is checked on both ends: INT_MIN as the lower end is refused just as INT_MAX as
    // the upper end is.
    EXPECT_THROW(info.addComparison({X}, {Y}, false, 0, 2147483647), UnsupportedError);
    EXPECT_THROW(info.addComparison({}, {X}, false, -2147483647 - 1, 0), UnsupportedError);
    EXPECT_THROW(info.addComparison({X}, {}, false, 0, 1 << 28), UnsupportedError);
    NormalisationInfo fine(3);
    // 2^28 - 1 is the largest upper end that is accepted, one below the refused 1 << 28.
    fine.addComparison({X}, {}, false, 0, (1 << 28) - 1);
    EXPECT_EQ(fine.maxUpperBounds[X], (1 << 28) - 1);
}

TEST(NormInfo, DifferenceConstraintsAreCapped) {
    // x - y <= n with a plain int n: 131,070 constraints, accepted.
    NormalisationInfo plain(3);
    plain.addComparison({X}, {Y}, false, -32767, 32767);
    // The count is for 65,535 bound values, and the maximal bounds reach 32767 on each clock.
    EXPECT_EQ(plain.differenceConstraints.size(), 131070u);
    EXPECT_EQ(plain.maxLowerBounds[X], 32767);
    EXPECT_EQ(plain.maxUpperBounds[Y], 32767);
    // The same comparison on many edges adds nothing more.
    for (int k = 0; k < 3; ++k) {
        // Repeats add no triples, since duplicates are not appended again.
        plain.addComparison({X}, {Y}, false, -32767, 32767);
    }
    EXPECT_EQ(plain.differenceConstraints.size(), 131070u);
    // int[0,10000000] n would need 10^7 split stages.
    NormalisationInfo wide(3);
    try {
        wide.addComparison({X}, {Y}, false, 0, 10000000);
        FAIL() << "no refusal";
    } catch (const UnsupportedError& e) {
        // The refusal is checked by its message, which marks the constraint cap and not the
        // clock-constant limit.
        EXPECT_STREQ(e.what(), "Too many difference constraints");
    }
    // Many comparisons that each pass but together exceed the cap.
    NormalisationInfo many(3);
    EXPECT_THROW(
        {
            for (int k = 0; k < 5; ++k) {
                // Each call spans 60,000 values, so the cap is crossed only once the running total
                // grows too large, at some call inside the loop.
                many.addComparison({X}, {Y}, false, 60000 * k, 60000 * k + 59999);
            }
        },
        UnsupportedError);
}

// Zone 1 <= x - y <= 3 (dim 3) and zone 0 <= x - y <= 3.
std::vector<RawBound> differenceZone(int32_t low, int32_t high) {
    oracle::Matrix m = oracle::universe(3);
    // Both entries of the difference pair are set, and closing then tightens the rest of the
    // matrix.
    oracle::at(m, 3, X, Y) = oracle::le(high);
    oracle::at(m, 3, Y, X) = oracle::le(-low);
    EXPECT_TRUE(oracle::close(m, 3));
    return m;
}

TEST(NormConstraint, OrientTakesTheSideTheZoneIsOn) {
    const Constraint c{X, Y, oracle::le(0)};
    // The zone lies strictly on the x - y > 0 side, so the constraint is turned into its
    // complement y - x < 0.
    const Constraint inside = orientConstraint(differenceZone(1, 3).data(), 3, c);
    EXPECT_EQ(inside.i, Y);
    EXPECT_EQ(inside.j, X);
    EXPECT_EQ(inside.bound, oracle::lt(0)); // y - x < 0
    // A zone that straddles the constraint gets no side and comes back with its original
    // orientation and bound.
    const Constraint straddling = orientConstraint(differenceZone(0, 3).data(), 3, c);
    EXPECT_EQ(straddling.i, X);
    EXPECT_EQ(straddling.bound, c.bound);
    EXPECT_FALSE(zoneStraddles(differenceZone(1, 3).data(), 3, c));
    EXPECT_TRUE(zoneStraddles(differenceZone(-1, 3).data(), 3, c));
    // Touching the bound from inside: x - y <= 0 with 0 <= x - y: both sides meet only at 0.
    EXPECT_TRUE(zoneStraddles(differenceZone(0, 3).data(), 3, c));
    // With a strict x - y < 0, the point x - y = 0 lies outside the constraint, so the zone is
    // wholly on one side.
    EXPECT_FALSE(zoneStraddles(differenceZone(0, 3).data(), 3, Constraint{X, Y, oracle::lt(0)}));
}

// Extrapolated zones contain their input and stay on the side of every
// constraint they were on.
TEST(NormConstraint, ExtrapolationKeepsSidesAndContainsInput) {
    // A fixed seed keeps the 2000 rounds reproducible.
    oracle::Random random(7);
    int sideChecks = 0;
    for (int round = 0; round < 2000; ++round) {
        const uint32_t dim = static_cast<uint32_t>(oracle::uniform(random, 2, 4));
        oracle::Matrix zone = oracle::randomZone(random, dim, 6);
        std::vector<Constraint> constraints;
        const int n = static_cast<int>(oracle::uniform(random, 0, 3));
        // Two distinct non-reference clocks need at least three clocks, so zones of dimension 2
        // get no constraints.
        for (int k = 0; k < n && dim >= 3; ++k) {
            const int i = static_cast<int>(oracle::uniform(random, 1, dim - 1));
            // j is drawn from one fewer values and shifted past i, so j never equals i.
            int j = static_cast<int>(oracle::uniform(random, 1, dim - 2));
            j += j >= i ? 1 : 0;
            const Constraint c{i, j, static_cast<RawBound>(oracle::uniform(random, -6, 7))};
            // The splits before the extrapolation leave no zone straddling a constraint.
            if (!zoneStraddles(zone.data(), dim, c)) {
                constraints.push_back(c);
            }
        }
        std::vector<int32_t> max(dim);
        // The reference clock's maximal constant is always 0, as in a new NormalisationInfo.
        max[0] = 0;
        for (uint32_t k = 1; k < dim; ++k) {
            max[k] = static_cast<int32_t>(oracle::uniform(random, -1, 3));
        }
        oracle::Matrix out = zone;
        // Scratch space for the extrapolation, one slot per constraint.
        std::vector<Constraint> scratch(constraints.size());
        extrapolateKeepingSides(out.data(), dim, max.data(), constraints.data(), constraints.size(),
                                scratch.data());
        ASSERT_TRUE(oracle::isClosed(out, dim));
        ASSERT_TRUE(oracle::zoneInside(zone, out, dim));
        for (const Constraint& c : constraints) {
            // The side is taken from the input zone, and the extrapolated zone must still lie
            // within that side's bound.
            const Constraint side = orientConstraint(zone.data(), dim, c);
            ++sideChecks;
            EXPECT_LE(oracle::at(out, dim, side.i, side.j), side.bound);
        }
    }
    // Guards against a run in which few rounds kept any constraints, which would make the side
    // checks meaningless.
    EXPECT_GT(sideChecks, 500);
}

} // namespace
