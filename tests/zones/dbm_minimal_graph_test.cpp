/*
 * Tests the routine that picks a minimal set of constraints from a closed zone, returned as a
 * bitmask with one bit per matrix entry, and its companion that then drops lower bounds already
 * given by x >= 0. Each selection is checked by rebuilding a matrix from the kept entries only,
 * closing it and comparing it with the zone. Minimality is checked by showing that removing any
 * single kept entry breaks that equality. Zones come from the oracle and from a generator that
 * yields many tight two-way equalities, and a last test probes the bound-magnitude helper.
 */
#include "tests/support/zone_oracle.h"
#include "zones/dbm.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace {

using oracle::at;
using oracle::Matrix;

RawBound le(int32_t c) {
    return makeRawBound(c, false);
}

using Bits = std::vector<uint32_t>;

// Entry (i, j) is bit i * dim + j in row-major order, packed 32 per word from the lowest bit; with
// dim 3, entry (2, 1) is bit 7 of word 0.
bool kept(const Bits& bits, uint32_t dim, uint32_t i, uint32_t j) {
    const uint32_t k = i * dim + j;
    return ((bits[k / 32] >> (k % 32)) & 1) != 0;
}

// Counts every set bit, including bits past dim * dim in the last word, so stray padding bits left
// set would not match the routine's returned count.
uint32_t popcount(const Bits& bits) {
    uint32_t n = 0;
    for (uint32_t w : bits) {
        n += static_cast<uint32_t>(std::popcount(w));
    }
    return n;
}

// Only the diagonal <= 0, without x >= 0.
Matrix nothing(uint32_t dim) {
    Matrix m(static_cast<size_t>(dim) * dim, BOUND_INFINITY);
    for (uint32_t i = 0; i < dim; ++i) {
        at(m, dim, i, i) = BOUND_LE_ZERO;
    }
    return m;
}

// The zone given by the kept constraints of zone on top of base (by default x >= 0 for every
// clock).
Matrix rebuild(const Matrix& zone, uint32_t dim, const Bits& bits, Matrix m) {
    // Kept entries tighten the base by minimum, so base bounds such as x >= 0 stay where the
    // zone's bound is looser; the result must close successfully before the caller compares it.
    for (uint32_t i = 0; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            if (kept(bits, dim, i, j)) {
                at(m, dim, i, j) = std::min(at(m, dim, i, j), at(zone, dim, i, j));
            }
        }
    }
    EXPECT_TRUE(oracle::close(m, dim));
    return m;
}

Matrix rebuild(const Matrix& zone, uint32_t dim, const Bits& bits) {
    return rebuild(zone, dim, bits, oracle::universe(dim));
}

// A closed zone around a random valuation, with many tight differences.
Matrix zoneAround(oracle::Random& random, uint32_t dim, uint32_t n) {
    std::vector<int64_t> v(dim, 0);
    for (uint32_t c = 1; c < dim; ++c) {
        v[c] = oracle::uniform(random, 0, 6);
    }
    Matrix m = oracle::universe(dim);
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t i = static_cast<uint32_t>(oracle::uniform(random, 0, dim - 1));
        const uint32_t j = static_cast<uint32_t>(oracle::uniform(random, 0, dim - 1));
        if (i == j) {
            continue;
        }
        const int64_t slack = oracle::uniform(random, 0, 2);
        const bool strict = slack > 0 && oracle::uniform(random, 0, 1) == 0;
        // The bound is v[i] - v[j] + slack, made strict only when slack > 0, so v always satisfies
        // it and the zone is never empty; slack 0 makes it tight at v, which is how zero cycles
        // arise. Example: v[i] = 4, v[j] = 1, slack 0, non-strict gives raw 2 * 3 + 1 = 7, that is
        // x_i - x_j <= 3.
        at(m, dim, i, j) = std::min(
            at(m, dim, i, j), static_cast<RawBound>(2 * (v[i] - v[j] + slack) + (strict ? 0 : 1)));
    }
    EXPECT_TRUE(oracle::close(m, dim));
    return m;
}

