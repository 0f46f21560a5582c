/*
 * Checks DBM operations against brute-force membership on the oracle's grid of clock valuations:
 * each result must be closed and its grid points must equal the points predicted directly from the
 * input zone. LineOracle makes those predictions for operations that move points along a line,
 * through time or along one clock, by sampling each line at half-grid resolution and caching
 * prefix and suffix hits per line. Further tests cover convex union, the inclusion relation, the
 * pairwise intersection test, relaxing upper bounds, point membership and the initialisers, with
 * small hand-built matrices for edge cases.
 */
#include "tests/support/zone_oracle.h"
#include "zones/dbm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace {

using oracle::at;
using oracle::Grid;
using oracle::le;
using oracle::lt;
using oracle::Matrix;

constexpr int64_t LIMIT = 5;

// Size of LineOracle's point buffers, so grid tests stay at four matrix dimensions or fewer: clock
// 0 plus three clocks.
constexpr uint32_t MAX_DIM = 4;

// Four clocks take the smaller constants so that the grid stays small.
int64_t limitFor(uint32_t dim) {
    return dim == 4 ? 3 : LIMIT;
}

int roundsFor(uint32_t dim) {
    return dim == 4 ? 10 : 100;
}

// Membership along lines of points at half-grid resolution (units of 1/(2 scale)). A line
// through grid point p with direction d holds the points 2p + s d; hits[s] tells whether the
// zone contains the point at position s.
class LineOracle {
  public:
    // Constraints are evaluated at twice the grid scale, so each integer position is a half step;
    // lines run to 4 * top positions, twice the largest grid position, so they reach past the
    // grid. The grid is held by reference and must outlive the oracle.
    LineOracle(const Matrix& zone, const Grid& grid)
        : grid_(grid), constraints_(zone, grid.dim, 2 * grid.scale), reach_(4 * grid.top) {}

    // Delay and past: the direction (1, ..., 1); the line of p starts where its smallest clock
    // is 0 and p sits at position 2 min(p).
    bool inFuture(size_t k) { return along(k, true); }
    // inFuture reads the prefix, because p is in the delayed zone when some earlier point on its
    // line is in the zone; inPast reads the suffix for the converse.
    bool inPast(size_t k) { return along(k, false); }

    // Along clock x: the line starts at x = 0 and p sits at position 2 p[x].
    bool anyValueOf(size_t k, uint32_t x) {
        // lineOf reads x_, so it must be set before each call; hits.front() is the suffix from
        // position 0, true when any value of x on this line lies in the zone.
        x_ = x;
        return lineOf(k, false).hits.front();
    }
    bool atOrAbove(size_t k, uint32_t x) {
        x_ = x;
        const Line& line = lineOf(k, false);
        // The suffix at p's own position: some value of x at or above p[x] is in the zone, which
        // is what freeing the lower bounds of x allows.
        return line.hits[static_cast<size_t>(2 * grid_.point(k)[x])];
    }

  private:
    struct Line {
        std::vector<bool> hits;   // suffix: some position at or after s is in the zone
        std::vector<bool> before; // prefix: some position at or before s is in the zone
    };

    bool along(size_t k, bool upToPoint) {
        const Line& line = lineOf(k, true);
        const int64_t* p = grid_.point(k);
        int64_t low = grid_.top;
        for (uint32_t c = 1; c < grid_.dim; ++c) {
            low = std::min(low, p[c]);
        }
        // Example: p = (0, 3, 1) gives low 1, its line starts at (0, 2, 0) and p sits at position
        // 2.
        const size_t position = static_cast<size_t>(2 * low);
        return upToPoint ? line.before[position] : line.hits[position];
    }

