/*
 * Checks the zone-matrix operations against the test oracle's reference closure and its integer
 * point grid. Each test builds random or hand-made matrices and applies one operation: closure, a
 * single constraint, constraint lists, indexed lists, intersection, or closure through touched
 * clocks. It then tightens the same entries in a copy and runs one full reference closure. Both
 * sides must agree on emptiness, and a non-empty result must match entry for entry. An empty
 * result is checked only through the return value and, in places, a negative diagonal entry. The
 * last test compares results by grid-point membership instead of by matrix.
 */
#include "tests/support/zone_oracle.h"
#include "zones/dbm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using oracle::at;
using oracle::le;
using oracle::lt;
using oracle::Matrix;

// Limit on the constants the oracle generators may produce, shared by every randomized test here
// except the four-clock grid case.
constexpr int64_t LIMIT = 5;

// Entry [i][j] of m tightened to b, then closed by the reference closure.
bool constrainByReference(Matrix& m, uint32_t dim, const Constraint& c) {
    // Tightening takes the smaller raw bound, so a looser c.bound leaves the entry as it was; the
    // reference closure then returns false when the tightened zone is empty.
    RawBound& entry = at(m, dim, static_cast<uint32_t>(c.i), static_cast<uint32_t>(c.j));
    entry = std::min(entry, c.bound);
    return oracle::close(m, dim);
}

// Random, possibly unclosed matrices of one to nine clocks, each with up to 3 * dim random
// constraints, are closed both by the library and by the oracle.
TEST(DbmClosure, MatchesReferenceClosureOnRandomMatrices) {
    oracle::Random random(1);
    int empty = 0;
    for (uint32_t dim = 1; dim <= 9; ++dim) {
        for (int round = 0; round < 300; ++round) {
            const uint32_t n = static_cast<uint32_t>(oracle::uniform(random, 0, 3 * dim));
            Matrix m = oracle::randomConstraints(random, dim, LIMIT, n);
            Matrix expected = m;
            const bool nonEmpty = oracle::close(expected, dim);
            // Emptiness must agree first; the contents are compared only for non-empty results, as
            // an empty closure's matrix is not checked.
            ASSERT_EQ(dbmComputeClosure(m.data(), dim), nonEmpty) << "dim " << dim;
            if (nonEmpty) {
                ASSERT_EQ(m, expected) << "dim " << dim;
            } else {
                ++empty;
            }
        }
    }
    // Of the 9 * 300 = 2700 rounds at least 101 must have come out empty, so the emptiness branch
    // really ran.
    EXPECT_GT(empty, 100); // the emptiness path was exercised
}

TEST(DbmClosure, DimensionOneAlwaysSucceeds) {
    // With one clock the matrix is just the diagonal entry BOUND_LE_ZERO, so every operation
    // below, including an empty constraint list given as a null pointer with count 0, must leave
    // the non-empty universe.
    RawBound one[1] = {BOUND_LE_ZERO};
    EXPECT_TRUE(dbmComputeClosure(one, 1));
    EXPECT_TRUE(dbmIsUniverse(one, 1));
    RawBound other[1] = {BOUND_LE_ZERO};
    EXPECT_TRUE(dbmIntersectWith(one, other, 1));
    dbmComputeConvexUnion(one, other, 1);
    EXPECT_EQ(one[0], BOUND_LE_ZERO);
    EXPECT_EQ(dbmCompareRelation(one, other, 1), DBM_RELATION_EQUAL);
    EXPECT_TRUE(dbmConstrainMany(one, 1, nullptr, 0));
}

