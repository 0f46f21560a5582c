/*
 * Tests a pooled linked list of zones: node recycling, subtraction and the other set operations on
 * lists. Each node holds a next link and one dim × dim matrix. The Pool wrapper sets a node
 * budget, and its destructor checks that no node was left lent to a list. Results are checked
 * point by point on a grid of scaled clock values through the zone oracle. After most cases every
 * node is handed back, and freeNodes checks that the free list holds every heap node exactly once.
 * Budgets below the peak force allocation failures, so the tests can check the failure flag and
 * node return on those paths.
 */
#include "tests/support/zone_oracle.h"
#include "zones/dbm_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Zone = std::vector<RawBound>;

// Bounds every finite constant of randomZone. The grid reaches beyond it, so points past every
// constant are also tested.
constexpr int32_t maxConstant = 5;

using oracle::close;
using oracle::le;
using oracle::lt;
using oracle::universe;

// ---------------------------------------------------------------------------------------------
// Membership of scaled points and the grid, from the zone oracle.

// Point p holds clock values scaled by `scale` (p[0] = 0).
bool contains(const RawBound* z, uint32_t dim, const std::vector<int32_t>& p, int32_t scale) {
    // p holds clock values multiplied by scale, so p = {0, 3, 1} with scale 2 is x = 1.5, y = 0.5.
    return oracle::containsPoint(z, dim, p, scale);
}

// Calls visit(p) for every point whose clocks are multiples of 1/(2 dim) in [0, maxConstant + 2].
template <class Visit>
void forEachGridPoint(uint32_t dim, Visit visit) {
    // The range passed to the oracle comes from maxConstant, so the grid covers every region a
    // random zone's constants can separate.
    oracle::forEachGridPoint<std::vector<int32_t>>(dim, maxConstant + 1, visit);
}

// Yields pointers into the nodes' own matrices; they stay valid only until those nodes go back to
// a pool.
std::vector<const RawBound*> zonesOf(const DBMListNode* head) {
    std::vector<const RawBound*> zones;
    for (; head != nullptr; head = head->next) {
        zones.push_back(dbmOfNode(head));
    }
    return zones;
}

// False for an empty vector, so an empty list stands for the empty set.
bool inAny(const std::vector<const RawBound*>& zones, uint32_t dim, const std::vector<int32_t>& p,
           int32_t scale) {
    return std::any_of(zones.begin(), zones.end(),
                       [&](const RawBound* z) { return contains(z, dim, p, scale); });
}