    const Line& lineOf(size_t k, bool diagonal) {
        const int64_t* p = grid_.point(k);
        std::array<int64_t, MAX_DIM> base{};
        std::copy(p, p + grid_.dim, base.begin());
        if (diagonal) {
            int64_t low = grid_.top;
            for (uint32_t c = 1; c < grid_.dim; ++c) {
                low = std::min(low, base[c]);
            }
            for (uint32_t c = 1; c < grid_.dim; ++c) {
                base[c] -= low;
            }
        } else {
            base[x_] = 0;
        }
        // The key tags the line kind, 1 for the diagonal and 2 + x for clock x, then appends the
        // start point's clocks in base top + 1, so distinct lines get distinct keys while start
        // coordinates lie in [0, top].
        int64_t key = diagonal ? 1 : 2 + x_;
        for (uint32_t c = 1; c < grid_.dim; ++c) {
            key = key * (grid_.top + 1) + base[c];
        }
        auto found = lines_.find(key);
        if (found != lines_.end()) {
            // Returned references stay valid across later insertions, since std::unordered_map
            // does not relocate its elements on rehash.
            return found->second;
        }
        Line line;
        line.hits.assign(static_cast<size_t>(reach_ + 1), false);
        line.before.assign(static_cast<size_t>(reach_ + 1), false);
        std::array<int64_t, MAX_DIM> q{};
        // At position s, the diagonal adds s half steps to every clock but the reference clock,
        // while a clock line sets that clock itself to s.
        for (int64_t s = 0; s <= reach_; ++s) {
            for (uint32_t c = 0; c < grid_.dim; ++c) {
                q[c] = 2 * base[c];
            }
            if (diagonal) {
                for (uint32_t c = 1; c < grid_.dim; ++c) {
                    q[c] += s;
                }
            } else {
                q[x_] = s;
            }
            line.hits[static_cast<size_t>(s)] = constraints_.contain(q.data());
        }
        // before is built from the raw hits first; only then is hits overwritten with its suffix,
        // from the second-to-last position down to 0, so the two passes must stay in this order.
        line.before[0] = line.hits[0];
        for (size_t s = 1; s < line.before.size(); ++s) {
            line.before[s] = line.before[s - 1] || line.hits[s];
        }
        for (size_t s = line.hits.size() - 1; s-- > 0;) {
            line.hits[s] = line.hits[s] || line.hits[s + 1];
        }
        return lines_.emplace(key, std::move(line)).first->second;
    }

    const Grid& grid_;
    oracle::Constraints constraints_;
    int64_t reach_;
    uint32_t x_ = 0;
    // Many grid points share a line, so each line is sampled once and then looked up.
    std::unordered_map<int64_t, Line> lines_;
};

template <class Predicate>
std::vector<bool> pointsWhere(const Grid& grid, Predicate predicate) {
    // Indexed like grid.members, so the two vectors compare point by point.
    std::vector<bool> result(grid.size());
    for (size_t k = 0; k < grid.size(); ++k) {
        result[k] = predicate(k, grid.point(k));
    }
    return result;
}

TEST(DbmOperations, DelayAndPastOnGrid) {
    oracle::Random random(11);
    for (uint32_t dim = 2; dim <= 4; ++dim) {
        const Grid grid(dim, limitFor(dim));
        for (int round = 0; round < roundsFor(dim); ++round) {
            const Matrix zone = oracle::randomZone(random, dim, limitFor(dim));
            LineOracle lines(zone, grid);
            Matrix delayed = zone;
            dbmLetTimeElapse(delayed.data(), dim);
            ASSERT_TRUE(oracle::isClosed(delayed, dim));
            ASSERT_TRUE(dbmHasNoUpperBounds(delayed.data(), dim));
            ASSERT_EQ(grid.members(delayed), pointsWhere(grid, [&](size_t k, const int64_t*) {
                          return lines.inFuture(k);
                      }));

            Matrix past = zone;
            dbmComputePast(past.data(), dim);
            ASSERT_TRUE(oracle::isClosed(past, dim));
            ASSERT_EQ(grid.members(past),
                      pointsWhere(grid, [&](size_t k, const int64_t*) { return lines.inPast(k); }));
        }
    }
}

