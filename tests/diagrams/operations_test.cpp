/*
 * Checks the clock decision diagram operations three ways: against each other, against direct
 * evaluation on grid points, and against the package's own bookkeeping. Each test starts the
 * package through the fixture with a given number of clocks. It builds diagrams from single zones
 * or random unions held in CddHandle objects and compares results by reference, expecting equal
 * sets built by different routes to be one reference. Extraction is run in loops with a cap, so a
 * non-ending extraction fails a count instead of hanging. Census calls list the live handles and
 * expect no problems and no unreferenced nodes.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cdd_test_support.h"
#include "diagrams/cdd_error.h"

using namespace cddtest;

namespace {

class CddOperationsTest : public PackageFixture {};

// The union of count random zones, held in the returned handle.
CddHandle randomUnion(std::mt19937& rng, int dim, int count, int maxConstant) {
    // Starting from false, the empty set, makes count 0 return false; each pass ORs one more zone
    // in, so count 2 gives false or z1 or z2.
    CddHandle u(cddFalse);
    for (int k = 0; k < count; ++k) {
        CddHandle z(randomZone(rng, dim, maxConstant).data(), dim);
        // Assigning a new handle to u drops the previous union, leaving only the latest one
        // referenced.
        u = CddHandle(cddOr(u.ref(), z.ref()));
    }
    return u;
}

TEST_F(CddOperationsTest, ApplyShortcuts) {
    startPackage(3);
    std::mt19937 rng(1);
    CddHandle x = randomUnion(rng, 3, 2, 3);
    CddHandle y = randomUnion(rng, 3, 2, 3);
    // x xor x and x and not x must both come back as the false reference itself, not just an
    // equivalent diagram.
    EXPECT_EQ(cddApplyOperation(x.ref(), x.ref(), CDD_XOR), cddFalse);
    EXPECT_EQ(cddApplyOperation(x.ref(), cddNegate(x.ref()), CDD_AND), cddFalse);
    EXPECT_EQ(cddApplyOperation(x.ref(), cddTrue, CDD_AND), x.ref());
    // true xor x equals the negation of x as a reference.
    EXPECT_EQ(cddApplyOperation(cddTrue, x.ref(), CDD_XOR), cddNegate(x.ref()));
    CddHandle xy(cddAnd(x.ref(), y.ref()));
    // The order of the operands of AND must not change the resulting reference.
    EXPECT_EQ(cddAnd(y.ref(), x.ref()), xy.ref());
}

TEST_F(CddOperationsTest, ZoneDiagramShapes) {
    startPackage(2);
    Zone z = universe(2);
    // Entry i * dim + j bounds x_i - x_j, so row 1, column 0 gives x1 <= 3 and the next line gives
    // -x1 <= -1, that is x1 >= 1.
    z[1 * 2 + 0] = le(3);
    z[0 * 2 + 1] = le(-1);
    CddHandle d(z.data(), 2);
    ASSERT_FALSE(cddIsTerminal(d.ref()));
    // The root reference of this zone diagram is expected to have its low bit clear.
    EXPECT_EQ(d.ref() & 1u, 0u);
    CddNode* node = nodeAt(d.ref());
    EXPECT_EQ(levelOf(node), 0u);
    // The single clock level splits into three intervals: below 1 (strict upper bound 1) to false,
    // 1 to 3 to true, and above 3 up to INF to false.
    ASSERT_EQ(intervalCountOf(node), 3);
    const CddPair* pairs = pairsOf(node);
    EXPECT_EQ(pairs[0].child, cddFalse);
    EXPECT_EQ(pairs[0].upper, lt(1));
    EXPECT_EQ(pairs[1].child, cddTrue);
    EXPECT_EQ(pairs[1].upper, le(3));
    EXPECT_EQ(pairs[2].child, cddFalse);
    EXPECT_EQ(pairs[2].upper, INF);
    // No constraint kept: the whole space.
    RawBound one[1] = {le(0)};
    // With only the reference clock there is no constraint to encode, so the diagram is true.
    EXPECT_EQ(cddMakeFromDbm(one, 1), cddTrue);
}

TEST_F(CddOperationsTest, ExtractingAZoneDiagramGivesTheZoneBack) {
    std::mt19937 rng(2);
    for (int dim = 2; dim <= 5; ++dim) {
        startPackage(dim);
        for (int trial = 0; trial < 30; ++trial) {
            Zone z = randomZone(rng, dim, 4);
            CddHandle d(z.data(), dim);
            Zone out(z.size());
            // The zone is written into out and the returned diagram is what remains. For a single
            // zone diagram the zone comes back unchanged and nothing remains.
            CddHandle rest(cddExtractDbm(d.ref(), out.data(), dim));
            EXPECT_EQ(out, z) << "dim " << dim << " trial " << trial;
            EXPECT_EQ(rest.ref(), cddFalse);
        }
        // From true: the universe zone, and true without it.
        Zone out(static_cast<size_t>(dim * dim));
        {
            CddHandle fromTrue(cddExtractDbm(cddTrue, out.data(), dim));
            EXPECT_EQ(out, universe(dim));
            // Extracting from true yields the universe zone, and the remainder is expected to
            // equal the negation of the universe's own diagram.
            EXPECT_EQ(fromTrue.ref(), cddNegate(cddMakeFromDbm(universe(dim).data(), dim)));
            EXPECT_EQ(cddExtractDbm(cddFalse, out.data(), dim), cddFalse);
        }
        // Shutting down after each dimension lets the next pass restart the package with one clock
        // more.
        cddShutdownPackage();
    }
}

// Without any clock but the reference clock every zone is true: extraction
// must still end, or enumerating a zone of such a model never stops.
TEST_F(CddOperationsTest, ExtractionOverTheReferenceClockAloneEnds) {
    startPackage(1);
    RawBound zone[1] = {le(0)};
    CddHandle rest(cddTrue);
    int zones = 0;
    // The cap of 3 turns a non-ending extraction into a failed count rather than a hang.
    while (rest.ref() != cddFalse && zones < 3) {
        rest = CddHandle(cddExtractDbm(rest.ref(), zone, 1));
        rest = CddHandle(cddRemoveInfeasiblePaths(rest.ref()));
        EXPECT_EQ(zone[0], le(0));
        ++zones;
    }
    // Exactly one zone, the trivial one, comes out before the rest becomes false.
    EXPECT_EQ(zones, 1);
    EXPECT_EQ(rest.ref(), cddFalse);
}

TEST_F(CddOperationsTest, DisjointZonesNeedInfeasiblePathRemoval) {
    startPackage(3);
    Zone a = universe(3);
    // Zone a holds x1 <= 1 and x2 <= x1, so x2 <= 1 follows. Zone b below needs x2 >= 3, so the
    // two zones share no point.
    a[1 * 3 + 0] = le(1); // x1 <= 1
    a[2 * 3 + 1] = le(0); // x2 - x1 <= 0
    ASSERT_TRUE(closeZone(a, 3));
    Zone b = universe(3);
    b[0 * 3 + 2] = le(-3); // x2 >= 3
    ASSERT_TRUE(closeZone(b, 3));
    CddHandle da(a.data(), 3);
    CddHandle db(b.data(), 3);
    CddHandle both(cddAnd(da.ref(), db.ref()));
    // AND keeps paths whose constraints sit on different levels and contradict only when combined,
    // so the result is not yet false.
    EXPECT_NE(both.ref(), cddFalse);
    // Removing the infeasible paths turns the empty intersection into false.
    EXPECT_EQ(cddRemoveInfeasiblePaths(both.ref()), cddFalse);
    // A diagram without infeasible paths comes back as it is.
    EXPECT_EQ(cddRemoveInfeasiblePaths(da.ref()), da.ref());
    // The union has one: x1 < 0 with 0 <= x2 <= x1, which the zones' own
    // constraints do not exclude on their own paths.
    CddHandle either(cddOr(da.ref(), db.ref()));
    CddHandle reduced(cddRemoveInfeasiblePaths(either.ref()));
    // Reduction changes the union's diagram, and a second reduction leaves the reduced one as it
    // is.
    EXPECT_NE(reduced.ref(), either.ref());
    EXPECT_EQ(cddRemoveInfeasiblePaths(reduced.ref()), reduced.ref());
}

// Pointwise comparison of the operations with the set operations they stand
// for, on the grid of step 1/(dim + 1), and the identities that canonical
// diagrams must give as equal references.
class CddBruteForceTest : public PackageFixture, public testing::WithParamInterface<int> {};

TEST_P(CddBruteForceTest, OperationsMatchPointwise) {
    const int dim = GetParam();
    // Grid coordinates are integers divided by scale, so dim 3 samples at steps of 1/4.
    const long scale = dim + 1;
    const int maxConstant = 3;
    // Fewer trials for more clocks keep the larger dimensions' run time down.
    const int trials = dim == 3 ? 60 : (dim == 4 ? 40 : 25);
    startPackage(dim);
    std::mt19937 rng(static_cast<unsigned>(100 + dim));
    std::vector<std::vector<long>> points =
        gridPoints(dim, scale, maxConstant + 1, rng, dim == 5 ? 12000 : 40000);
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        // Union sizes vary with the trial: a takes 1 + trial % 4 zones and b takes 1 + (trial / 4)
        // % 3. Trial 5, for example, gives two zones each.
        CddHandle a = randomUnion(rng, dim, 1 + trial % 4, maxConstant);
        CddHandle b = randomUnion(rng, dim, 1 + (trial / 4) % 3, maxConstant);
        CddHandle both(cddAnd(a.ref(), b.ref()));
        CddHandle differ(cddXor(a.ref(), b.ref()));
        CddHandle minus(cddMinus(a.ref(), b.ref()));
        CddHandle either(cddOr(a.ref(), b.ref()));
        for (const std::vector<long>& p : points) {
            bool x = evaluate(a.ref(), p, scale);
            bool y = evaluate(b.ref(), p, scale);
            // Each point must lie in the intersection, exclusive or, difference, union and
            // negation exactly as the set operations on a and b say.
            ASSERT_EQ(evaluate(both.ref(), p, scale), x && y);
            ASSERT_EQ(evaluate(differ.ref(), p, scale), x != y);
            ASSERT_EQ(evaluate(minus.ref(), p, scale), x && !y);
            ASSERT_EQ(evaluate(either.ref(), p, scale), x || y);
            ASSERT_EQ(evaluate(cddNegate(a.ref()), p, scale), !x);
        }
        // Equal sets built in different ways are one reference.
        EXPECT_EQ(cddXor(b.ref(), a.ref()), differ.ref());
        EXPECT_EQ(cddAnd(b.ref(), a.ref()), both.ref());
        CddHandle notB(cddNegate(b.ref()));
        CddHandle left(cddAnd(a.ref(), notB.ref()));
        CddHandle right(cddAnd(cddNegate(a.ref()), b.ref()));
        EXPECT_EQ(cddOr(left.ref(), right.ref()), differ.ref());
        EXPECT_EQ(cddOr(minus.ref(), both.ref()), a.ref());
        EXPECT_EQ(cddNegate(cddAnd(cddNegate(a.ref()), cddNegate(b.ref()))), either.ref());

        // For each source, reduction must be idempotent, keep every grid point's answer and leave
        // only paths whose constraints close to a non-empty zone, on paths to true and to false
        // alike.
        for (CddRef source : {a.ref(), both.ref(), minus.ref(), differ.ref()}) {
            CddHandle reduced(cddRemoveInfeasiblePaths(source));
            EXPECT_EQ(cddRemoveInfeasiblePaths(reduced.ref()), reduced.ref());
            for (const std::vector<long>& p : points) {
                ASSERT_EQ(evaluate(reduced.ref(), p, scale), evaluate(source, p, scale));
            }
            for (bool toTrue : {true, false}) {
                for (Zone path : pathsOf(reduced.ref(), dim, toTrue)) {
                    ASSERT_TRUE(closeZone(path, dim)) << "an infeasible path is left";
                }
            }
        }

        // Extraction: disjoint, non-empty, closed zones whose union is the diagram.
        CddHandle rest(cddRemoveInfeasiblePaths(minus.ref()));
        // whole keeps the reduced difference for the final coverage check, since rest is
        // overwritten by each extraction.
        CddHandle whole = rest;
        std::vector<Zone> zones;
        while (rest.ref() != cddFalse) {
            // A cap of 500 zones stops a non-ending extraction.
            ASSERT_LT(zones.size(), 500u);
            Zone z(static_cast<size_t>(dim * dim));
            rest = CddHandle(cddExtractDbm(rest.ref(), z.data(), dim));
            // Reducing after each extraction keeps the next extracted zone from coming from an
            // infeasible path.
            rest = CddHandle(cddRemoveInfeasiblePaths(rest.ref()));
            Zone closed = z;
            ASSERT_TRUE(closeZone(closed, dim)) << "empty zone extracted";
            // Closing a copy must change nothing, so each extracted zone is already closed as well
            // as non-empty.
            ASSERT_EQ(closed, z) << "extracted zone not closed";
            for (const Zone& other : zones) {
                Zone meet = z;
                for (size_t k = 0; k < meet.size(); ++k) {
                    // The pointwise minimum of two zones' bounds is their intersection. Its
                    // closure failing shows the two zones are disjoint.
                    meet[k] = std::min(meet[k], other[k]);
                }
                ASSERT_FALSE(closeZone(meet, dim)) << "extracted zones overlap";
            }
            zones.push_back(z);
        }
        for (const std::vector<long>& p : points) {
            bool inside = false;
            for (const Zone& z : zones) {
                inside = inside || zoneContains(z, dim, p, scale);
            }
            // The extracted zones together must contain exactly the grid points of the reduced
            // difference.
            ASSERT_EQ(inside, evaluate(whole.ref(), p, scale));
        }
        // Every handle still alive is listed, so any other live node counts as unreferenced.
        PackageCensus c =
            census({a.ref(), b.ref(), both.ref(), differ.ref(), minus.ref(), either.ref(),
                    notB.ref(), left.ref(), right.ref(), rest.ref(), whole.ref()});
        EXPECT_TRUE(c.problems.empty()) << describe(c);
        EXPECT_EQ(c.unreferenced, 0u);
    }
}

// Runs the brute-force suite with 3, 4 and 5 clocks, counting the reference clock.
INSTANTIATE_TEST_SUITE_P(Clocks, CddBruteForceTest, testing::Values(3, 4, 5));

// Zones 3k <= x1 <= 3k + 1 need two intervals each at level 0: the 32nd
// union needs 65 and fails as a whole, leaving the package as it was.
TEST_F(CddOperationsTest, TooManyIntervalsFailsTheWholeOperation) {
    startPackage(3);
    // Zone k holds 3k <= x1 <= 3k + 1 and x2 <= k.
    auto zone = [](int k) {
        Zone z = universe(3);
        z[1 * 3 + 0] = le(3 * k + 1);
        z[0 * 3 + 1] = le(-3 * k);
        z[2 * 3 + 0] = le(k);
        EXPECT_TRUE(closeZone(z, 3));
        return z;
    };
    CddHandle u(cddFalse);
    for (int k = 0; k < 31; ++k) {
        CddHandle z(zone(k).data(), 3);
        u = CddHandle(cddOr(u.ref(), z.ref()));
    }
    // 31 true intervals, 30 gaps between them, one interval below 0 and one above 91 make 63; zone
    // 31 would add two more.
    EXPECT_EQ(intervalCountOf(nodeAt(u.ref())), 63);
    CddHandle last(zone(31).data(), 3);
    // Failing twice shows the first failure left nothing that changes the second.
    for (int attempt = 0; attempt < 2; ++attempt) {
        testing::internal::CaptureStderr();
        EXPECT_THROW(cddOr(u.ref(), last.ref()), CddIntervalLimitError);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "CDD Error: -21\n");
        // The work stack is empty again after the throw.
        EXPECT_EQ(package.stack.top(), 0u);
        PackageCensus c = census({u.ref(), last.ref()});
        EXPECT_TRUE(c.problems.empty()) << describe(c);
        EXPECT_EQ(c.unreferenced, 0u);
    }
    // The package goes on working.
    CddHandle first(zone(0).data(), 3);
    // Removing zone 0 merges its interval and the gap after it into the part below, so 63 drops to
    // 61.
    CddHandle smaller(cddMinus(u.ref(), first.ref()));
    EXPECT_EQ(intervalCountOf(nodeAt(smaller.ref())), 61);
    // Adding zone 0 back gives the very reference of u.
    EXPECT_EQ(cddOr(smaller.ref(), first.ref()), u.ref());
}

// Every extraction releases the zone diagram it builds: after many rounds
// and with every handle gone nothing is left alive.
TEST_F(CddOperationsTest, ExtractionLeavesNothingBehind) {
    startPackage(4);
    std::mt19937 rng(7);
    {
        for (int round = 0; round < 10; ++round) {
            // The temporary union's handle ends with the full expression, so only the reduced
            // diagram stays referenced.
            CddHandle rest(cddRemoveInfeasiblePaths(randomUnion(rng, 4, 8, 4).ref()));
            int zones = 0;
            while (rest.ref() != cddFalse && zones < 500) {
                Zone z(16);
                rest = CddHandle(cddExtractDbm(rest.ref(), z.data(), 4));
                rest = CddHandle(cddRemoveInfeasiblePaths(rest.ref()));
                ++zones;
            }
            EXPECT_EQ(rest.ref(), cddFalse);
            // Only rest is alive at this point, and it is false.
            PackageCensus c = census({rest.ref()});
            EXPECT_TRUE(c.problems.empty()) << describe(c);
            EXPECT_EQ(c.unreferenced, 0u);
        }
    }
    // After the block every handle is destroyed, so neither referenced nor unreferenced nodes may
    // remain.
    PackageCensus c = census({});
    EXPECT_TRUE(c.problems.empty()) << describe(c);
    EXPECT_EQ(c.referenced, 0u);
    EXPECT_EQ(c.unreferenced, 0u);
}

// An infeasible first path gives an empty zone and is taken out, so that
// extraction without reduction still ends.
TEST_F(CddOperationsTest, ExtractionAlongAnInfeasiblePathEnds) {
    startPackage(3);
    Zone a = universe(3);
    a[1 * 3 + 0] = le(1);
    a[2 * 3 + 1] = le(0);
    ASSERT_TRUE(closeZone(a, 3));
    Zone b = universe(3);
    b[0 * 3 + 2] = le(-3);
    ASSERT_TRUE(closeZone(b, 3));
    CddHandle da(a.data(), 3);
    CddHandle db(b.data(), 3);
    CddHandle rest(cddAnd(da.ref(), db.ref()));
    int steps = 0;
    // There is no reduction here, so the cap of 100 steps turns a non-ending extraction into a
    // failure.
    while (rest.ref() != cddFalse && steps < 100) {
        Zone z(9);
        rest = CddHandle(cddExtractDbm(rest.ref(), z.data(), 3));
        // Each extracted zone comes from an infeasible path and fails to close.
        EXPECT_FALSE(closeZone(z, 3));
        ++steps;
    }
    EXPECT_EQ(rest.ref(), cddFalse);
    EXPECT_TRUE(census({da.ref(), db.ref(), rest.ref()}).problems.empty());
}

TEST_F(CddOperationsTest, BooleanLevels) {
    startPackage(3);
    // first is the level index of the first of the two new boolean levels.
    int first = cddAddBooleans(2);
    std::mt19937 rng(9);
    // p holds exactly where the boolean at level first is true, and q likewise at level first + 1.
    CddHandle p(cddMakeBoolNode(first, cddFalse, cddTrue));
    CddHandle q(cddMakeBoolNode(first + 1, cddFalse, cddTrue));
    CddHandle z = randomUnion(rng, 3, 3, 3);
    CddHandle w = randomUnion(rng, 3, 3, 3);
    CddHandle left(cddAnd(z.ref(), p.ref()));
    CddHandle right(cddAnd(w.ref(), cddNegate(q.ref())));
    CddHandle mix(cddXor(left.ref(), right.ref()));
    CddHandle reduced(cddRemoveInfeasiblePaths(mix.ref()));
    std::vector<std::vector<long>> points = gridPoints(3, 4, 4, rng);
    for (bool vp : {false, true}) {
        for (bool vq : {false, true}) {
            // Boolean values are indexed by level, and every entry other than the two set below
            // stays false.
            std::vector<bool> booleans(static_cast<size_t>(cddLevelCount()), false);
            booleans[first] = vp;
            booleans[first + 1] = vq;
            for (const std::vector<long>& pt : points) {
                bool expected =
                    (evaluate(z.ref(), pt, 4) && vp) != (evaluate(w.ref(), pt, 4) && !vq);
                ASSERT_EQ(evaluate(mix.ref(), pt, 4, booleans), expected);
                ASSERT_EQ(evaluate(reduced.ref(), pt, 4, booleans), expected);
            }
        }
    }
}

// A work stack of two slots grows as the operations need it.
TEST_F(CddOperationsTest, WorkStackGrows) {
    // Starts the package directly with a work stack of two slots; a return of 0 is required to go
    // on.
    ASSERT_EQ(cddInitPackage(64, 1000, 2), 0);
    // Both reporters are turned off for this test.
    cddSetGcReporter(nullptr);
    cddSetRehashReporter(nullptr);
    cddAddClocks(4);
    std::mt19937 rng(11);
    CddHandle u = randomUnion(rng, 4, 12, 4);
    CddHandle v = randomUnion(rng, 4, 12, 4);
    CddHandle r(cddRemoveInfeasiblePaths(cddXor(u.ref(), v.ref())));
    // The stack has grown beyond its two slots, and every operation has popped what it pushed.
    EXPECT_GT(package.stack.capacity(), 2u);
    EXPECT_EQ(package.stack.top(), 0u);
    for (const std::vector<long>& p : gridPoints(4, 5, 5, rng, 5000)) {
        ASSERT_EQ(evaluate(r.ref(), p, 5), evaluate(u.ref(), p, 5) != evaluate(v.ref(), p, 5));
    }
}

} // namespace
