/*
 * Tests the package kernel: refusal of a second start, the level numbering of clock pairs, sharing
 * and complement normalisation of interval and boolean nodes, counts that saturate, and errors
 * raised while releasing. Further tests split nodes that were never referenced from dead ones,
 * revive dead nodes until a sweep, and cover doubling of the unique tables, the gc and rehash
 * reporters, the lazy sweep, shutdown and failed block allocation. Most tests end with a census of
 * the nodes they still hold, which must report no problems.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "cdd_test_support.h"
#include "diagrams/cdd_error.h"

using namespace cddtest;

namespace {

class CddKernelTest : public PackageFixture {};

// A node at level 0 (x_1 - x_0) that is true below the bound and false above.
CddRef upperNode(RawBound upper, CddRef below = cddTrue, int level = 0) {
    // The first child loses its complement bit and the second takes it, and the returned reference
    // puts it back: with below cddTrue the stored children are cddFalse then cddTrue and the
    // reference is complemented, as IntervalNodesAreShared checks.
    CddPair pairs[2] = {{below & ~1u, upper}, {cddFalse ^ (below & 1u), INF}};
    return cddMakeIntervalNode(level, pairs, 2) ^ (below & 1u);
}

TEST_F(CddKernelTest, SecondInitialisationIsRefused) {
    startPackage(2);
    testing::internal::CaptureStderr();
    // The running package is left as it was: it still has its 2 clocks.
    EXPECT_EQ(cddInitPackage(64, 10000, 10000), -5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CDD Error: -5\n");
    EXPECT_EQ(cddClockCount(), 2);
}

TEST_F(CddKernelTest, ClockPairsGetLevelsInOrder) {
    startPackage(0);
    EXPECT_EQ(cddAddClocks(3), 3);
    EXPECT_EQ(cddAddClocks(1), 4);
    struct Pair {
        int i, j, level;
    } expected[] = {{1, 0, 0}, {2, 0, 1}, {2, 1, 2}, {3, 0, 3}, {3, 1, 4}, {3, 2, 5}};
    ASSERT_EQ(cddLevelCount(), 6);
    for (const Pair& p : expected) {
        int pairIndex = p.i * (p.i - 1) / 2 + p.j;
        EXPECT_EQ(package.clockPairMap[pairIndex], p.level);
        const CddLevel& record = package.levels[p.level];
        EXPECT_EQ(record.type, 0);
        EXPECT_EQ(record.i, p.i);
        EXPECT_EQ(record.j, p.j);
        EXPECT_EQ(record.pairIndex, pairIndex);
    }
}

TEST_F(CddKernelTest, IntervalNodesAreShared) {
    startPackage(3);
    CddPair single[1] = {{cddTrue, INF}};
    // A node with a single interval up to infinity collapses to its child, so no node is made.
    EXPECT_EQ(cddMakeIntervalNode(1, single, 1), cddTrue);
    CddRef a = upperNode(le(3));
    CddHandle held(a);
    EXPECT_EQ(upperNode(le(3)), a);
    EXPECT_NE(upperNode(lt(3)), a);
    // True below the bound: stored with an uncomplemented first child.
    EXPECT_EQ(a & 1u, 1u);
    EXPECT_EQ(pairsOf(nodeAt(a))[0].child, cddFalse);
    EXPECT_EQ(pairsOf(nodeAt(a))[1].child, cddTrue);
    EXPECT_TRUE(census({a}).problems.empty());
}

TEST_F(CddKernelTest, BooleanNodeWithComplementedLow) {
    startPackage(2);
    // With 2 clocks there is one clock-pair level, so the first boolean level is 1.
    int level = cddAddBooleans(2);
    ASSERT_EQ(level, 1);
    CddRef x = cddMakeBoolNode(level + 1, cddFalse, cddTrue);
    CddHandle hx(x);
    // A complemented low child is normalised away: the stored children are x and cddTrue, and the
    // returned reference carries the complement.
    CddRef r = cddMakeBoolNode(level, cddNegate(x), cddFalse);
    ASSERT_EQ(r & 1u, 1u);
    CddNode* node = nodeAt(r);
    EXPECT_EQ(boolChildrenOf(node)[0], x);
    EXPECT_EQ(boolChildrenOf(node)[1], cddTrue);
    EXPECT_EQ(cddMakeBoolNode(level, x, x), x);
}

TEST_F(CddKernelTest, CountsSaturateAt1023) {
    startPackage(2);
    CddRef a = upperNode(le(1));
    // 1023 references reach the saturation value; releases after that leave the count and the node
    // alive.
    for (int k = 0; k < 1023; ++k) {
        cddReference(a);
    }
    EXPECT_EQ(countOf(nodeAt(a)), 1023u);
    for (int k = 0; k < 2000; ++k) {
        cddReleaseNode(a);
    }
    EXPECT_EQ(countOf(nodeAt(a)), 1023u);
    EXPECT_FALSE(isDead(nodeAt(a)));
    // The terminal is permanent from start-up.
    EXPECT_EQ(countOf(nodeAt(cddTrue)), 1023u);
    for (int k = 0; k < 5; ++k) {
        CddHandle t(cddTrue);
        CddHandle f = t;
    }
    EXPECT_EQ(countOf(nodeAt(cddFalse)), 1023u);
}

// A release that meets a count of 0 must leave the work stack as it found
// it, even with children still pushed.
TEST_F(CddKernelTest, ReleaseOfUnreferencedNodeRestoresTheStack) {
    startPackage(3);
    CddRef child = upperNode(le(2), cddTrue, 1);
    // A parent spanning the child's level-0 interval; releasing it from count 1 pushes its
    // children to be released in turn.
    CddPair pairs[3] = {{cddFalse, lt(1)}, {child, le(4)}, {cddFalse, INF}};
    CddRef parent = cddMakeIntervalNode(0, pairs, 3);
    cddReference(parent);
    setCount(nodeAt(child), 0); // a corrupted count, as a stale reference would leave
    uint32_t top = package.stack.top();
    testing::internal::CaptureStderr();
    EXPECT_EQ(cddReleaseNode(parent), -4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CDD Error: -4\n");
    EXPECT_EQ(package.stack.top(), top);
}

// A found node with count 0 that never was referenced is new, not dead:
// finding it again must not touch the dead counts or its children.
TEST_F(CddKernelTest, NewNodesAreNotRevived) {
    startPackage(3);
    CddRef child = upperNode(le(2), cddTrue, 1);
    CddHandle held(child);
    CddPair pairs[2] = {{cddFalse, lt(1)}, {child, INF}};
    CddRef a = cddMakeIntervalNode(0, pairs, 2);
    // Making a node leaves it at count 0 but adds a link to its child, so the child's count grows
    // from the handle's 1 to 2 just once.
    ASSERT_EQ(countOf(nodeAt(a)), 0u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(cddMakeIntervalNode(0, pairs, 2), a);
    }
    EXPECT_EQ(countOf(nodeAt(child)), 2u); // the handle and a
    PackageCensus c = census({child});
    EXPECT_TRUE(c.problems.empty()) << describe(c);
    EXPECT_EQ(c.dead, 0u);
    EXPECT_EQ(c.unreferenced, 1u);
    CddHandle ha(a);
    EXPECT_TRUE(census({child, a}).problems.empty());
}

TEST_F(CddKernelTest, ReleasedNodesStayRevivableUntilSwept) {
    startPackage(3);
    CddRef child;
    CddRef a;
    {
        // Leaving this scope destroys ha first, which kills a and releases its link to child; hc
        // then kills child.
        CddHandle hc(upperNode(le(2), cddTrue, 1));
        child = hc.ref();
        CddPair pairs[2] = {{cddFalse, lt(1)}, {child, INF}};
        CddHandle ha(cddMakeIntervalNode(0, pairs, 2));
        a = ha.ref();
    }
    EXPECT_TRUE(isDead(nodeAt(a)));
    EXPECT_TRUE(isDead(nodeAt(child)));
    PackageCensus dead = census({});
    EXPECT_TRUE(dead.problems.empty()) << describe(dead);
    EXPECT_EQ(dead.dead, 2u);
    CddPair pairs[2] = {{cddFalse, lt(1)}, {child, INF}};
    // Remaking a finds the dead node and revives it, which gives child back a count of 1 for a's
    // link.
    CddHandle again(cddMakeIntervalNode(0, pairs, 2));
    EXPECT_EQ(again.ref(), a);
    EXPECT_FALSE(isDead(nodeAt(child)));
    EXPECT_EQ(countOf(nodeAt(child)), 1u);
    PackageCensus c = census({a});
    EXPECT_TRUE(c.problems.empty()) << describe(c);
    EXPECT_EQ(c.dead, 0u);
}

TEST_F(CddKernelTest, TableDoublesAtThe1025thKey) {
    startPackage(2);
    std::vector<CddRehashReport> reports;
    // The reporter takes a capture-less lambda, so the test reaches its vector through a static
    // pointer.
    static std::vector<CddRehashReport>* sink;
    sink = &reports;
    cddSetRehashReporter([](const CddRehashReport* r) { sink->push_back(*r); });
    uint32_t rehashesBefore = package.rehashCount;
    std::vector<CddHandle> held;
    for (int c = 0; c < 1024; ++c) {
        // 1024 keys fill 256 buckets at a capacity of 4 each; the next key doubles the table.
        held.emplace_back(upperNode(le(c)));
    }
    // Managers are indexed by interval count, so index 2 holds the nodes made by upperNode.
    NodeManager& manager = *package.managers[2];
    UniqueTable& table = *manager.tables[0];
    EXPECT_EQ(table.bucketCount, 256u);
    EXPECT_TRUE(reports.empty());
    held.emplace_back(upperNode(le(1024)));
    EXPECT_EQ(table.bucketCount, 512u);
    EXPECT_EQ(table.capacity, 2048u);
    EXPECT_EQ(table.shift, 23);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].level, 0);
    EXPECT_EQ(reports[0].buckets, 512);
    EXPECT_EQ(reports[0].keys, 1025);
    EXPECT_EQ(reports[0].max, 2048);
    EXPECT_EQ(reports[0].number, static_cast<int>(rehashesBefore) + 1);
    PackageCensus c = census(refsOf(held));
    EXPECT_TRUE(c.problems.empty()) << describe(c);
    // Every node held before the rehash must still be found after it.
    for (int c = 0; c <= 1024; ++c) {
        EXPECT_EQ(upperNode(le(c)), held[c].ref());
    }
}

TEST_F(CddKernelTest, DefaultReportersWriteTheirLines) {
    ASSERT_EQ(cddInitPackage(64, 100, 100), 0);
    cddAddClocks(2);
    testing::internal::CaptureStderr();
    // Fill a block of 2-interval nodes, drop them all, then allocate on.
    NodeManager& manager = intervalManager(2);
    {
        std::vector<CddHandle> held;
        // Nodes are made until the 2-interval manager's free list is empty; leaving the scope then
        // kills all of them.
        for (uint32_t c = 0; manager.freeCount > 0; ++c) {
            held.emplace_back(upperNode(le(static_cast<int>(c))));
        }
    }
    // With every slot dead, this allocation sweeps and reports; earlier, the 1025th key also
    // printed a rehash line.
    CddHandle after(upperNode(lt(100000)));
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_THAT(text, testing::ContainsRegex("Garbage collection #1: 2730 nodes / 2729 free / "
                                             "[0-9]+\\.[0-9]s / [0-9]+\\.[0-9]s total\n"));
    EXPECT_THAT(text,
                testing::ContainsRegex("Rehash #[0-9]+: level 0 / 512 buckets / 1025 keys / "
                                       "2048 max / [0-9]+\\.[0-9]s / [0-9]+\\.[0-9]s total\n"));
}

// Dead nodes are collected only when the free list is empty and more than a
// fifth of the slots are dead; the report gives the manager's figures.
TEST_F(CddKernelTest, SweepIsLazyAndReported) {
    startPackage(2);
    static std::vector<CddGcReport> reports;
    reports.clear();
    cddSetGcReporter([](const CddGcReport* r) { reports.push_back(*r); });
    NodeManager& manager = intervalManager(2);
    std::vector<CddHandle> held;
    int next = 0;
    while (manager.freeCount > 0) {
        held.emplace_back(upperNode(le(next++)));
    }
    // A fifth of the slots dead is not enough.
    size_t fifth = manager.totalNodes / 5;
    // Exactly a fifth, rounded down, is dead, which does not exceed the threshold, so the next
    // node takes a second block instead of sweeping.
    held.erase(held.end() - static_cast<long>(fifth), held.end());
    held.emplace_back(upperNode(le(next++)));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(manager.blockCount, 2u);
    while (manager.freeCount > 0) {
        held.emplace_back(upperNode(le(next++)));
    }
    // Now more than a fifth: the next node comes from a sweep.
    uint32_t dead = manager.deadCount;
    held.erase(held.end() - 2000, held.end());
    ASSERT_GT(uint64_t{100} * manager.deadCount, uint64_t{20} * manager.totalNodes);
    held.emplace_back(upperNode(le(next++)));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].nodes, static_cast<int>(manager.totalNodes));
    EXPECT_EQ(reports[0].free, static_cast<int>(dead + 2000));
    EXPECT_EQ(reports[0].number, 1);
    EXPECT_GE(reports[0].total, reports[0].elapsed);
    EXPECT_EQ(manager.freeCount, dead + 2000 - 1);
    EXPECT_EQ(manager.deadCount, 0u);
    EXPECT_EQ(manager.blockCount, 2u);
    PackageCensus c = census(refsOf(held));
    EXPECT_TRUE(c.problems.empty()) << describe(c);
    EXPECT_EQ(c.dead, 0u);
}

TEST_F(CddKernelTest, ShutdownFreesEveryBlock) {
    cddShutdownPackage(); // nothing started yet: does nothing
    EXPECT_FALSE(cddIsInitialised());
    startPackage(3);
    std::vector<CddHandle> held;
    for (int c = 0; c < 5000; ++c) {
        held.emplace_back(upperNode(le(c)));
    }
    // 5000 nodes need more than one arena block.
    EXPECT_GT(arenaBlocksInUse(), 1u);
    held.clear();
    cddShutdownPackage();
    EXPECT_FALSE(cddIsInitialised());
    EXPECT_EQ(arenaBlocksInUse(), 0u);
    cddShutdownPackage(); // a second shutdown does nothing
    startPackage(3);
    // A restarted package makes its terminal permanent again.
    EXPECT_EQ(countOf(nodeAt(cddTrue)), 1023u);
    CddHandle h(upperNode(le(7)));
    EXPECT_TRUE(census({h.ref()}).problems.empty());
}

// A block that cannot be had is reported and fails the operation with
// std::bad_alloc; the package stays consistent and usable.
TEST_F(CddKernelTest, FailedBlockAllocationIsReported) {
    startPackage(3);
    std::vector<CddHandle> held;
    // Only two more blocks are allowed, so the loop must fail with bad_alloc long before 100000
    // nodes.
    arenaSetBlockLimit(arenaBlocksInUse() + 2);
    testing::internal::CaptureStderr();
    bool failed = false;
    try {
        for (int c = 0; c < 100000; ++c) {
            held.emplace_back(upperNode(le(c)));
        }
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    std::string text = testing::internal::GetCapturedStderr();
    // The limit is set back to 0 before further nodes are made.
    arenaSetBlockLimit(0);
    EXPECT_TRUE(failed);
    EXPECT_EQ(text, "CDD Error: -1\n");
    PackageCensus c = census(refsOf(held));
    EXPECT_TRUE(c.problems.empty()) << describe(c);
    held.emplace_back(upperNode(lt(1000000)));
    EXPECT_TRUE(census(refsOf(held)).problems.empty());
}

} // namespace