TEST(DbmOperations, ResetFreeCopyAndShiftOnGrid) {
    oracle::Random random(12);
    for (uint32_t dim = 2; dim <= 4; ++dim) {
        const Grid grid(dim, limitFor(dim));
        for (int round = 0; round < roundsFor(dim); ++round) {
            const Matrix zone = oracle::randomZone(random, dim, limitFor(dim));
            LineOracle lines(zone, grid);
            // x is never the reference clock, but y may be 0, in which case copying sets x to 0
            // and the offset sets x to value; scaled is value in grid units.
            const uint32_t x = static_cast<uint32_t>(oracle::uniform(random, 1, dim - 1));
            const uint32_t y = static_cast<uint32_t>(oracle::uniform(random, 0, dim - 1));
            const int32_t value = static_cast<int32_t>(oracle::uniform(random, 0, limitFor(dim)));
            const int64_t scaled = value * grid.scale;

            Matrix freed = zone;
            dbmFreeClock(freed.data(), dim, x);
            ASSERT_TRUE(oracle::isClosed(freed, dim));
            ASSERT_EQ(grid.members(freed), pointsWhere(grid, [&](size_t k, const int64_t*) {
                          return lines.anyValueOf(k, x);
                      }));

            Matrix reset = zone;
            dbmResetClock(reset.data(), dim, x, value);
            ASSERT_TRUE(oracle::isClosed(reset, dim));
            ASSERT_EQ(grid.members(reset), pointsWhere(grid, [&](size_t k, const int64_t* p) {
                          // A reset point has x at the value, and the line along x through it must
                          // meet the input zone.
                          return p[x] == scaled && lines.anyValueOf(k, x);
                      }));

            Matrix copied = zone;
            dbmCopyClock(copied.data(), dim, x, y);
            // Copying a clock onto itself must leave every entry unchanged.
            if (x == y) {
                ASSERT_EQ(copied, zone);
            } else {
                ASSERT_TRUE(oracle::isClosed(copied, dim));
                ASSERT_EQ(grid.members(copied), pointsWhere(grid, [&](size_t k, const int64_t* p) {
                              return p[x] == p[y] && lines.anyValueOf(k, x);
                          }));
            }

            Matrix offset = zone;
            dbmAssignClockOffset(offset.data(), dim, x, y, value);
            if (x != y) {
                ASSERT_TRUE(oracle::isClosed(offset, dim));
                ASSERT_EQ(grid.members(offset), pointsWhere(grid, [&](size_t k, const int64_t* p) {
                              return p[x] == p[y] + scaled && lines.anyValueOf(k, x);
                          }));
            }

            Matrix shifted = zone;
            dbmShiftClock(shifted.data(), dim, x, value);
            ASSERT_TRUE(oracle::isClosed(shifted, dim));
            // The shift is checked by moving each point back by the offset and testing it against
            // the input constraints at the grid's own scale.
            const oracle::Constraints original(zone, dim, grid.scale);
            ASSERT_EQ(grid.members(shifted), pointsWhere(grid, [&](size_t, const int64_t* p) {
                          std::array<int64_t, MAX_DIM> back{};
                          std::copy(p, p + dim, back.begin());
                          back[x] -= scaled;
                          return original.contain(back.data());
                      }));

            Matrix lowered = zone;
            dbmFreeLowerBounds(lowered.data(), dim, x);
            ASSERT_TRUE(oracle::isClosed(lowered, dim));
            ASSERT_EQ(grid.members(lowered), pointsWhere(grid, [&](size_t k, const int64_t*) {
                          return lines.atOrAbove(k, x);
                      }));
        }
    }
}

TEST(DbmOperations, UnionRelationAndIntersectionTestOnGrid) {
    oracle::Random random(13);
    int related = 0;
    int falseIntersections = 0;
    for (uint32_t dim = 2; dim <= 4; ++dim) {
        const Grid grid(dim, limitFor(dim));
        for (int round = 0; round < 2 * roundsFor(dim); ++round) {
            const Matrix a = oracle::randomZone(random, dim, limitFor(dim));
            Matrix b = a;
            // b is an independent zone, a with one extra constraint (a itself if that empties it),
            // a delayed, or a unchanged; the last three make inclusion common.
            switch (oracle::uniform(random, 0, 3)) {
            case 0:
                b = oracle::randomZone(random, dim, limitFor(dim));
                break;
            case 1: {
                const Constraint c = oracle::randomConstraint(random, dim, limitFor(dim));
                if (!dbmConstrainAndClose(b.data(), dim, static_cast<uint32_t>(c.i),
                                          static_cast<uint32_t>(c.j), c.bound)) {
                    b = a;
                }
                break;
            }
            case 2:
                dbmLetTimeElapse(b.data(), dim);
                break;
            default:
                break;
            }
            const std::vector<bool> aPoints = grid.members(a);
            const std::vector<bool> bPoints = grid.members(b);

            Matrix hull = a;
            dbmComputeConvexUnion(hull.data(), b.data(), dim);
            ASSERT_TRUE(oracle::isClosed(hull, dim));
            const std::vector<bool> hullPoints = grid.members(hull);
            ASSERT_TRUE(oracle::isSubset(aPoints, hullPoints));
            ASSERT_TRUE(oracle::isSubset(bPoints, hullPoints));

            // The oracle's inclusion must agree with the grid points; SUPERSET means b lies inside
            // a, SUBSET that a lies inside b.
            const bool aInB = oracle::zoneInside(a, b, dim);
            const bool bInA = oracle::zoneInside(b, a, dim);
            ASSERT_TRUE(!aInB || oracle::isSubset(aPoints, bPoints));
            ASSERT_TRUE(!bInA || oracle::isSubset(bPoints, aPoints));
            const DBMRelation expected =
                (bInA ? DBM_RELATION_SUPERSET : 0) | (aInB ? DBM_RELATION_SUBSET : 0);
            ASSERT_EQ(dbmCompareRelation(a.data(), b.data(), dim), expected);
            // Counts results that are neither different nor equal, showing that one-sided
            // inclusion occurs often.
            related += expected != DBM_RELATION_DIFFERENT && expected != DBM_RELATION_EQUAL;

            const bool disjoint = !oracle::zonesMeet(a, b, dim);
            const bool answer = dbmHaveIntersection(a.data(), b.data(), dim);
            // A false answer must mean the zones really are disjoint, but true may come back for
            // disjoint zones, except with a single clock, where the answer must be exact.
            if (!answer) {
                ASSERT_TRUE(disjoint);
            }
            if (dim == 2) {
                ASSERT_EQ(answer, !disjoint);
            }
            falseIntersections += !answer;
        }
    }
    EXPECT_GT(related, 100);
    // Shows that the false branch, and thus the disjointness check, runs often enough.
    EXPECT_GT(falseIntersections, 20);
}