// The incremental closures must give exactly the matrix of a full closure.
TEST(DbmClosure, IncrementalClosuresEqualFullClosure) {
    // Each round starts from a closed random zone and checks three operations against the
    // reference: one constraint, zero to four constraints at once, and intersection with a second
    // closed zone.
    oracle::Random random(2);
    int emptyResults = 0;
    for (uint32_t dim = 2; dim <= 8; ++dim) {
        for (int round = 0; round < 400; ++round) {
            const Matrix zone = oracle::randomZone(random, dim, LIMIT);

            const Constraint c = oracle::randomConstraint(random, dim, LIMIT);
            Matrix single = zone;
            Matrix expected = zone;
            const bool nonEmpty = constrainByReference(expected, dim, c);
            ASSERT_EQ(dbmConstrainAndClose(single.data(), dim, static_cast<uint32_t>(c.i),
                                           static_cast<uint32_t>(c.j), c.bound),
                      nonEmpty);
            if (nonEmpty) {
                ASSERT_EQ(single, expected);
            } else {
                // On an empty result the diagonal entry of the constraint's first clock holds -1.
                ASSERT_EQ(at(single, dim, static_cast<uint32_t>(c.i), static_cast<uint32_t>(c.i)),
                          -1);
                ++emptyResults;
            }

            // The list may be empty; all records tighten the expected copy first and a single
            // reference closure follows, which is the result dbmConstrainMany must reproduce.
            std::vector<Constraint> many(static_cast<size_t>(oracle::uniform(random, 0, 4)));
            Matrix manyExpected = zone;
            bool manyNonEmpty = true;
            for (Constraint& k : many) {
                k = oracle::randomConstraint(random, dim, LIMIT);
                at(manyExpected, dim, static_cast<uint32_t>(k.i), static_cast<uint32_t>(k.j)) =
                    std::min(at(manyExpected, dim, static_cast<uint32_t>(k.i),
                                static_cast<uint32_t>(k.j)),
                             k.bound);
            }
            manyNonEmpty = oracle::close(manyExpected, dim);
            Matrix manyResult = zone;
            ASSERT_EQ(dbmConstrainMany(manyResult.data(), dim, many.data(),
                                       static_cast<uint32_t>(many.size())),
                      manyNonEmpty);
            if (manyNonEmpty) {
                ASSERT_EQ(manyResult, manyExpected);
            }

            const Matrix other = oracle::randomZone(random, dim, LIMIT);
            Matrix intersection = zone;
            Matrix intersectionExpected = zone;
            // The reference intersection is the entrywise minimum of both closed zones followed by
            // one closure.
            for (size_t k = 0; k < zone.size(); ++k) {
                intersectionExpected[k] = std::min(zone[k], other[k]);
            }
            const bool intersectionNonEmpty = oracle::close(intersectionExpected, dim);
            ASSERT_EQ(dbmIntersectWith(intersection.data(), other.data(), dim),
                      intersectionNonEmpty);
            if (intersectionNonEmpty) {
                ASSERT_EQ(intersection, intersectionExpected);
            } else {
                // An empty intersection must show up as a negative diagonal entry in the result.
                ASSERT_TRUE(dbmHasNegativeDiagonal(intersection.data(), dim));
            }
        }
    }
    EXPECT_GT(emptyResults, 100);
}

TEST(DbmClosure, IndexedConstraintsMapTheirClocks) {
    oracle::Random random(3);
    const uint32_t dim = 5;
    // index maps a local clock a to matrix clock index[a]; it permutes 0..4 and keeps clock 0 at
    // 0, so every mapped clock has exactly one local clock, found by the search below.
    const uint32_t index[5] = {0, 3, 1, 4, 2};
    for (int round = 0; round < 200; ++round) {
        const Matrix zone = oracle::randomZone(random, dim, LIMIT);
        Constraint local[2];
        Constraint mapped[2];
        for (int k = 0; k < 2; ++k) {
            mapped[k] = oracle::randomConstraint(random, dim, LIMIT);
            // The local record names the clocks whose images are the mapped ones.
            for (int32_t a = 0; a < 5; ++a) {
                if (index[a] == static_cast<uint32_t>(mapped[k].i)) {
                    local[k].i = a;
                }
                if (index[a] == static_cast<uint32_t>(mapped[k].j)) {
                    local[k].j = a;
                }
            }
            local[k].bound = mapped[k].bound;
        }
        Matrix expected = zone;
        Matrix result = zone;
        // The expected matrix comes from applying the mapped records directly; the indexed call
        // must reach the same matrix and emptiness from the local records plus index.
        const bool nonEmpty = dbmConstrainMany(expected.data(), dim, mapped, 2);
        ASSERT_EQ(dbmConstrainManyIndexed(result.data(), dim, index, local, 2), nonEmpty);
        if (nonEmpty) {
            ASSERT_EQ(result, expected);
        }
    }
}

