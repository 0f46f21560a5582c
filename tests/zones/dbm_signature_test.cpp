#include "tests/support/zone_oracle.h"
#include "zones/dbm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

using oracle::at;
using oracle::Matrix;

constexpr int64_t SIGNATURE_LIMIT = 4;

// A zone inside m: m with one more random constraint, when that leaves it non-empty.
bool shrink(oracle::Random& random, const Matrix& m, uint32_t dim, Matrix& out) {
    out = m;
    const Constraint c = oracle::randomConstraint(random, dim, SIGNATURE_LIMIT);
    RawBound& entry = at(out, dim, static_cast<uint32_t>(c.i), static_cast<uint32_t>(c.j));
    entry = std::min(entry, c.bound);
    return oracle::close(out, dim);
}

// Bit k mod 64 of the k-th off-diagonal entry, counted here through the pairs in another order
// (columns outer) and mapped back to the row-major index.
uint64_t referenceSignature(const Matrix& m, uint32_t dim) {
    uint64_t bits = 0;
    for (uint32_t j = 0; j < dim; ++j) {
        for (uint32_t i = 0; i < dim; ++i) {
            if (i == j) {
                continue;
            }
            const oracle::Bound b = oracle::decode(at(m, dim, i, j));
            // x_i - x_j can exceed 0 (rows i > 0), or x_j can be 0 (row 0: the bound is <= 0).
            const bool set = i == 0 ? !b.strict && b.constant == 0 : b.infinite || b.constant > 0;
            const uint32_t k = i * (dim - 1) + (j < i ? j : j - 1);
            if (set) {
                bits |= uint64_t{1} << (k % 64);
            }
        }
    }
    return bits;
}

// The signature's bits by a reference written from the bounds' (constant, strictness) form,
// from dim 1 (no bits) to dim 12 (folded past 64 entries).
TEST(DbmInclusionSignature, MatchesReferenceBits) {
    oracle::Random random(7);
    int folded = 0;
    for (uint32_t dim = 1; dim <= 12; ++dim) {
        for (int round = 0; round < 200; ++round) {
            const Matrix m = oracle::randomZone(random, dim, SIGNATURE_LIMIT);
            ASSERT_EQ(referenceSignature(m, dim), dbmInclusionSignature(m.data(), dim))
                << "dim " << dim;
        }
        folded += dim * (dim - 1) > 64 ? 1 : 0;
    }
    EXPECT_EQ(dbmInclusionSignature(oracle::universe(1).data(), 1), 0u);
    EXPECT_GT(folded, 0);
}

// Inclusion (by the reference's test on constraints) never has its signatures excluding it,
// on random pairs and on pairs made inside one another; the signatures do tell most unrelated
// pairs apart.
TEST(DbmInclusionSignature, NeverExcludesAnInclusion) {
    oracle::Random random(11);
    int included = 0;
    int unrelated = 0;
    int excluded = 0;
    for (uint32_t dim = 2; dim <= 10; ++dim) {
        for (int round = 0; round < 300; ++round) {
            const Matrix a = oracle::randomZone(random, dim, SIGNATURE_LIMIT);
            Matrix b = oracle::randomZone(random, dim, SIGNATURE_LIMIT);
            if (round % 2 == 0 && !shrink(random, a, dim, b)) {
                continue;
            }
            const uint64_t sa = dbmInclusionSignature(a.data(), dim);
            const uint64_t sb = dbmInclusionSignature(b.data(), dim);
            const bool aInB = oracle::zoneInside(a, b, dim);
            const bool bInA = oracle::zoneInside(b, a, dim);
            if (aInB) {
                ASSERT_EQ(sa & ~sb, 0u) << "dim " << dim;
            }
            if (bInA) {
                ASSERT_EQ(sb & ~sa, 0u) << "dim " << dim;
            }
            const bool exclude = dbmSignaturesExcludeInclusion(sa, sb);
            ASSERT_EQ(exclude, dbmSignaturesExcludeInclusion(sb, sa));
            if (aInB || bInA) {
                ++included;
                ASSERT_FALSE(exclude) << "dim " << dim;
                ASSERT_NE(dbmCompareRelation(a.data(), b.data(), dim), DBM_RELATION_DIFFERENT);
            } else {
                ++unrelated;
                excluded += exclude ? 1 : 0;
                ASSERT_EQ(dbmCompareRelation(a.data(), b.data(), dim), DBM_RELATION_DIFFERENT);
            }
        }
    }
    EXPECT_GT(included, 500);
    EXPECT_GT(unrelated, 500);
    EXPECT_GT(excluded, unrelated / 4);
}

} // namespace
