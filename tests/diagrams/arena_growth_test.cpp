// The node arena reserves its address space chunk by chunk: nodes in later
// chunks keep their contents and addresses, are shared through the unique
// tables, combine with nodes of other chunks, and are collected like any
// other; shutting the package down gives the later chunks back.
#include <gtest/gtest.h>

#include <vector>

#include "cdd_test_support.h"

using namespace cddtest;

namespace {

class CddArenaGrowth : public PackageFixture {};

constexpr int INTERVALS = 60;

// Node k at level 0 (x_1 - x_0): interval j ends at 100 k + j (inclusive)
// for j < 59, the last one is unbounded; odd intervals are true.
CddRef wideNode(int k) {
    CddPair pairs[INTERVALS];
    for (int j = 0; j < INTERVALS; ++j) {
        pairs[j].child = j % 2 == 0 ? cddFalse : cddTrue;
        pairs[j].upper = j + 1 < INTERVALS ? le(100 * k + j) : INF;
    }
    return cddMakeIntervalNode(0, pairs, INTERVALS);
}

// Whether node k holds x_1 - x_0 = v, written from the definition above.
bool wideNodeHolds(int k, long v) {
    for (int j = 0; j + 1 < INTERVALS; ++j) {
        if (v <= 100L * k + j) {
            return j % 2 == 1;
        }
    }
    return true;
}

bool holds(CddRef r, long v) {
    return evaluate(r, {0, v, 0}, 1);
}

// Checks node k's contents against its definition at the values around its
// bounds.
void expectWideNode(CddRef r, int k) {
    for (long v = 100L * k - 2; v <= 100L * k + INTERVALS; v += 7) {
        ASSERT_EQ(holds(r, v), wideNodeHolds(k, v)) << "node " << k << " at " << v;
    }
}

TEST_F(CddArenaGrowth, NodesBeyondTheFirstChunkStayIntactAndAreCollected) {
    startPackage(2);
    EXPECT_EQ(arenaChunksReserved(), 1u) << "a fresh package reserves one chunk";
    const uint32_t slots = (BLOCK_SIZE - BLOCK_HEADER_SIZE) / (8 + 8 * INTERVALS);
    const int count = static_cast<int>(3 * BLOCKS_PER_CHUNK * slots);
    std::vector<CddHandle> held;
    std::vector<const void*> addresses;
    held.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        held.emplace_back(wideNode(k));
        addresses.push_back(nodeAt(held.back().ref()));
    }
    EXPECT_GE(arenaChunksReserved(), 3u);
    EXPECT_GT(arenaBlocksInUse(), 2 * BLOCKS_PER_CHUNK);
    for (int k = 0; k < count; k += 97) {
        expectWideNode(held[k].ref(), k);
        EXPECT_EQ(nodeAt(held[k].ref()), addresses[k]) << "node " << k << " moved";
        EXPECT_EQ(wideNode(k), held[k].ref()) << "node " << k << " is not shared";
        EXPECT_EQ(intervalCountOf(nodeAt(held[k].ref())), INTERVALS);
    }
    // A node of the first chunk with one of the last.
    CddHandle both(cddAnd(held.front().ref(), held.back().ref()));
    for (long v = -2; v < 100L * count; v += 977) {
        EXPECT_EQ(holds(both.ref(), v), wideNodeHolds(0, v) && wideNodeHolds(count - 1, v)) << v;
    }

    // Drop nine in ten: making as many new nodes again collects and reuses
    // their slots instead of growing the arena.
    std::vector<CddHandle> kept;
    std::vector<int> keptIndex;
    for (int k = 0; k < count; k += 10) {
        kept.push_back(held[static_cast<size_t>(k)]);
        keptIndex.push_back(k);
    }
    held.clear();
    const uint32_t blocks = arenaBlocksInUse();
    const uint32_t collections = package.collectionCount;
    for (int k = count; k < count + count / 2; ++k) {
        kept.emplace_back(wideNode(k));
        keptIndex.push_back(k);
    }
    EXPECT_GT(package.collectionCount, collections);
    EXPECT_EQ(arenaBlocksInUse(), blocks) << "freed slots are reused";
    for (size_t n = 0; n < kept.size(); n += 31) {
        expectWideNode(kept[n].ref(), keptIndex[n]);
    }
    std::vector<CddRef> holders = refsOf(kept);
    holders.push_back(both.ref());
    const PackageCensus c = census(holders);
    EXPECT_TRUE(c.problems.empty()) << describe(c);
    EXPECT_EQ(c.dead, 0u);

    kept.clear();
    both = cddTrue;
    cddShutdownPackage();
    EXPECT_EQ(arenaBlocksInUse(), 0u);
    EXPECT_EQ(arenaChunksReserved(), 1u) << "later chunks are given back";
    // The released arena grows again for the next package.
    startPackage(2);
    std::vector<CddHandle> again;
    for (int k = 0; k < static_cast<int>(2 * BLOCKS_PER_CHUNK * slots); ++k) {
        again.emplace_back(wideNode(k + 7));
    }
    EXPECT_GE(arenaChunksReserved(), 2u);
    for (size_t k = 0; k < again.size(); k += 113) {
        expectWideNode(again[k].ref(), static_cast<int>(k) + 7);
    }
}

} // namespace
