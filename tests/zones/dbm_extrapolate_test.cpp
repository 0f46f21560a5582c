/*
 * Checks four zone extrapolation routines with randomized property tests and hand-built cases. A
 * table of lambdas gives all four routines one signature, so the random tests can loop over it.
 * The max-bound routines ignore the second constant vector. Random closed zones from the oracle
 * and random per-clock constants are passed through each routine. Each result is then compared
 * with its input, with a second pass, and with the other routines' results. The hand-built zones
 * then pin exact bounds and the returned flag for single situations.
 */
#include "tests/support/zone_oracle.h"
#include "zones/dbm.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using oracle::at;
using oracle::le;
using oracle::lt;
using oracle::Matrix;

// Bounds the constants of random zones and of random extrapolation constants.
// LargeConstantsChangeNothing draws its constants above this, so no finite bound of a random zone
// lies beyond them.
constexpr int64_t LIMIT = 5;

using Constants = std::vector<int32_t>;
using Extrapolation = std::function<bool(Matrix&, uint32_t)>;

// Constants 0 to LIMIT, now and then none at all or (when allowed) a negative one; entry 0 is 0.
Constants randomConstants(oracle::Random& random, uint32_t dim, bool negative = true) {
    // Entry 0 belongs to the reference clock and stays 0, so the loop starts at 1.
    Constants constants(dim, 0);
    for (uint32_t k = 1; k < dim; ++k) {
        switch (oracle::uniform(random, 0, 11)) {
        case 0:
        case 1:
            // NO_MAX_BOUND marks a clock with no constant at all, the case
            // InactiveClockLosesItsConstraints pins down.
            constants[k] = NO_MAX_BOUND;
            break;
        case 2:
            // With negative false the value is 0, so the odd rounds of the idempotence test only
            // see constants that are not negative.
            constants[k] = negative ? -1 : 0;
            break;
        default:
            constants[k] = static_cast<int32_t>(oracle::uniform(random, 0, LIMIT));
        }
    }
    return constants;
}

// Pairs a routine with a name, which each failing assertion prints.
struct Variant {
    const char* name;
    // Takes the matrix, its dimension and two constant vectors. The max-bound wrappers read only
    // the first vector, while the lower/upper wrappers pass them as lower and upper.
    std::function<bool(Matrix&, uint32_t, const Constants&, const Constants&)> apply;
};

// The order here is only the order in which the random tests visit the routines.
const Variant variants[] = {
    {"max bounds",
     [](Matrix& m, uint32_t dim, const Constants& max, const Constants&) {
         return dbmExtrapolateMaxBounds(m.data(), dim, max.data());
     }},
    {"max bounds diagonal",
     [](Matrix& m, uint32_t dim, const Constants& max, const Constants&) {
         return dbmExtrapolateMaxBoundsDiagonal(m.data(), dim, max.data());
     }},
    {"lower/upper bounds",
     [](Matrix& m, uint32_t dim, const Constants& lower, const Constants& upper) {
         return dbmExtrapolateLUBounds(m.data(), dim, lower.data(), upper.data());
     }},
    {"lower/upper bounds diagonal",
     [](Matrix& m, uint32_t dim, const Constants& lower, const Constants& upper) {
         return dbmExtrapolateLUBoundsDiagonal(m.data(), dim, lower.data(), upper.data());
     }},
};

// The result contains the input, is closed and, for constants that are not negative, does not
// change when applied again.
TEST(DbmExtrapolate, WidensClosesAndIsIdempotent) {
    // A fixed seed makes every run draw the same zones and constants.
    oracle::Random random(21);
    int widened = 0;
    for (const Variant& variant : variants) {
        for (uint32_t dim = 2; dim <= 7; ++dim) {
            for (int round = 0; round < 300; ++round) {
                // Even rounds may hold a negative constant. The idempotence check below runs only
                // on odd rounds, since NegativeConstantsAreNotIdempotent shows a second pass can
                // widen again.
                const bool negative = round % 2 == 0;
                const Matrix zone = oracle::randomZone(random, dim, LIMIT);
                const Constants lower = randomConstants(random, dim, negative);
                const Constants upper = randomConstants(random, dim, negative);
                Matrix once = zone;
                const bool changed = variant.apply(once, dim, lower, upper);
                ASSERT_TRUE(oracle::isClosed(once, dim)) << variant.name;
                // The input must lie inside the result: extrapolation may only widen a zone.
                ASSERT_TRUE(oracle::zoneInside(zone, once, dim)) << variant.name;
                if (!negative) {
                    Matrix twice = once;
                    variant.apply(twice, dim, lower, upper);
                    ASSERT_EQ(twice, once) << variant.name;
                }
                // Counts runs whose flag came back true. Over 4 variants × 6 dimensions × 300
                // rounds = 7200 runs, the check below demands more than 2000 of them, so the
                // properties are not met only by routines doing nothing.
                widened += changed;
            }
        }
    }
    EXPECT_GT(widened, 2000);
}