// Closing through the two clocks of one tightened entry restores the full closure.
TEST(DbmClosure, ClosingThroughTouchedClocksRestoresClosure) {
    oracle::Random random(4);
    for (uint32_t dim = 2; dim <= 7; ++dim) {
        for (int round = 0; round < 200; ++round) {
            Matrix zone = oracle::randomZone(random, dim, LIMIT);
            const Constraint c = oracle::randomConstraint(random, dim, LIMIT);
            Matrix expected = zone;
            const bool nonEmpty = constrainByReference(expected, dim, c);
            // Touched-clock bitmask, cleared before use; dbmTightenBound sets bit k for clock k,
            // as the last check of the next test shows.
            std::vector<uint32_t> touched(dbmTouchedWords(dim), 0);
            const bool tightened =
                dbmTightenBound(zone.data(), dim, static_cast<uint32_t>(c.i),
                                static_cast<uint32_t>(c.j), c.bound, touched.data());
            // A false return means the tightening itself exposed a contradiction, so the reference
            // must agree the zone is empty and no closure is attempted.
            if (!tightened) {
                ASSERT_FALSE(nonEmpty);
                continue;
            }
            Matrix byClock = zone;
            // Two routes to the same result: closing through the clocks marked in touched, and
            // closing through clock i and then clock j; each must equal the full reference
            // closure.
            const bool touchedResult = dbmCloseTouched(zone.data(), dim, touched.data());
            const bool clockResult =
                dbmCloseThroughClock(byClock.data(), dim, static_cast<uint32_t>(c.i)) &&
                dbmCloseThroughClock(byClock.data(), dim, static_cast<uint32_t>(c.j));
            ASSERT_EQ(touchedResult, nonEmpty);
            ASSERT_EQ(clockResult, nonEmpty);
            if (nonEmpty) {
                ASSERT_EQ(zone, expected);
                ASSERT_EQ(byClock, expected);
            }
        }
    }
}

TEST(DbmClosure, TighteningReportsContradictionWithoutMarks) {
    const uint32_t dim = 3;
    // Entry [0][1] = le(-3) is 0 - x1 <= -3.
    Matrix zone = oracle::universe(dim);
    at(zone, dim, 0, 1) = le(-3); // x1 >= 3
    std::vector<uint32_t> touched(1, 0);

    // A looser bound changes nothing.
    EXPECT_TRUE(dbmTightenBound(zone.data(), dim, 0, 1, le(-2), touched.data()));
    // le(-2) is the larger raw bound, so nothing is written and no clock is marked.
    EXPECT_EQ(touched[0], 0u);

    // x1 <= 2 contradicts x1 >= 3: the entry is written, nothing else.
    EXPECT_FALSE(dbmTightenBound(zone.data(), dim, 1, 0, le(2), touched.data()));
    // The cycle through x0 and x1 sums to 2 + (-3) = -1 < 0: the new bound is stored, but the
    // diagonal keeps BOUND_LE_ZERO and touched stays clear, so only the return value reports
    // emptiness.
    EXPECT_EQ(at(zone, dim, 1, 0), le(2));
    EXPECT_EQ(at(zone, dim, 1, 1), BOUND_LE_ZERO);
    EXPECT_EQ(touched[0], 0u);

    Matrix other = oracle::universe(dim);
    EXPECT_TRUE(dbmTightenBound(other.data(), dim, 2, 1, lt(4), touched.data()));
    // A real tightening of [2][1] marks both of its clocks, bits 1 and 2, which gives 6.
    EXPECT_EQ(touched[0], (1u << 1) | (1u << 2));
}

// One single-clock scenario: upper and lower are the initial entries [1][0] and [0][1], newUpper
// is then applied to [1][0], and nonEmpty is the expected answer.
struct ConstrainCase {
    const char* name;
    RawBound upper;    // x1 <= ... before
    RawBound lower;    // [0][1] before
    RawBound newUpper; // constraint on [1][0]
    bool nonEmpty;
};