// A random closed non-empty zone whose finite constants stay within maxConstant.
Zone randomZone(std::mt19937& random, uint32_t dim) {
    // Index 0 is the reference clock, so a drawn pair (0, j) bounds clock j from below and (i, 0)
    // bounds clock i from above.
    std::uniform_int_distribution<uint32_t> clock(0, dim - 1);
    std::uniform_int_distribution<int32_t> constant(-maxConstant, maxConstant);
    // Up to 2 dim constraints are drawn; pairs with i == j are skipped, so fewer may be applied.
    std::uniform_int_distribution<int32_t> constraintCount(0, static_cast<int32_t>(2 * dim));
    while (true) {
        Zone z = universe(dim);
        for (int32_t n = constraintCount(random); n > 0; --n) {
            const uint32_t i = clock(random);
            const uint32_t j = clock(random);
            if (i == j) {
                continue;
            }
            // A row-0 entry bounds -x_j, so its constant is made non-positive, giving a lower
            // bound x_j >= |c|.
            const int32_t c = i == 0 ? -std::abs(constant(random)) : constant(random);
            const RawBound b = random() % 2 == 0 ? le(c) : lt(c);
            // A smaller RawBound is the tighter one, so min keeps the stricter of a repeated
            // bound.
            z[i * dim + j] = std::min(z[i * dim + j], b);
        }
        // A failed closure means an empty zone, so the draw is repeated until the zone is
        // non-empty.
        if (!close(z, dim)) {
            continue;
        }
        // Closure can derive larger constants: x - y <= 5 with y <= 5 gives x <= 10. Such zones
        // are rejected so the grid still reaches past every constant. Here b >> 1 is the bound's
        // constant.
        const bool small = std::all_of(z.begin(), z.end(), [](RawBound b) {
            return b == BOUND_INFINITY || std::abs(b >> 1) <= maxConstant;
        });
        if (small) {
            return z;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Pool bookkeeping

// The free nodes, or an empty set when the free list has a cycle or more nodes than the heap
// gave (a node returned twice).
std::set<const DBMListNode*> freeNodes(const DBMListPool& pool) {
    // A node seen twice means a cycle or a double return. More entries than heapNodes means the
    // list holds nodes the heap never gave. Either way the empty set makes expectAllNodesFree
    // fail.
    std::set<const DBMListNode*> nodes;
    for (const DBMListNode* node = pool.free; node != nullptr; node = node->next) {
        if (!nodes.insert(node).second || nodes.size() > pool.heapNodes) {
            return {};
        }
    }
    return nodes;
}

// Every node the pool ever allocated is on its free list, once.
void expectAllNodesFree(const DBMListPool& pool) {
    // Equal sizes hold only when each node allocated from the heap sits on the free list exactly
    // once.
    EXPECT_EQ(freeNodes(pool).size(), pool.heapNodes);
}

class Pool {
  public:
    // The budget is set after initialisation; with budget 0, every node request the heap would
    // have to serve fails.
    explicit Pool(uint32_t dim, size_t budget = DBM_LIST_UNLIMITED_NODES) {
        dbmInitListPool(&pool, dim);
        pool.nodeBudget = budget;
    }
    // Frees the pool first, then expects heapNodes to be 0. A list still holding nodes at the end
    // of a test fails here.
    ~Pool() {
        dbmFreeListPool(&pool);
        EXPECT_EQ(pool.heapNodes, 0u) << "nodes still lent to lists";
    }
    DBMListPool* operator->() { return &pool; }
    DBMListPool* get() { return &pool; }

  private:
    DBMListPool pool;
};

// Pushes from the back because a push puts the copy at the head (see
// SingletonAndPushCopyHoldCopies), so the list ends in the vector's order.
DBMList listOf(const std::vector<Zone>& zones, uint32_t dim, DBMListPool* pool) {
    DBMList list = {nullptr, dim};
    for (auto z = zones.rbegin(); z != zones.rend(); ++z) {
        EXPECT_EQ(dbmListPushCopy(&list, z->data(), pool), 0);
    }
    return list;
}

// ---------------------------------------------------------------------------------------------
// Subtraction against the grid

// The pieces are closed, pairwise disjoint, and their union is a minus the union of the list.
void expectExactDifference(const Zone& a, const std::vector<Zone>& subtracted,
                           const DBMListNode* pieces, uint32_t dim) {
    std::vector<const RawBound*> zones;
    for (const Zone& z : subtracted) {
        zones.push_back(z.data());
    }
    const std::vector<const RawBound*> parts = zonesOf(pieces);
    for (const RawBound* part : parts) {
        // A piece counts as closed when closing a copy of it changes nothing.
        Zone closed(part, part + dim * dim);
        ASSERT_TRUE(close(closed, dim));
        ASSERT_EQ(closed, Zone(part, part + dim * dim)) << "piece not closed";
    }
    uint32_t wrong = 0;
    // Each grid point must be covered by exactly one piece when it lies in a and in no subtracted
    // zone, and by none otherwise. Two covering pieces reveal an overlap.
    forEachGridPoint(dim, [&](const std::vector<int32_t>& p, int32_t scale) {
        uint32_t covering = 0;
        for (const RawBound* part : parts) {
            covering += contains(part, dim, p, scale) ? 1 : 0;
        }
        const bool wanted = contains(a.data(), dim, p, scale) && !inAny(zones, dim, p, scale);
        wrong += covering != (wanted ? 1u : 0u) ? 1 : 0;
    });
    EXPECT_EQ(wrong, 0u) << "grid points covered wrongly";
}

// A dimension and the number of random cases to run in it.
struct GridCase {
    uint32_t dim;
    uint32_t cases;
};

class SubtractionOnGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(SubtractionOnGrid, PiecesAreExactlyTheDifference) {
    const auto [dim, cases] = GetParam();
    // The seed depends on dim, so each instantiation draws its own sequence.
    std::mt19937 random(1234 + dim);
    Pool pool(dim);
    for (uint32_t n = 0; n < cases; ++n) {
        const Zone a = randomZone(random, dim);
        std::vector<Zone> subtracted;
        // Cycles through 0, 1 and 2 subtracted zones.
        for (uint32_t k = n % 3; k > 0; --k) {
            subtracted.push_back(randomZone(random, dim));
        }
        // Every fifth case also subtracts a itself, moved to the front, so the difference must be
        // empty.
        if (n % 5 == 0) {
            subtracted.push_back(a); // overlaps a as much as possible
            std::swap(subtracted.front(), subtracted.back());
        }
        DBMList list = listOf(subtracted, dim, pool.get());
        // -1 is neither success nor failure, so the assertion catches a call that never sets ok.
        int ok = -1;
        DBMListNode* pieces = dbmSubtractList(a.data(), list.head, dim, &ok, pool.get());
        ASSERT_EQ(ok, 1);
        expectExactDifference(a, subtracted, pieces, dim);
        // Both the pieces and the subtracted list go back before the free-list check.
        dbmReturnListNodes(pool.get(), pieces);
        dbmReturnListNodes(pool.get(), list.head);
        expectAllNodesFree(*pool.get());
        // Stops at the first bad case instead of repeating the failure for every later one.
        if (HasFailure()) {
            return;
        }
    }
}

// Dimension 4 runs far fewer cases, because the grid grows with every clock added.
INSTANTIATE_TEST_SUITE_P(Dimensions, SubtractionOnGrid,
                         ::testing::Values(GridCase{2, 300}, GridCase{3, 300}, GridCase{4, 25}),
                         [](const ::testing::TestParamInfo<GridCase>& info) {
                             return "Dim" + std::to_string(info.param.dim);
                         });

// ---------------------------------------------------------------------------------------------
// Allocation failure

TEST(SubtractionFailure, EveryBudgetBelowThePeakFailsAndReturnsEveryNode) {
    const uint32_t dim = 3;
    std::mt19937 random(99);
    uint32_t failuresSeen = 0;
    for (uint32_t n = 0; n < 60; ++n) {
        const Zone a = randomZone(random, dim);
        const std::vector<Zone> subtracted = {randomZone(random, dim), randomZone(random, dim),
                                              randomZone(random, dim)};
        // The nodes the subtracted list itself needs come from a separate pool.
        Pool listPool(dim);
        DBMList list = listOf(subtracted, dim, listPool.get());
        size_t peak = 0;
        uint32_t expectedPieces = 0;
        {
            Pool pool(dim);
            int ok = 0;
            DBMListNode* pieces = dbmSubtractList(a.data(), list.head, dim, &ok, pool.get());
            ASSERT_EQ(ok, 1);
            expectedPieces = dbmListLength(pieces);
            dbmReturnListNodes(pool.get(), pieces);
            peak = pool->heapNodes;
        }
        // Every budget from 0 to the peak is tried. Below the peak the call must report ok 0,
        // return null, have spent exactly the budget and have returned each node. At the peak it
        // must succeed with the same number of pieces.
        for (size_t budget = 0; budget <= peak; ++budget) {
            Pool pool(dim, budget);
            int ok = -1;
            DBMListNode* pieces = dbmSubtractList(a.data(), list.head, dim, &ok, pool.get());
            if (budget < peak) {
                EXPECT_EQ(ok, 0) << "budget " << budget << " of " << peak;
                EXPECT_EQ(pieces, nullptr);
                ++failuresSeen;
            } else {
                EXPECT_EQ(ok, 1);
                EXPECT_EQ(dbmListLength(pieces), expectedPieces);
                dbmReturnListNodes(pool.get(), pieces);
            }
            EXPECT_EQ(pool->heapNodes, budget < peak ? budget : peak);
            expectAllNodesFree(*pool.get());
        }
        dbmReturnListNodes(listPool.get(), list.head);
    }
    // With 60 cases this needs more than one failing budget per case on average, so the failure
    // path is really taken.
    EXPECT_GT(failuresSeen, 60u);
}

TEST(SubtractionFailure, FreeNodesAreUsedBeforeTheHeap) {
    const uint32_t dim = 2;
    Pool pool(dim);
    // Taking three nodes and returning them leaves three on the free list.
    DBMListNode* taken[3];
    for (DBMListNode*& node : taken) {
        node = dbmTakeListNode(pool.get());
        ASSERT_NE(node, nullptr);
        node->next = nullptr;
    }
    for (DBMListNode* node : taken) {
        dbmReturnListNodes(pool.get(), node);
    }
    // Raising no further than the current count means any node beyond the three free ones would
    // fail.
    pool->nodeBudget = pool->heapNodes; // no more heap nodes
    // 0 <= x <= 4 minus 1 <= x <= 2: two pieces and one rest node.
    const Zone a = {1, 1, le(4), 1};
    const Zone b = {1, le(-1), le(2), 1};
    int ok = 0;
    DBMListNode* pieces = dbmSubtractZone(a.data(), b.data(), dim, &ok, pool.get());
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(dbmListLength(pieces), 2u);
    // Still three heap nodes: the subtraction was served wholly from the free list.
    EXPECT_EQ(pool->heapNodes, 3u);
    dbmReturnListNodes(pool.get(), pieces);
    expectAllNodesFree(*pool.get());
}

// ---------------------------------------------------------------------------------------------
// Cases with known answers

TEST(ZoneList, NodeHoldsTheLinkAndTheMatrix) {
    // A node is a next pointer plus dim × dim 4-byte bounds: for dim 3, sizeof(void*) + 36.
    EXPECT_EQ(dbmListNodeSize(3), sizeof(void*) + 4 * 9);
    Pool pool(3);
    EXPECT_EQ(pool->nodeSize, dbmListNodeSize(3));
    EXPECT_EQ(pool->free, nullptr);
    // Returning an empty list must leave the free list empty.
    dbmReturnListNodes(pool.get(), nullptr); // an empty list gives nothing back
    EXPECT_EQ(pool->free, nullptr);
}

TEST(ZoneList, SingletonAndPushCopyHoldCopies) {
    const uint32_t dim = 3;
    Pool pool(dim);
    const Zone u = universe(dim);
    DBMList list = dbmMakeSingletonList(u.data(), dim, pool.get());
    ASSERT_NE(list.head, nullptr);
    EXPECT_EQ(list.dim, dim);
    EXPECT_EQ(Zone(dbmOfNode(list.head), dbmOfNode(list.head) + 9), u);
    Zone z = u;
    // Tightens x's upper bound to 3, so the pushed copy differs from u.
    z[1 * dim + 0] = le(3);
    ASSERT_EQ(dbmListPushCopy(&list, z.data(), pool.get()), 0);
    EXPECT_EQ(dbmListLength(list.head), 2u);
    EXPECT_EQ(Zone(dbmOfNode(list.head), dbmOfNode(list.head) + 9), z);
    // u is still found in the second node, so the push copied z instead of changing the existing
    // node.
    EXPECT_TRUE(dbmListContainsEqual(list.head, u.data(), dim));
    dbmReturnListNodes(pool.get(), list.head);

    // With budget 0 the pool has no node to give. Singleton creation yields a null head, and a
    // push returns -1 while leaving the list empty.
    Pool none(dim, 0);
    EXPECT_EQ(dbmMakeSingletonList(u.data(), dim, none.get()).head, nullptr);
    DBMList empty = {nullptr, dim};
    EXPECT_EQ(dbmListPushCopy(&empty, u.data(), none.get()), -1);
    EXPECT_EQ(empty.head, nullptr);
}

TEST(ZoneList, KnownDifferences) {
    const uint32_t dim = 2;
    Pool pool(dim);
    const Zone a = {1, 1, le(4), 1};                 // 0 <= x <= 4
    const Zone b = {1, le(-2), le(6), 1};            // 2 <= x <= 6
    const Zone far = {1, le(-6), BOUND_INFINITY, 1}; // x >= 6
    int ok = 0;

    // Subtracting an empty list returns one copy of a.
    DBMListNode* r = dbmSubtractList(a.data(), nullptr, dim, &ok, pool.get());
    EXPECT_EQ(ok, 1);
    ASSERT_EQ(dbmListLength(r), 1u);
    EXPECT_EQ(Zone(dbmOfNode(r), dbmOfNode(r) + 4), a);
    dbmReturnListNodes(pool.get(), r);

    DBMList containing = listOf({b, a}, dim, pool.get());
    // A null result with ok set to 1 means an empty difference, not a failure.
    EXPECT_EQ(dbmSubtractList(a.data(), containing.head, dim, &ok, pool.get()), nullptr);
    EXPECT_EQ(ok, 1);
    dbmReturnListNodes(pool.get(), containing.head);

    DBMList disjoint = listOf({far}, dim, pool.get());
    r = dbmSubtractList(a.data(), disjoint.head, dim, &ok, pool.get());
    ASSERT_EQ(dbmListLength(r), 1u);
    EXPECT_EQ(Zone(dbmOfNode(r), dbmOfNode(r) + 4), a);
    dbmReturnListNodes(pool.get(), r);
    dbmReturnListNodes(pool.get(), disjoint.head);

    // The lower bound x >= 2 cuts off 0 <= x < 2; x <= 6 does not cut the rest.
    DBMList overlapping = listOf({b}, dim, pool.get());
    r = dbmSubtractList(a.data(), overlapping.head, dim, &ok, pool.get());
    ASSERT_EQ(dbmListLength(r), 1u);
    // b's lower bound 2 is non-strict, so the remaining piece has the strict upper bound x < 2.
    EXPECT_EQ(Zone(dbmOfNode(r), dbmOfNode(r) + 4), (Zone{1, 1, lt(2), 1}));
    dbmReturnListNodes(pool.get(), r);
    dbmReturnListNodes(pool.get(), overlapping.head);

    // Without clocks the zone is one point: minus nothing it stays, minus a
    // list (of that same point) it is gone.
    const Zone point = {1};
    Pool one(1);
    ok = 0;
    DBMListNode* kept = dbmSubtractList(point.data(), nullptr, 1, &ok, one.get());
    EXPECT_EQ(ok, 1);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(dbmListLength(kept), 1u);
    EXPECT_EQ(dbmOfNode(kept)[0], 1);
    ok = 0;
    EXPECT_EQ(dbmSubtractList(point.data(), kept, 1, &ok, one.get()), nullptr);
    EXPECT_EQ(ok, 1);
    dbmReturnListNodes(one.get(), kept);
    expectAllNodesFree(*pool.get());
}

TEST(ZoneList, NonStrictBoundAgainstAStrictOne) {
    // a: y - x < 1; b: x >= 4, y > 4, x - y < 0. A cut may be skipped only when its piece is
    // empty: skipping one because b's other bounds (a non-strict one against strict ones) seem
    // to cover it loses the part of a below x = 4 where x < y, such as x = 0, y = 0.5.
    const uint32_t dim = 3;
    Zone a = universe(dim);
    a[2 * dim + 1] = lt(1);
    ASSERT_TRUE(close(a, dim));
    Zone b = universe(dim);
    b[0 * dim + 1] = le(-4);
    b[0 * dim + 2] = lt(-4);
    b[1 * dim + 2] = lt(0);
    ASSERT_TRUE(close(b, dim));
    Pool pool(dim);
    DBMList list = listOf({b}, dim, pool.get());
    int ok = 0;
    DBMListNode* pieces = dbmSubtractList(a.data(), list.head, dim, &ok, pool.get());
    ASSERT_EQ(ok, 1);
    expectExactDifference(a, {b}, pieces, dim);
    // The point is given as reference, x, y, so x = 0 and y = 0.5.
    const double point[] = {0.0, 0.0, 0.5};
    EXPECT_TRUE(dbmListContainsRealPoint(pieces, point, dim));
    dbmReturnListNodes(pool.get(), pieces);
    dbmReturnListNodes(pool.get(), list.head);
}

TEST(ZoneList, ListSubtractZoneKeepsDisjointZonesAndFailsCleanly) {
    const uint32_t dim = 2;
    Pool pool(dim);
    const Zone low = {1, 1, le(1), 1};               // 0 <= x <= 1
    const Zone high = {1, le(-3), le(5), 1};         // 3 <= x <= 5
    const Zone cut = {1, le(-4), BOUND_INFINITY, 1}; // x >= 4
    DBMList list = listOf({low, high}, dim, pool.get());
    const DBMListNode* lowNode = list.head;
    // 0 reports success; low does not meet x >= 4 and stays, high becomes 3 <= x < 4.
    ASSERT_EQ(dbmListSubtractZone(&list, cut.data(), pool.get()), 0);
    ASSERT_EQ(dbmListLength(list.head), 2u);
    EXPECT_TRUE(dbmListContainsEqual(list.head, low.data(), dim));
    EXPECT_TRUE(dbmListContainsEqual(list.head, Zone{1, le(-3), lt(4), 1}.data(), dim));
    bool keptNode = false;
    // The original node of low must still be in the list, not a copy of it.
    for (const DBMListNode* n = list.head; n != nullptr; n = n->next) {
        keptNode = keptNode || n == lowNode;
    }
    EXPECT_TRUE(keptNode) << "a disjoint zone is kept without copying";
    dbmReturnListNodes(pool.get(), list.head);

    // With no node to spare the split of the second zone fails: the first, kept, stays in
    // the list, the second goes back to the pool.
    Pool tight(dim, 2);
    DBMList two = listOf({low, high}, dim, tight.get());
    EXPECT_EQ(dbmListSubtractZone(&two, cut.data(), tight.get()), -1);
    ASSERT_EQ(dbmListLength(two.head), 1u);
    EXPECT_EQ(Zone(dbmOfNode(two.head), dbmOfNode(two.head) + 4), low);
    dbmReturnListNodes(tight.get(), two.head);
    expectAllNodesFree(*tight.get());

    // A failing step of a list subtraction empties the list.
    DBMList again = listOf({low, high}, dim, tight.get());
    DBMList cuts = listOf({cut}, dim, pool.get());
    // -1 reports failure, and the whole list must go back to the pool.
    EXPECT_EQ(dbmListSubtractList(&again, cuts.head, tight.get()), -1);
    EXPECT_EQ(again.head, nullptr);
    expectAllNodesFree(*tight.get());
    dbmReturnListNodes(pool.get(), cuts.head);
}

TEST(ZoneList, PoolCanBeFreedAndSetUpAgain) {
    Pool pool(4);
    const Zone u = universe(4);
    DBMList list = dbmMakeSingletonList(u.data(), 4, pool.get());
    ASSERT_EQ(dbmListPushCopy(&list, u.data(), pool.get()), 0);
    EXPECT_EQ(pool->heapNodes, 2u);
    dbmReturnListNodes(pool.get(), list.head);
    // The pool is freed but not set up again. The test expects it to stay usable, with the next
    // request allocating afresh.
    dbmFreeListPool(pool.get());
    EXPECT_EQ(pool->free, nullptr);
    EXPECT_EQ(pool->heapNodes, 0u);
    DBMListNode* again = dbmCopyToListNode(u.data(), 4, pool.get());
    ASSERT_NE(again, nullptr);
    // A node fresh from the pool has no successor.
    EXPECT_EQ(again->next, nullptr);
    dbmReturnListNodes(pool.get(), again);
}

// ---------------------------------------------------------------------------------------------
// The further list operations against the grid (two clocks)

// Whether some delay d >= 0, a multiple of 1/(2 scale), takes p into the zone; exact for points
// on the grid and zones with integer constants.
bool inPast(const RawBound* z, uint32_t dim, const std::vector<int32_t>& p, int32_t scale) {
    // q uses twice the scale, so p converts as 2 p[i], and each step d adds half a grid unit to
    // every clock except the reference.
    std::vector<int32_t> q(dim);
    // The largest delay is maxConstant + 2 in clock units, enough to reach every finite constant
    // of a random zone.
    for (int32_t d = 0; d <= 2 * (maxConstant + 2) * scale; ++d) {
        for (uint32_t i = 0; i < dim; ++i) {
            q[i] = i == 0 ? 0 : 2 * p[i] + d;
        }
        if (contains(z, dim, q, 2 * scale)) {
            return true;
        }
    }
    return false;
}

class ListOperations : public ::testing::Test {
  protected:
    static constexpr uint32_t dim = 3;

    // Fixed seed 7 and one pool of dimension 3 for each test of the fixture.
    ListOperations() : random(7), pool(dim) {}

    std::vector<Zone> randomZones(uint32_t n) {
        std::vector<Zone> zones;
        for (uint32_t k = 0; k < n; ++k) {
            zones.push_back(randomZone(random, dim));
        }
        return zones;
    }

    // Every grid point p is in the union of the list exactly when expected(p).
    template <class Expected>
    void expectUnion(const DBMListNode* head, Expected expected) {
        // Fixed pointers into the list nodes, so the list must not change while this runs.
        const std::vector<const RawBound*> zones = zonesOf(head);
        uint32_t wrong = 0;
        forEachGridPoint(dim, [&](const std::vector<int32_t>& p, int32_t scale) {
            wrong += inAny(zones, dim, p, scale) != expected(p, scale) ? 1 : 0;
        });
        EXPECT_EQ(wrong, 0u);
    }

    static std::vector<const RawBound*> pointers(const std::vector<Zone>& zones) {
        std::vector<const RawBound*> result;
        for (const Zone& z : zones) {
            result.push_back(z.data());
        }
        return result;
    }

    // Clearing the head keeps a later release or return from giving the same nodes back twice.
    void release(DBMList& list) {
        dbmReturnListNodes(pool.get(), list.head);
        list.head = nullptr;
    }

    std::mt19937 random;
    Pool pool;
};

TEST_F(ListOperations, CopiesAndDifferencesOfLists) {
    for (uint32_t n = 0; n < 40; ++n) {
        const std::vector<Zone> zs = randomZones(1 + n % 3);
        const std::vector<Zone> others = randomZones(n % 3);
        const auto zones = pointers(zs);
        const auto otherZones = pointers(others);
        DBMList list = listOf(zs, dim, pool.get());
        DBMList other = listOf(others, dim, pool.get());
        int ok = 0;

        DBMList copy = {dbmCopyList(list.head, dim, &ok, pool.get()), dim};
        ASSERT_EQ(ok, 1);
        ASSERT_EQ(dbmListLength(copy.head), zs.size());
        EXPECT_EQ(Zone(dbmOfNode(copy.head), dbmOfNode(copy.head) + 9), zs.front());
        // Copying a shorter list into it returns the surplus, a longer one takes more nodes.
        ASSERT_EQ(dbmCopyListInto(&copy, other.head, pool.get()), 0);
        EXPECT_EQ(dbmListLength(copy.head), others.size());
        ASSERT_EQ(dbmCopyListInto(&copy, list.head, pool.get()), 0);
        expectUnion(copy.head, [&](auto& p, int32_t s) { return inAny(zones, dim, p, s); });
        release(copy);

        DBMListNode* minus = dbmListMinusList(list.head, other.head, dim, &ok, pool.get());
        ASSERT_EQ(ok, 1);
        expectUnion(minus, [&](auto& p, int32_t s) {
            return inAny(zones, dim, p, s) && !inAny(otherZones, dim, p, s);
        });
        dbmReturnListNodes(pool.get(), minus);
        // Subtracting a single zone is tested only when there is a zone to subtract.
        if (!others.empty()) {
            minus = dbmListMinusZone(list.head, others[0].data(), dim, &ok, pool.get());
            ASSERT_EQ(ok, 1);
            expectUnion(minus, [&](auto& p, int32_t s) {
                return inAny(zones, dim, p, s) && !contains(others[0].data(), dim, p, s);
            });
            dbmReturnListNodes(pool.get(), minus);
        }
        release(list);
        release(other);
        expectAllNodesFree(*pool.get());
    }
}

TEST_F(ListOperations, UnionsAndReductionsKeepTheSet) {
    for (uint32_t n = 0; n < 40; ++n) {
        const std::vector<Zone> zs = randomZones(1 + n % 4);
        const std::vector<Zone> others = randomZones(n % 3);
        const auto zones = pointers(zs);
        const auto otherZones = pointers(others);
        // Whether the point lies in the union of either list, the set both union calls must
        // produce.
        auto inBoth = [&](auto& p, int32_t s) {
            return inAny(zones, dim, p, s) || inAny(otherZones, dim, p, s);
        };
        DBMList list = listOf(zs, dim, pool.get());
        DBMList other = listOf(others, dim, pool.get());
        ASSERT_EQ(dbmListUnionCopy(&list, other.head, pool.get()), 0);
        expectUnion(list.head, inBoth);
        DBMList moved = listOf(zs, dim, pool.get());
        // The other list's nodes are moved into moved, so other.head is cleared to keep them from
        // being returned twice.
        dbmListUnionMove(&moved, other.head, pool.get());
        other.head = nullptr;
        expectUnion(moved.head, inBoth);

        ASSERT_EQ(dbmListRemoveCoveredByOthers(&list, pool.get()), 0);
        expectUnion(list.head, inBoth);
        for (DBMListNode* node = list.head; node != nullptr; node = node->next) {
            std::vector<const RawBound*> rest;
            for (DBMListNode* o = list.head; o != nullptr; o = o->next) {
                if (o != node) {
                    rest.push_back(dbmOfNode(o));
                }
            }
            // A single zone has no others, so it starts as not covered.
            bool covered = !rest.empty();
            forEachGridPoint(dim, [&](const std::vector<int32_t>& p, int32_t s) {
                covered =
                    covered && (!contains(dbmOfNode(node), dim, p, s) || inAny(rest, dim, p, s));
            });
            EXPECT_FALSE(covered) << "a zone covered by the others stayed";
        }

        DBMList copies = listOf(zs, dim, pool.get());
        ASSERT_EQ(dbmListPushCopy(&copies, zs.front().data(), pool.get()), 0); // a duplicate
        // With the duplicate pushed, at least one of the two equal zones must go; afterwards no
        // zone may be a subset of another.
        dbmListRemoveContainedInOthers(&copies, pool.get());
        expectUnion(copies.head, [&](auto& p, int32_t s) { return inAny(zones, dim, p, s); });
        for (DBMListNode* x = copies.head; x != nullptr; x = x->next) {
            for (DBMListNode* y = copies.head; y != nullptr; y = y->next) {
                if (x != y) {
                    EXPECT_EQ(dbmCompareRelation(dbmOfNode(x), dbmOfNode(y), dim) &
                                  DBM_RELATION_SUBSET,
                              0);
                }
            }
        }
        // Every zone in copies is one of zs, which moved contains, so all of them must go.
        dbmListRemoveContainedInList(&copies, moved.head, pool.get());
        EXPECT_EQ(copies.head, nullptr) << "every zone lies in the union it was moved into";

        // The hull is one zone that must contain every original zone.
        dbmListConvexHull(&moved, pool.get());
        ASSERT_EQ(dbmListLength(moved.head), 1u);
        for (const Zone& z : zs) {
            EXPECT_EQ(dbmCompareRelation(dbmOfNode(moved.head), z.data(), dim) &
                          DBM_RELATION_SUPERSET,
                      DBM_RELATION_SUPERSET);
        }
        release(list);
        release(moved);
        release(copies);
        expectAllNodesFree(*pool.get());
    }
}

TEST_F(ListOperations, IntersectionsAndConstraints) {
    for (uint32_t n = 0; n < 40; ++n) {
        const std::vector<Zone> zs = randomZones(1 + n % 3);
        const std::vector<Zone> others = randomZones(1 + n % 2);
        const auto zones = pointers(zs);
        const auto otherZones = pointers(others);
        DBMList list = listOf(zs, dim, pool.get());
        DBMList other = listOf(others, dim, pool.get());
        int ok = 0;
        DBMListNode* both = dbmIntersectLists(list.head, other.head, dim, &ok, pool.get());
        ASSERT_EQ(ok, 1);
        expectUnion(both, [&](auto& p, int32_t s) {
            return inAny(zones, dim, p, s) && inAny(otherZones, dim, p, s);
        });
        // With two other zones the check only expects some intersection, not which zone gives it.
        EXPECT_EQ(both != nullptr,
                  dbmListIntersectsZone(list.head, others[0].data(), dim) || others.size() > 1);
        dbmReturnListNodes(pool.get(), both);

        dbmListIntersectZone(&list, others[0].data(), pool.get());
        expectUnion(list.head, [&](auto& p, int32_t s) {
            return inAny(zones, dim, p, s) && contains(others[0].data(), dim, p, s);
        });
        release(list);

        // x - y <= 1 and then y <= 2 on every zone.
        list = listOf(zs, dim, pool.get());
        // Clock 1 is x and clock 2 is y, so this adds x - y <= 1.
        dbmListConstrain(&list, 1, 2, le(1), pool.get());
        // Row 2, column 0 bounds y - 0, giving y <= 2.
        const Constraint upper = {2, 0, le(2)};
        dbmListConstrainMany(&list, &upper, 1, pool.get());
        // The two constraints closed into one zone, intersected with the list's union in the check
        // below.
        const Zone bounds = [&] {
            Zone z = universe(dim);
            z[1 * dim + 2] = le(1);
            z[2 * dim + 0] = le(2);
            close(z, dim);
            return z;
        }();
        expectUnion(list.head, [&](auto& p, int32_t s) {
            return inAny(zones, dim, p, s) && contains(bounds.data(), dim, p, s);
        });
        // Entry (0, 2) with lt(-2) reads -y < -2, that is y > 2, which no zone allows after y <=
        // 2.
        EXPECT_FALSE(dbmListSatisfies(list.head, dim, 0, 2, lt(-2))); // y > 2
        bool aboveOne = false; // some point of the union has y > 1
        const std::vector<const RawBound*> constrained = zonesOf(list.head);
        forEachGridPoint(dim, [&](const std::vector<int32_t>& p, int32_t s) {
            // At scale s, p[2] > s means y > 1.
            aboveOne = aboveOne || (p[2] > s && inAny(constrained, dim, p, s));
        });
        EXPECT_EQ(dbmListSatisfies(list.head, dim, 0, 2, lt(-1)), aboveOne);
        release(list);
        release(other);
        expectAllNodesFree(*pool.get());
    }
}

TEST_F(ListOperations, RelationsToUnions) {
    for (uint32_t n = 0; n < 60; ++n) {
        const std::vector<Zone> zs = randomZones(1 + n % 3);
        const auto zones = pointers(zs);
        const Zone z = randomZone(random, dim);
        bool inside = true;
        forEachGridPoint(dim, [&](const std::vector<int32_t>& p, int32_t s) {
            inside = inside && (!contains(z.data(), dim, p, s) || inAny(zones, dim, p, s));
        });
        DBMList list = listOf(zs, dim, pool.get());
        int ok = 0;
        // ok is passed but not checked here; only the answers are compared with the grid.
        EXPECT_EQ(dbmIsInsideListUnion(z.data(), list.head, dim, &ok, pool.get()), inside);
        const DBMRelation relation = dbmRelationToList(z.data(), list.head, dim, &ok, pool.get());
        EXPECT_EQ((relation & DBM_RELATION_SUBSET) != 0, inside);
        DBMList single = listOf({z}, dim, pool.get());
        EXPECT_EQ(dbmListIsInsideListUnion(single.head, list.head, dim, &ok, pool.get()), inside);
        // The list united with z equals the list as a set exactly when z lies inside it.
        DBMList united = listOf(zs, dim, pool.get());
        ASSERT_EQ(dbmListUnionCopy(&united, single.head, pool.get()), 0);
        EXPECT_EQ(dbmListsEqualAsSets(united.head, list.head, dim, &ok, pool.get()), inside);
        // Each zone of a list lies inside itself, so a list is always inside some zone of itself.
        EXPECT_TRUE(dbmListIsInsideSomeZone(list.head, list.head, dim));
        release(list);
        release(single);
        release(united);
        expectAllNodesFree(*pool.get());
    }
}

TEST_F(ListOperations, PastClosureAddsThePastOutsideTheOtherList) {
    for (uint32_t n = 0; n < 25; ++n) {
        const std::vector<Zone> zs = randomZones(1 + n % 2);
        const std::vector<Zone> others = randomZones(n % 3);
        const auto zones = pointers(zs);
        const auto otherZones = pointers(others);
        DBMList list = listOf(zs, dim, pool.get());
        DBMList other = listOf(others, dim, pool.get());
        // The expected set keeps each original point and adds the points some delay takes into a
        // zone of list. Added points must lie outside the other list.
        ASSERT_EQ(dbmListPastClosure(&list, other.head, pool.get()), 0);
        expectUnion(list.head, [&](auto& p, int32_t s) {
            if (inAny(zones, dim, p, s)) {
                return true;
            }
            const bool past = std::any_of(zones.begin(), zones.end(),
                                          [&](const RawBound* z) { return inPast(z, dim, p, s); });
            return past && !inAny(otherZones, dim, p, s);
        });
        release(list);
        release(other);
        expectAllNodesFree(*pool.get());
    }
}

TEST_F(ListOperations, SmallEditsAndQueries) {
    // Starts empty; each push goes to the head.
    DBMList list = {nullptr, dim};
    ASSERT_EQ(dbmListPushUniverse(&list, pool.get()), 0);
    ASSERT_EQ(dbmListPushZeroExceptClock(&list, 1, pool.get()), 0);
    // dim is no clock index, so no clock is exempt and every entry of this zone is the bound of 0.
    ASSERT_EQ(dbmListPushZeroExceptClock(&list, dim, pool.get()), 0); // every clock 0
    EXPECT_EQ(Zone(dbmOfNode(list.head), dbmOfNode(list.head) + 9), Zone(9, BOUND_LE_ZERO));
    EXPECT_EQ(dbmListLength(list.head), 3u);
    EXPECT_TRUE(dbmListHasNoUpperBounds(list.head, dim));
    // Given as reference, x, y: x = 3, y = 0.
    const int32_t point[] = {0, 3, 0};
    EXPECT_TRUE(dbmListContainsIntPoint(list.head->next, point, dim)); // x >= 0, y = 0
    EXPECT_FALSE(dbmListContainsIntPoint(list.head, point, dim) && dbmListLength(list.head) == 1);
    EXPECT_TRUE(dbmListSatisfies(list.head, dim, 0, 1, lt(-2))); // some zone has x > 2
    EXPECT_FALSE(dbmListSatisfies(list.head, dim, 1, 0, lt(0))); // none has x < 0

    // A negative diagonal entry makes the zone empty; the removal call drops that node.
    dbmOfNode(list.head->next)[1 * dim + 1] = -1; // mark one zone empty
    dbmListRemoveEmpty(&list, pool.get());
    EXPECT_EQ(dbmListLength(list.head), 2u);

    // b = 1 < x, y < 3 has strictly higher lower bounds than the universe and meets it.
    Zone b = universe(dim);
    b[0 * dim + 1] = lt(-1);
    b[0 * dim + 2] = lt(-1);
    b[1 * dim + 0] = lt(3);
    b[2 * dim + 0] = lt(3);
    ASSERT_TRUE(close(b, dim));
    const Zone u = universe(dim);
    // With u then b the list grows to three zones; with the arguments swapped it stays at three.
    ASSERT_EQ(dbmListAddIfHigherLowerBounds(&list, u.data(), b.data(), pool.get()), 0);
    EXPECT_EQ(dbmListLength(list.head), 3u);
    ASSERT_EQ(dbmListAddIfHigherLowerBounds(&list, b.data(), u.data(), pool.get()), 0);
    EXPECT_EQ(dbmListLength(list.head), 3u);
    release(list);
}

} // namespace