// With a negative constant a second pass may widen again: x - y < -1 is raised to x - y < 0
// under y's constant 0, and that constant lies above x's constant -1.
TEST(DbmExtrapolate, NegativeConstantsAreNotIdempotent) {
    const uint32_t dim = 3;
    Matrix zone = oracle::universe(dim);
    at(zone, dim, 0, 1) = le(-1); // x >= 1
    at(zone, dim, 0, 2) = lt(-3); // y > 3
    at(zone, dim, 1, 2) = lt(-1); // x - y < -1
    // Closing fills in the implied bounds, such as x - y < -1 with y > 3 giving x lower bounds
    // consistent with both, before the routine reads the matrix.
    ASSERT_TRUE(oracle::close(zone, dim));
    // Reference 0, x has constant -1, y has constant 0.
    const Constants max = {0, -1, 0};
    dbmExtrapolateMaxBounds(zone.data(), dim, max.data());
    EXPECT_EQ(at(zone, dim, 1, 2), lt(0));
    EXPECT_TRUE(dbmExtrapolateMaxBounds(zone.data(), dim, max.data()));
    EXPECT_EQ(at(zone, dim, 1, 2), BOUND_INFINITY);
}

TEST(DbmExtrapolate, LargeConstantsChangeNothing) {
    oracle::Random random(22);
    for (const Variant& variant : variants) {
        // Starts at dimension 1, so the case without clocks is covered too.
        for (uint32_t dim = 1; dim <= 7; ++dim) {
            for (int round = 0; round < 100; ++round) {
                const Matrix zone = oracle::randomZone(random, dim, LIMIT);
                Constants lower(dim, 0);
                Constants upper(dim, 0);
                for (uint32_t k = 1; k < dim; ++k) {
                    // Every constant lies above LIMIT and so above each finite constant a random
                    // zone can hold, leaving no bound to widen.
                    lower[k] = static_cast<int32_t>(oracle::uniform(random, LIMIT + 1, 1000));
                    upper[k] = static_cast<int32_t>(oracle::uniform(random, LIMIT + 1, 1000));
                }
                Matrix result = zone;
                EXPECT_FALSE(variant.apply(result, dim, lower, upper)) << variant.name;
                ASSERT_EQ(result, zone) << variant.name;
            }
        }
    }
}

TEST(DbmExtrapolate, LowerUpperWithEqualConstantsIsMaxBounds) {
    oracle::Random random(23);
    for (uint32_t dim = 2; dim <= 7; ++dim) {
        for (int round = 0; round < 300; ++round) {
            const Matrix zone = oracle::randomZone(random, dim, LIMIT);
            const Constants max = randomConstants(random, dim);
            Matrix byMax = zone;
            Matrix byLowerUpper = zone;
            dbmExtrapolateMaxBounds(byMax.data(), dim, max.data());
            // The same vector serves as both lower and upper constants, so the lower/upper routine
            // must reduce to the max-bound one.
            dbmExtrapolateLUBounds(byLowerUpper.data(), dim, max.data(), max.data());
            ASSERT_EQ(byLowerUpper, byMax);
            // Both copies are reset from the input before the diagonal routines run on them.
            byMax = zone;
            byLowerUpper = zone;
            dbmExtrapolateMaxBoundsDiagonal(byMax.data(), dim, max.data());
            dbmExtrapolateLUBoundsDiagonal(byLowerUpper.data(), dim, max.data(), max.data());
            ASSERT_EQ(byLowerUpper, byMax);
        }
    }
}