// The kept constraints alone give the zone back and none of them can be left out; with the
// implied lower bounds dropped they give it back on top of x >= 0.
TEST(DbmMinimalGraph, KeepsExactlyTheNeededConstraints) {
    oracle::Random random(31);
    int classes = 0;
    for (uint32_t dim = 2; dim <= 8; ++dim) {
        for (int round = 0; round < 300; ++round) {
            const Matrix zone = round % 2 == 0 ? oracle::randomZone(random, dim, 5)
                                               : zoneAround(random, dim, 3 * dim);
            // Every bit starts set, so the routine must clear each entry it does not keep, padding
            // included.
            Bits bits(dbmMinimalGraphWords(dim), 0xffffffffu);
            const uint32_t count = dbmComputeMinimalGraph(zone.data(), dim, bits.data());
            ASSERT_EQ(count, popcount(bits));
            ASSERT_EQ(rebuild(zone, dim, bits, nothing(dim)), zone);
            // From three clocks up, each kept entry k is removed in turn; the rest, copied over a
            // base with no lower bounds, must fail to close or fail to reproduce the zone.
            if (dim > 2) {
                for (uint32_t k = 0; k < dim * dim; ++k) {
                    if (((bits[k / 32] >> (k % 32)) & 1) == 0) {
                        continue;
                    }
                    Bits fewer = bits;
                    fewer[k / 32] &= ~(1u << (k % 32));
                    Matrix m = nothing(dim);
                    for (uint32_t e = 0; e < dim * dim; ++e) {
                        if (((fewer[e / 32] >> (e % 32)) & 1) != 0) {
                            m[e] = zone[e];
                        }
                    }
                    ASSERT_FALSE(oracle::close(m, dim) && m == zone)
                        << "constraint " << k << " is implied";
                }
            }

            // Takes the first call's count and edits the bitmask in place; the survivors must
            // rebuild the zone over the universe, which supplies x >= 0, and no kept (0, i) entry
            // may be exactly <= 0.
            const uint32_t reduced =
                dbmDropImpliedLowerBounds(zone.data(), dim, bits.data(), count);
            ASSERT_EQ(reduced, popcount(bits));
            ASSERT_EQ(rebuild(zone, dim, bits), zone);
            for (uint32_t i = 1; i < dim; ++i) {
                ASSERT_FALSE(kept(bits, dim, 0, i) && at(zone, dim, 0, i) == BOUND_LE_ZERO);
            }
            for (uint32_t i = 0; i < dim; ++i) {
                for (uint32_t j = i + 1; j < dim; ++j) {
                    // Opposite bounds with negated constants, such as x_i - x_j <= 2 and x_j - x_i
                    // <= -2, fix the difference exactly and form a zero cycle; counting them shows
                    // the generators produce enough of these cases.
                    classes +=
                        boundIsFinite(at(zone, dim, i, j)) &&
                        boundConstant(at(zone, dim, i, j)) == -boundConstant(at(zone, dim, j, i));
                }
            }
        }
    }
    EXPECT_GT(classes, 100); // zero cycles occurred
}

TEST(DbmMinimalGraph, SmallDimensions) {
    Bits bits(1, 0xffffffffu);
    const Matrix one = oracle::universe(1);
    EXPECT_EQ(dbmComputeMinimalGraph(one.data(), 1, bits.data()), 0u);
    EXPECT_EQ(bits[0], 0u);

    Matrix two = oracle::universe(2);
    EXPECT_EQ(dbmComputeMinimalGraph(two.data(), 2, bits.data()), 1u);
    EXPECT_EQ(bits[0], 1u << 1); // (0, 1) even for x >= 0
    // Index 2 is entry (1, 0), adding x1 <= 5 next to the lower bound kept at index 1.
    two[2] = le(5);
    EXPECT_EQ(dbmComputeMinimalGraph(two.data(), 2, bits.data()), 2u);
    EXPECT_EQ(bits[0], (1u << 1) | (1u << 2));
    // Only bit 1 goes, since the universe base already gives x1 >= 0; the upper bound stays.
    EXPECT_EQ(dbmDropImpliedLowerBounds(two.data(), 2, bits.data(), 2), 1u);
    EXPECT_EQ(bits[0], 1u << 2);
}

// x = y (x the lower index): the cycle x -> y -> x, and only x meets the other clocks.
TEST(DbmMinimalGraph, ZeroCycleClassKeepsOneCycle) {
    const uint32_t dim = 4; // x1 = x2, x3 <= x1 - 1, x1 <= 7
    Matrix zone = oracle::universe(dim);
    at(zone, dim, 1, 2) = le(0);
    at(zone, dim, 2, 1) = le(0);
    at(zone, dim, 3, 1) = le(-1);
    at(zone, dim, 1, 0) = le(7);
    ASSERT_TRUE(oracle::close(zone, dim));
    Bits bits(dbmMinimalGraphWords(dim), 0);
    const uint32_t count = dbmComputeMinimalGraph(zone.data(), dim, bits.data());
    // Both directions of the equality are kept, while x2, the higher index, shares no kept entry
    // with clock 0 or x3; those relations go through x1 alone.
    EXPECT_TRUE(kept(bits, dim, 1, 2));
    EXPECT_TRUE(kept(bits, dim, 2, 1));
    for (uint32_t k : {0u, 3u}) {
        EXPECT_FALSE(kept(bits, dim, 2, k));
        EXPECT_FALSE(kept(bits, dim, k, 2));
    }
    EXPECT_TRUE(kept(bits, dim, 3, 1));
    EXPECT_TRUE(kept(bits, dim, 1, 0));
    EXPECT_EQ(rebuild(zone, dim, bits), zone);
    EXPECT_EQ(count, popcount(bits));
}

TEST(DbmMinimalGraph, MagnitudeOfBounds) {
    const uint32_t dim = 2;
    Matrix zone = oracle::universe(dim);
    EXPECT_EQ(dbmMaxBoundMagnitude(zone.data(), dim), 1);
    zone[1] = -32766; // the largest negative 16-bit value
    zone[2] = 32765;
    // Raw entries are written directly; 32766 acts as a threshold on both sides: -32766 and 32765
    // stay below it, while -32767 or 32766 reach it.
    EXPECT_LT(dbmMaxBoundMagnitude(zone.data(), dim), 32766);
    zone[1] = -32767;
    EXPECT_GE(dbmMaxBoundMagnitude(zone.data(), dim), 32766);
    zone[1] = 1;
    zone[2] = 32766;
    EXPECT_GE(dbmMaxBoundMagnitude(zone.data(), dim), 32766);
}

} // namespace