TEST(DbmClosure, ConstrainingSingleClockBounds) {
    // The last two cases sit on the boundary: le(3) with le(-3) is a zero non-strict cycle that
    // leaves only the point x1 = 3, while lt(3) makes the cycle strict and the zone empty.
    const ConstrainCase cases[] = {
        {"looser bound keeps the zone", le(3), BOUND_LE_ZERO, le(5), true},
        {"x <= 2 against x >= 3", BOUND_INFINITY, le(-3), le(2), false},
        {"x < 3 against x >= 3", BOUND_INFINITY, le(-3), lt(3), false},
        {"x <= 3 against x >= 3", BOUND_INFINITY, le(-3), le(3), true},
    };
    for (const ConstrainCase& c : cases) {
        // Each case runs with and without an extra unconstrained clock x2.
        for (uint32_t dim : {2u, 3u}) {
            Matrix zone = oracle::universe(dim);
            at(zone, dim, 1, 0) = c.upper;
            at(zone, dim, 0, 1) = c.lower;
            ASSERT_TRUE(oracle::close(zone, dim));
            const Matrix before = zone;
            EXPECT_EQ(dbmConstrainAndClose(zone.data(), dim, 1, 0, c.newUpper), c.nonEmpty)
                << c.name;
            if (!c.nonEmpty) {
                EXPECT_EQ(at(zone, dim, 1, 1), -1) << c.name;
            } else if (c.newUpper >= c.upper) {
                EXPECT_EQ(zone, before) << c.name;
            } else {
                EXPECT_EQ(at(zone, dim, 1, 0), c.newUpper) << c.name;
            }
            Matrix many = before;
            const Constraint record{1, 0, c.newUpper};
            // Only the emptiness answer of dbmConstrainMany is compared for these cases.
            EXPECT_EQ(dbmConstrainMany(many.data(), dim, &record, 1), c.nonEmpty) << c.name;
        }
    }
}

// Constraining and intersecting keep exactly the points of both operands.
TEST(DbmClosure, ConstrainAndIntersectKeepTheCommonPoints) {
    // Results are checked by meaning here: on the oracle grid, the result's points must be exactly
    // the points lying in both inputs.
    oracle::Random random(5);
    for (uint32_t dim = 2; dim <= 4; ++dim) {
        // Four clocks take the smaller constants so that the grid stays small.
        const int64_t limit = dim == 4 ? 3 : LIMIT;
        const oracle::Grid grid(dim, limit);
        const int rounds = dim == 4 ? 40 : 150;
        for (int round = 0; round < rounds; ++round) {
            const Matrix zone = oracle::randomZone(random, dim, limit);
            const Constraint c = oracle::randomConstraint(random, dim, limit);
            // The constraint on its own as a matrix: the universe with only entry [i][j] set,
            // unclosed, used only for membership.
            Matrix constraint = oracle::universe(dim);
            at(constraint, dim, static_cast<uint32_t>(c.i), static_cast<uint32_t>(c.j)) = c.bound;
            const std::vector<bool> zonePoints = grid.members(zone);
            const std::vector<bool> constraintPoints = grid.members(constraint);

            Matrix constrained = zone;
            const bool nonEmpty =
                dbmConstrainAndClose(constrained.data(), dim, static_cast<uint32_t>(c.i),
                                     static_cast<uint32_t>(c.j), c.bound);
            std::vector<bool> expected(grid.size());
            for (size_t k = 0; k < grid.size(); ++k) {
                expected[k] = zonePoints[k] && constraintPoints[k];
            }
            if (nonEmpty) {
                ASSERT_EQ(grid.members(constrained), expected);
            } else {
                // When an operation reports empty, no grid point may lie in both inputs.
                ASSERT_TRUE(oracle::isEmpty(expected));
            }

            const Matrix other = oracle::randomZone(random, dim, limit);
            const std::vector<bool> otherPoints = grid.members(other);
            Matrix intersection = zone;
            const bool intersects = dbmIntersectWith(intersection.data(), other.data(), dim);
            for (size_t k = 0; k < grid.size(); ++k) {
                expected[k] = zonePoints[k] && otherPoints[k];
            }
            if (intersects) {
                ASSERT_EQ(grid.members(intersection), expected);
            } else {
                ASSERT_TRUE(oracle::isEmpty(expected));
            }
        }
    }
}

} // namespace