// Smaller constants never give a smaller zone, and the diagonal variants are coarser.
TEST(DbmExtrapolate, SmallerConstantsAndDiagonalVariantsAreCoarser) {
    oracle::Random random(24);
    for (uint32_t dim = 2; dim <= 6; ++dim) {
        for (int round = 0; round < 300; ++round) {
            const Matrix zone = oracle::randomZone(random, dim, LIMIT);
            Constants max(dim, 0);
            Constants lower(dim, 0);
            Constants upper(dim, 0);
            for (uint32_t k = 1; k < dim; ++k) {
                max[k] = static_cast<int32_t>(oracle::uniform(random, 0, LIMIT));
                // Lower and upper constants are drawn from 0 to max[k], so they never exceed the
                // max constant of the same clock.
                lower[k] = static_cast<int32_t>(oracle::uniform(random, 0, max[k]));
                upper[k] = static_cast<int32_t>(oracle::uniform(random, 0, max[k]));
            }
            Matrix byMax = zone;
            Matrix byMaxDiagonal = zone;
            Matrix byLowerUpper = zone;
            Matrix byLowerUpperDiagonal = zone;
            dbmExtrapolateMaxBounds(byMax.data(), dim, max.data());
            dbmExtrapolateMaxBoundsDiagonal(byMaxDiagonal.data(), dim, max.data());
            dbmExtrapolateLUBounds(byLowerUpper.data(), dim, lower.data(), upper.data());
            dbmExtrapolateLUBoundsDiagonal(byLowerUpperDiagonal.data(), dim, lower.data(),
                                           upper.data());
            // byLowerUpper must contain byMax (smaller constants give a coarser zone), and each
            // diagonal routine must contain its plain counterpart. The last line chains both
            // relations.
            ASSERT_TRUE(oracle::zoneInside(byMax, byLowerUpper, dim));
            ASSERT_TRUE(oracle::zoneInside(byMax, byMaxDiagonal, dim));
            ASSERT_TRUE(oracle::zoneInside(byMaxDiagonal, byLowerUpperDiagonal, dim));
            ASSERT_TRUE(oracle::zoneInside(byLowerUpper, byLowerUpperDiagonal, dim));
        }
    }
}

TEST(DbmExtrapolate, OneClockAboveItsConstant) {
    // x has constant 5.
    const Constants max = {0, 5};
    for (bool diagonal : {false, true}) {
        Matrix zone = oracle::universe(2);
        // In dimension 2, index 1 is entry (0, 1), the negated lower bound of x, and index 2 is
        // entry (1, 0), its upper bound.
        zone[1] = le(-7); // x >= 7
        Matrix expected = oracle::universe(2);
        // The lower bound 7 lies above the constant 5, so it becomes the strict bound x > 5,
        // stored as lt(-5).
        expected[1] = lt(-5); // x > 5
        EXPECT_TRUE(diagonal ? dbmExtrapolateMaxBoundsDiagonal(zone.data(), 2, max.data())
                             : dbmExtrapolateMaxBounds(zone.data(), 2, max.data()));
        EXPECT_EQ(zone, expected);

        Matrix inside = oracle::universe(2);
        // Both bounds stay within the constant 5, so neither routine may touch the zone, and each
        // must return false.
        inside[1] = le(-3); // 3 <= x <= 4
        inside[2] = le(4);
        const Matrix before = inside;
        EXPECT_FALSE(diagonal ? dbmExtrapolateMaxBoundsDiagonal(inside.data(), 2, max.data())
                              : dbmExtrapolateMaxBounds(inside.data(), 2, max.data()));
        EXPECT_EQ(inside, before);
    }
}

TEST(DbmExtrapolate, DifferencesBeyondTheConstants) {
    const uint32_t dim = 3;
    const Constants max = {0, 5, 5};
    Matrix far = oracle::universe(dim);
    // The bound 8 lies above x's constant 5, so it is dropped. Every other bound of the closed
    // zone is already open, so the result is the universe.
    at(far, dim, 1, 2) = le(8); // x - y <= 8
    ASSERT_TRUE(oracle::close(far, dim));
    dbmExtrapolateMaxBounds(far.data(), dim, max.data());
    EXPECT_EQ(far, oracle::universe(dim));

    Matrix below = oracle::universe(dim);
    // -7 lies below -5, the negated constant of y, so the bound is raised to x - y < -5. With x >=
    // 0 this gives y > 5, which is why entry (0, 2) reads lt(-5).
    at(below, dim, 1, 2) = le(-7); // x - y <= -7
    ASSERT_TRUE(oracle::close(below, dim));
    dbmExtrapolateMaxBounds(below.data(), dim, max.data());
    EXPECT_EQ(at(below, dim, 1, 2), lt(-5));
    EXPECT_EQ(at(below, dim, 0, 2), lt(-5));
}

