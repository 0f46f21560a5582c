/*
 * Runs a long random mix of union with a fresh zone, intersection, difference, exclusive or,
 * reduction and extraction over a pool of 30 diagrams. Each diagram is paired with its expected
 * membership on a fixed set of sample points. The garbage collection and rehash reporters count
 * events into two file-level counters. The loop runs at least 8000 steps and goes on, up to 20000,
 * until three collections and two rehashes have been seen. Each step checks the rewritten entry
 * against its expected members, and every 1000 steps a census over all pool handles checks the
 * package's invariants.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cdd_test_support.h"
#include "diagrams/cdd_error.h"

using namespace cddtest;

namespace {

// File-level counters let the captureless reporter lambdas update them; the test resets both
// before installing the reporters.
int collections = 0;
int rehashes = 0;

// A pool of diagrams is combined, reduced and extracted at random until the
// managers have been swept and tables rehashed several times. Every diagram
// carries the set of sample points it should hold, so a node freed or reused
// too early shows up as a wrong answer; the walker checks the package's
// invariants along the way.
class CddStressTest : public PackageFixture {};

// The handle keeps the diagram alive while it sits in the pool; members lists its expected answer
// at each sample point, in the order of points.
struct Entry {
    CddHandle diagram;
    std::vector<bool> members;
};

TEST_F(CddStressTest, SweepsAndRehashesKeepEveryDiagram) {
    const int dim = 4;
    const long scale = 5;
    startPackage(dim);
    collections = 0;
    rehashes = 0;
    cddSetGcReporter([](const CddGcReport*) { ++collections; });
    cddSetRehashReporter([](const CddRehashReport*) { ++rehashes; });
    std::mt19937 rng(2024);
    std::vector<std::vector<long>> points = gridPoints(dim, scale, 9, rng, 400);
    auto membersOf = [&](CddRef r) {
        std::vector<bool> m;
        for (const auto& p : points) {
            m.push_back(evaluate(r, p, scale));
        }
        return m;
    };
    std::vector<Entry> pool;
    for (int k = 0; k < 30; ++k) {
        CddHandle z(randomZone(rng, dim, 8).data(), dim);
        pool.push_back(Entry{z, membersOf(z.ref())});
    }
    int limitHits = 0;
    int step = 0;
    // Stops at 20000 steps, or earlier once at least 8000 steps have run with three collections
    // and two rehashes.
    for (; step < 20000 && (step < 8000 || collections < 3 || rehashes < 2); ++step) {
        // target may coincide with the index of x or y. Expected values are computed from x and y
        // before pool[target] is overwritten.
        size_t target = rng() % pool.size();
        const Entry& x = pool[rng() % pool.size()];
        const Entry& y = pool[rng() % pool.size()];
        std::vector<bool> expected(points.size());
        CddRef result = cddNull;
        try {
            switch (rng() % 6) {
            case 0: {
                CddHandle z(randomZone(rng, dim, 8).data(), dim);
                result = cddOr(x.diagram.ref(), z.ref());
                // The union is taken into a handle at once, before z's points are evaluated.
                CddHandle keep(result);
                std::vector<bool> zm = membersOf(z.ref());
                for (size_t k = 0; k < points.size(); ++k) {
                    expected[k] = x.members[k] || zm[k];
                }
                pool[target] = Entry{keep, expected};
                break;
            }
            case 1:
                result = cddAnd(x.diagram.ref(), y.diagram.ref());
                for (size_t k = 0; k < points.size(); ++k) {
                    expected[k] = x.members[k] && y.members[k];
                }
                pool[target] = Entry{CddHandle(result), expected};
                break;
            case 2:
                result = cddMinus(x.diagram.ref(), y.diagram.ref());
                for (size_t k = 0; k < points.size(); ++k) {
                    expected[k] = x.members[k] && !y.members[k];
                }
                pool[target] = Entry{CddHandle(result), expected};
                break;
            case 3:
                result = cddXor(x.diagram.ref(), y.diagram.ref());
                for (size_t k = 0; k < points.size(); ++k) {
                    expected[k] = x.members[k] != y.members[k];
                }
                pool[target] = Entry{CddHandle(result), expected};
                break;
            case 4:
                result = cddRemoveInfeasiblePaths(x.diagram.ref());
                // Reduction must not change the set, so the expected members are those of x.
                pool[target] = Entry{CddHandle(result), x.members};
                break;
            // Extraction is skipped on false and on diagrams that reduce to false. Reducing first
            // keeps the extracted zone from coming from an infeasible path.
            default: {
                if (x.diagram.ref() == cddFalse) {
                    break;
                }
                CddHandle reduced(cddRemoveInfeasiblePaths(x.diagram.ref()));
                if (reduced.ref() == cddFalse) {
                    break;
                }
                Zone zone(static_cast<size_t>(dim * dim));
                CddHandle rest(cddExtractDbm(reduced.ref(), zone.data(), dim));
                for (size_t k = 0; k < points.size(); ++k) {
                    // Only the points of the extracted zone leave the set; a point outside x stays
                    // out.
                    expected[k] = x.members[k] && !zoneContains(zone, dim, points[k], scale);
                }
                pool[target] = Entry{rest, expected};
                break;
            }
            }
        } catch (const CddIntervalLimitError&) {
            ++limitHits;
        }
        // Fresh start now and then, so that unions do not grow forever.
        if (rng() % 50 == 0) {
            CddHandle z(randomZone(rng, dim, 8).data(), dim);
            pool[target] = Entry{z, membersOf(z.ref())};
        }
        // The target is checked after every step, whichever case ran or failed.
        ASSERT_EQ(membersOf(pool[target].diagram.ref()), pool[target].members) << "step " << step;
        if (step % 1000 == 999) {
            std::vector<CddRef> refs;
            for (const Entry& e : pool) {
                refs.push_back(e.diagram.ref());
            }
            // The census lists every pool handle, so any other live node counts as unreferenced.
            PackageCensus c = census(refs);
            ASSERT_TRUE(c.problems.empty()) << "step " << step << "\n" << describe(c);
            EXPECT_EQ(c.unreferenced, 0u);
        }
    }
    // A final pass checks every entry, including ones untouched since their last check.
    for (const Entry& e : pool) {
        ASSERT_EQ(membersOf(e.diagram.ref()), e.members);
    }
    EXPECT_GE(collections, 3) << "steps " << step;
    EXPECT_GE(rehashes, 2) << "steps " << step;
    RecordProperty("steps", step);
    RecordProperty("collections", collections);
    RecordProperty("rehashes", rehashes);
    RecordProperty("limitHits", limitHits);
}

} // namespace