// The pairwise test misses disjointness that only three clocks together show.
TEST(DbmOperations, IntersectionTestIsPairwise) {
    const uint32_t dim = 4; // clocks x, y, z
    Matrix a = oracle::universe(dim);
    at(a, dim, 0, 1) = le(-1); // x >= 1
    at(a, dim, 2, 3) = le(0);  // y <= z
    Matrix b = oracle::universe(dim);
    at(b, dim, 1, 2) = le(0); // x <= y
    at(b, dim, 3, 0) = le(0); // z <= 0
    ASSERT_TRUE(oracle::close(a, dim));
    ASSERT_TRUE(oracle::close(b, dim));
    Matrix both = a;
    // Together the zones need 1 <= x <= y <= z <= 0, which is empty, yet no single pair of clocks
    // conflicts, so the pairwise test still answers true.
    EXPECT_FALSE(dbmIntersectWith(both.data(), b.data(), dim));
    EXPECT_TRUE(dbmHaveIntersection(a.data(), b.data(), dim));

    Matrix c = oracle::universe(dim);
    at(c, dim, 1, 0) = lt(1); // x < 1
    ASSERT_TRUE(oracle::close(c, dim));
    // c conflicts with a on the bounds of x alone, which the test finds in either argument order.
    EXPECT_FALSE(dbmHaveIntersection(a.data(), c.data(), dim));
    EXPECT_FALSE(dbmHaveIntersection(c.data(), a.data(), dim));
}

TEST(DbmOperations, RelaxedUpperBoundsAddTheirBoundary) {
    oracle::Random random(14);
    for (uint32_t dim = 2; dim <= 4; ++dim) {
        const Grid grid(dim, limitFor(dim));
        for (int round = 0; round < roundsFor(dim); ++round) {
            const Matrix zone = oracle::randomZone(random, dim, limitFor(dim));
            Matrix relaxedConstraints = zone;
            for (uint32_t i = 1; i < dim; ++i) {
                // Setting the low bit turns a strict upper bound into the non-strict one with the
                // same constant and leaves non-strict ones as they are; this matrix, left
                // unclosed, is only used for grid membership.
                if (boundIsFinite(at(relaxedConstraints, dim, i, 0))) {
                    at(relaxedConstraints, dim, i, 0) |= 1;
                }
            }
            Matrix relaxed = zone;
            dbmRelaxUpperBounds(relaxed.data(), dim);
            ASSERT_TRUE(oracle::isClosed(relaxed, dim));
            ASSERT_EQ(grid.members(relaxed), grid.members(relaxedConstraints));
        }
    }
}

