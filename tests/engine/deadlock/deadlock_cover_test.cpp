// The union test of the deadlock shortcut against the diagram package: a
// zone minus the union of a list of zones, as a diagram, is empty exactly
// when the test answers covered; notCovered only where it is not empty.
#include "diagrams/cdd.h"
#include "diagrams/cdd_handle.h"
#include "engine/deadlock/deadlock_cover.h"
#include "tests/support/zone_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using oracle::Matrix;

bool diagramCovers(const Matrix& zone, const std::vector<Matrix>& list, uint32_t dim) {
    cdd::CddHandle rest(zone.data(), static_cast<int>(dim));
    for (const Matrix& other : list) {
        const cdd::CddHandle part(other.data(), static_cast<int>(dim));
        rest = cdd::cddMinus(rest.ref(), part.ref());
    }
    rest = cdd::cddRemoveInfeasiblePaths(rest.ref());
    return rest.ref() == cdd::cddFalse;
}

// The zone cut in two by a random constraint, each half closed; an empty
// half is left out.
void addHalves(oracle::Random& random, const Matrix& zone, uint32_t dim, std::vector<Matrix>& out) {
    const Constraint c = oracle::randomConstraint(random, dim, 4);
    Matrix inside = zone;
    RawBound& in = oracle::at(inside, dim, static_cast<uint32_t>(c.i), static_cast<uint32_t>(c.j));
    in = std::min(in, c.bound);
    Matrix outside = zone;
    RawBound& out2 =
        oracle::at(outside, dim, static_cast<uint32_t>(c.j), static_cast<uint32_t>(c.i));
    out2 = std::min(out2, negateBound(c.bound));
    for (Matrix* half : {&inside, &outside}) {
        if (oracle::close(*half, dim)) {
            out.push_back(*half);
        }
    }
}

std::vector<RawBound> flat(const std::vector<Matrix>& list) {
    std::vector<RawBound> all;
    for (const Matrix& m : list) {
        all.insert(all.end(), m.begin(), m.end());
    }
    return all;
}

class DeadlockUnionCover : public testing::Test {
  protected:
    void TearDown() override { cdd::cddShutdownPackage(); }
};

TEST_F(DeadlockUnionCover, AgreesWithTheDiagramOnRandomZones) {
    oracle::Random random(2026);
    ZoneUnionCover cover;
    int covered = 0;
    int notCovered = 0;
    for (uint32_t dim = 2; dim <= 4; ++dim) {
        cdd::cddShutdownPackage();
        cdd::cddInitPackage(64, 10000, 10000);
        cdd::cddAddClocks(static_cast<int>(dim));
        for (int round = 0; round < 400; ++round) {
            const Matrix zone = oracle::randomZone(random, dim, 4);
            std::vector<Matrix> list;
            // Halves of the zone, of a half, and random zones: lists that
            // cover, that just fail to, and that miss.
            const int shape = static_cast<int>(oracle::uniform(random, 0, 3));
            if (shape <= 1) {
                addHalves(random, zone, dim, list);
                if (shape == 1 && !list.empty()) {
                    const Matrix first = list.front();
                    list.erase(list.begin());
                    addHalves(random, first, dim, list);
                }
            }
            const int extra = static_cast<int>(oracle::uniform(random, 0, 3));
            for (int k = 0; k < extra; ++k) {
                list.push_back(oracle::randomZone(random, dim, 4));
            }
            if (shape == 2 && list.size() > 1) {
                list.pop_back();
            }
            const std::vector<RawBound> zones = flat(list);
            const ZoneUnionCover::Answer answer =
                cover.test(zone.data(), zones.data(), list.size(), dim);
            const bool expected = diagramCovers(zone, list, dim);
            ASSERT_NE(answer, ZoneUnionCover::Answer::undecided) << "few zones stay in budget";
            EXPECT_EQ(answer == ZoneUnionCover::Answer::covered, expected)
                << "dim " << dim << " round " << round;
            (expected ? covered : notCovered) += 1;
        }
    }
    EXPECT_GT(covered, 200);
    EXPECT_GT(notCovered, 200);
}

// Many small zones that together cover: the budget ends the test as
// undecided rather than answering wrongly.
TEST_F(DeadlockUnionCover, PastTheBudgetIsUndecided) {
    const uint32_t dim = 3;
    const int n = 40; // x and y in [0, n], unit squares
    Matrix zone = oracle::universe(dim);
    oracle::at(zone, dim, 1, 0) = oracle::le(n);
    oracle::at(zone, dim, 2, 0) = oracle::le(n);
    ASSERT_TRUE(oracle::close(zone, dim));
    std::vector<Matrix> squares;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            Matrix square = oracle::universe(dim);
            oracle::at(square, dim, 1, 0) = oracle::le(x + 1);
            oracle::at(square, dim, 0, 1) = oracle::le(-x);
            oracle::at(square, dim, 2, 0) = oracle::le(y + 1);
            oracle::at(square, dim, 0, 2) = oracle::le(-y);
            ASSERT_TRUE(oracle::close(square, dim));
            squares.push_back(square);
        }
    }
    const std::vector<RawBound> zones = flat(squares);
    ZoneUnionCover cover;
    EXPECT_EQ(cover.test(zone.data(), zones.data(), squares.size(), dim),
              ZoneUnionCover::Answer::undecided);
    // Without the last square the answer is still not "covered".
    EXPECT_NE(cover.test(zone.data(), zones.data(), squares.size() - 1, dim),
              ZoneUnionCover::Answer::covered);
    // A small corner of it is decided.
    Matrix corner = oracle::universe(dim);
    oracle::at(corner, dim, 1, 0) = oracle::le(2);
    oracle::at(corner, dim, 2, 0) = oracle::le(2);
    ASSERT_TRUE(oracle::close(corner, dim));
    EXPECT_EQ(cover.test(corner.data(), zones.data(), squares.size(), dim),
              ZoneUnionCover::Answer::covered);
}

} // namespace