// A clock without constants keeps only x >= 0; its column is taken from column 0 without a
// closure.
TEST(DbmExtrapolate, InactiveClockLosesItsConstraints) {
    const uint32_t dim = 3;
    // x has constant 100, y has none.
    const Constants max = {0, 100, NO_MAX_BOUND};
    Matrix zone = oracle::universe(dim);
    at(zone, dim, 1, 0) = le(9);  // x <= 9
    at(zone, dim, 0, 2) = le(-2); // y >= 2
    at(zone, dim, 1, 2) = lt(3);  // x - y < 3
    ASSERT_TRUE(oracle::close(zone, dim));
    Matrix result = zone;
    EXPECT_FALSE(dbmExtrapolateMaxBounds(result.data(), dim, max.data()));
    EXPECT_EQ(at(result, dim, 0, 2), BOUND_LE_ZERO);
    // y's column is taken from column 0, so x - y <= 9 here. That is x's upper bound, the bound y
    // >= 0 allows.
    EXPECT_EQ(at(result, dim, 1, 2), at(zone, dim, 1, 0));
    EXPECT_EQ(at(result, dim, 2, 0), BOUND_INFINITY);
    EXPECT_EQ(at(result, dim, 2, 1), BOUND_INFINITY);
    EXPECT_EQ(at(result, dim, 1, 0), at(zone, dim, 1, 0));

    Matrix diagonal = zone;
    // For this zone the diagonal routine must give the same matrix as freeing clock y.
    EXPECT_TRUE(dbmExtrapolateMaxBoundsDiagonal(diagonal.data(), dim, max.data()));
    Matrix expected = zone;
    dbmFreeClock(expected.data(), dim, 2);
    EXPECT_EQ(diagonal, expected);
}

// A clock cut loose by the diagonal variants keeps only its new lower bound.
TEST(DbmExtrapolate, CutClockKeepsOnlyItsLowerBound) {
    const uint32_t dim = 3;
    Matrix zone = oracle::universe(dim);
    at(zone, dim, 0, 1) = le(-8); // x >= 8
    at(zone, dim, 1, 2) = le(7);  // x - y <= 7
    at(zone, dim, 2, 1) = le(-6); // y - x <= -6
    at(zone, dim, 2, 0) = le(4);  // y <= 4
    ASSERT_TRUE(oracle::close(zone, dim));
    // x's constant 5 lies below its lower bound 8; y's constant 10 covers all of y's bounds.
    const Constants max = {0, 5, 10};
    Matrix diagonal = zone;
    // x >= 8 exceeds 5, so x is cut loose. The expected zone keeps x > 5, y >= 1 (from x - y <= 7
    // and x >= 8), and y <= 4, then closes.
    EXPECT_TRUE(dbmExtrapolateMaxBoundsDiagonal(diagonal.data(), dim, max.data()));
    Matrix expected = oracle::universe(dim);
    at(expected, dim, 0, 1) = lt(-5);
    at(expected, dim, 0, 2) = at(zone, dim, 0, 2); // y >= 1, implied before the cut
    at(expected, dim, 2, 0) = le(4);
    ASSERT_TRUE(oracle::close(expected, dim)); // y - x < -1 follows again
    EXPECT_EQ(diagonal, expected);

    // Lower/upper: x's row goes with lower[x], its column and lower bound with upper[x].
    const Constants lower = {0, 5, 10};
    // Only x's lower constant 5 lies below its bound 8; upper 20 lies above both 8 and 6.
    const Constants upper = {0, 20, 10};
    Matrix rowOnly = zone;
    EXPECT_TRUE(dbmExtrapolateLUBoundsDiagonal(rowOnly.data(), dim, lower.data(), upper.data()));
    // Every entry of x's row other than its diagonal must be open, because the row goes with
    // lower[x] = 5.
    for (uint32_t k = 0; k < dim; ++k) {
        if (k != 1) {
            EXPECT_EQ(at(rowOnly, dim, 1, k), BOUND_INFINITY);
        }
    }
    // x's column goes with upper[x] = 20, so x >= 8 and y - x <= -6 survive unchanged.
    EXPECT_EQ(at(rowOnly, dim, 0, 1), le(-8));
    EXPECT_EQ(at(rowOnly, dim, 2, 1), le(-6));
}

TEST(DbmExtrapolate, SmallDimensionsAreLeftAlone) {
    // With dimension 1 there is only the reference clock. Each routine must return false and leave
    // the single entry as it was.
    const Constants max = {0};
    Matrix one = {BOUND_LE_ZERO};
    EXPECT_FALSE(dbmExtrapolateMaxBounds(one.data(), 1, max.data()));
    EXPECT_FALSE(dbmExtrapolateMaxBoundsDiagonal(one.data(), 1, max.data()));
    EXPECT_FALSE(dbmExtrapolateLUBounds(one.data(), 1, max.data(), max.data()));
    EXPECT_FALSE(dbmExtrapolateLUBoundsDiagonal(one.data(), 1, max.data(), max.data()));
    EXPECT_EQ(one, Matrix{BOUND_LE_ZERO});
}

} // namespace