TEST(DbmOperations, IntegerPointsAgreeWithConstraints) {
    oracle::Random random(15);
    for (uint32_t dim = 1; dim <= 5; ++dim) {
        for (int round = 0; round < 300; ++round) {
            const Matrix zone = oracle::randomZone(random, dim, limitFor(dim));
            std::vector<int32_t> point(dim, 0);
            std::vector<int64_t> wide(dim, 0);
            std::vector<double> real(dim, 0.0);
            for (uint32_t c = 1; c < dim; ++c) {
                // Values run one past LIMIT, beyond the constants used to build the zone, so some
                // points fall outside.
                point[c] = static_cast<int32_t>(oracle::uniform(random, 0, LIMIT + 1));
                wide[c] = point[c];
                real[c] = point[c];
            }
            // The oracle checks at scale 1, and the integer and real versions must both match it.
            const bool expected = oracle::contains(zone, dim, wide.data(), 1);
            ASSERT_EQ(dbmContainsIntPoint(point.data(), zone.data(), dim), expected);
            ASSERT_EQ(dbmContainsRealPoint(real.data(), zone.data(), dim), expected);
        }
    }
}

TEST(DbmOperations, RealPointTolerance) {
    const uint32_t dim = 2;
    Matrix zone = oracle::universe(dim);
    at(zone, dim, 1, 0) = le(3); // x <= 3
    // A point 1e-11 above a non-strict bound still counts as inside and one 1e-9 above does not,
    // so the comparison allows a tolerance between those two; with the strict bound the boundary
    // itself is outside.
    const double slightlyAbove[2] = {0.0, 3.0 + 1e-11};
    const double clearlyAbove[2] = {0.0, 3.0 + 1e-9};
    EXPECT_TRUE(dbmContainsRealPoint(slightlyAbove, zone.data(), dim));
    EXPECT_FALSE(dbmContainsRealPoint(clearlyAbove, zone.data(), dim));
    at(zone, dim, 1, 0) = lt(3); // x < 3
    const double onBound[2] = {0.0, 3.0};
    const double justBelow[2] = {0.0, 3.0 - 1e-9};
    EXPECT_FALSE(dbmContainsRealPoint(onBound, zone.data(), dim));
    EXPECT_TRUE(dbmContainsRealPoint(justBelow, zone.data(), dim));
    const double huge[2] = {0.0, 1e9};
    EXPECT_TRUE(dbmContainsRealPoint(huge, oracle::universe(dim).data(), dim));
}

TEST(DbmOperations, UniverseAndItsTests) {
    for (uint32_t dim = 1; dim <= 4; ++dim) {
        // Every entry starts at 12345, so the initialiser must write all of them.
        Matrix zone(static_cast<size_t>(dim) * dim, 12345);
        dbmInitUniverse(zone.data(), dim);
        EXPECT_EQ(zone, oracle::universe(dim));
        EXPECT_TRUE(dbmIsUniverse(zone.data(), dim));
        EXPECT_TRUE(dbmHasNoUpperBounds(zone.data(), dim));
        EXPECT_FALSE(dbmHasNegativeDiagonal(zone.data(), dim));
        if (dim >= 2) {
            Matrix smaller = zone;
            ASSERT_TRUE(dbmConstrainAndClose(smaller.data(), dim, dim - 1, 0, le(2)));
            EXPECT_FALSE(dbmIsUniverse(smaller.data(), dim));
            EXPECT_FALSE(dbmHasNoUpperBounds(smaller.data(), dim));
            EXPECT_EQ(dbmCompareRelation(zone.data(), smaller.data(), dim), DBM_RELATION_SUPERSET);
            EXPECT_EQ(dbmCompareRelation(smaller.data(), zone.data(), dim), DBM_RELATION_SUBSET);
            EXPECT_EQ(dbmCompareRelation(smaller.data(), smaller.data(), dim), DBM_RELATION_EQUAL);
            // The last entry is the last clock's diagonal; raw 0 is the strict bound < 0 under the
            // encoding 2c + (strict ? 0 : 1), a negative diagonal.
            smaller[static_cast<size_t>(dim) * dim - 1] = 0;
            EXPECT_TRUE(dbmHasNegativeDiagonal(smaller.data(), dim));
        }
    }
}

// The relation ignores the first and the last diagonal entries.
TEST(DbmOperations, RelationSkipsOuterDiagonalEntries) {
    const uint32_t dim = 3;
    Matrix a = oracle::universe(dim);
    Matrix b = a;
    b[0] = 7;
    b[8] = -5;
    EXPECT_EQ(dbmCompareRelation(a.data(), b.data(), dim), DBM_RELATION_EQUAL);
    // With the strict < 0 on (1, 1), every bound of b is as tight as a's or tighter, which gives
    // SUPERSET, a containing b.
    b[4] = 0; // the middle diagonal entry counts
    EXPECT_EQ(dbmCompareRelation(a.data(), b.data(), dim), DBM_RELATION_SUPERSET);
    Matrix hull = b;
    // The union leaves the target's outer diagonal entries as they were, while the middle one
    // becomes a's BOUND_LE_ZERO.
    dbmComputeConvexUnion(hull.data(), a.data(), dim);
    EXPECT_EQ(hull[0], 7);
    EXPECT_EQ(hull[4], BOUND_LE_ZERO);
    EXPECT_EQ(hull[8], -5);
}

TEST(DbmOperations, SingleClockExamples) {
    const uint32_t dim = 3;
    // x1 = 3, x2 in [1, 4]
    Matrix zone = oracle::universe(dim);
    at(zone, dim, 1, 0) = le(3);
    at(zone, dim, 0, 1) = le(-3);
    at(zone, dim, 2, 0) = le(4);
    at(zone, dim, 0, 2) = le(-1);
    ASSERT_TRUE(oracle::close(zone, dim));

    Matrix delayed = zone;
    dbmLetTimeElapse(delayed.data(), dim);
    for (uint32_t i = 0; i < dim; ++i) {
        // Delay keeps row 0, the lower bounds, and removes the clocks' upper bounds.
        EXPECT_EQ(at(delayed, dim, 0, i), at(zone, dim, 0, i));
    }
    EXPECT_EQ(at(delayed, dim, 1, 0), BOUND_INFINITY);
    EXPECT_EQ(at(delayed, dim, 2, 0), BOUND_INFINITY);

    Matrix single = oracle::universe(2);
    // Index 2 is (1, 0), x <= 3, and index 1 is (0, 1), x >= 3; the past of x = 3 is x in [0, 3],
    // so only the lower bound loosens, to x >= 0.
    single[2] = le(3);
    single[1] = le(-3);
    dbmComputePast(single.data(), 2);
    EXPECT_EQ(single, (Matrix{BOUND_LE_ZERO, BOUND_LE_ZERO, le(3), BOUND_LE_ZERO}));

    Matrix reset = zone;
    dbmResetClock(reset.data(), dim, 2, 0);
    EXPECT_EQ(at(reset, dim, 2, 0), BOUND_LE_ZERO);
    EXPECT_EQ(at(reset, dim, 0, 2), BOUND_LE_ZERO);
    // After the reset x2 equals clock 0, so its row and column repeat those of clock 0.
    for (uint32_t k = 0; k < dim; ++k) {
        EXPECT_EQ(at(reset, dim, 2, k), at(reset, dim, 0, k));
        EXPECT_EQ(at(reset, dim, k, 2), at(reset, dim, k, 0));
    }
}

TEST(DbmOperations, SpecialInitialisers) {
    for (uint32_t dim = 2; dim <= 4; ++dim) {
        const Grid grid(dim, 2);
        for (uint32_t x = 1; x < dim; ++x) {
            // Every entry starts at raw 0, so the initialiser must write all of them.
            Matrix zero(static_cast<size_t>(dim) * dim, 0);
            dbmInitZeroExceptClock(zero.data(), dim, x);
            ASSERT_TRUE(oracle::isClosed(zero, dim));
            // Every clock other than x must be 0, while x may take any grid value.
            ASSERT_EQ(grid.members(zero), pointsWhere(grid, [&](size_t, const int64_t* p) {
                          for (uint32_t c = 1; c < dim; ++c) {
                              if (c != x && p[c] != 0) {
                                  return false;
                              }
                          }
                          return true;
                      }));
        }
        Matrix lowerOnly = oracle::universe(dim);
        at(lowerOnly, dim, 0, 1) = lt(-1);      // x1 > 1
        at(lowerOnly, dim, 1, dim - 1) = le(0); // dropped by the initialiser
        ASSERT_TRUE(oracle::close(lowerOnly, dim));
        Matrix expected = oracle::universe(dim);
        // The expected matrix keeps the closed zone's row 0, so lower bounds implied through the
        // dropped difference stay: with dim 3, closure derives x2 > 1 from x1 > 1 and x1 <= x2.
        // Every other entry goes back to the universe, and with dim 2 the dropped entry is the
        // diagonal (1, 1).
        for (uint32_t j = 0; j < dim; ++j) {
            at(expected, dim, 0, j) = at(lowerOnly, dim, 0, j);
        }
        dbmInitNoBounds(lowerOnly.data(), dim);
        EXPECT_EQ(lowerOnly, expected);
    }
}

} // namespace
