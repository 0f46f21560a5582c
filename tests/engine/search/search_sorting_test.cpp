/*
 * Tests the two sorting stages, which hold every pair they are given and pass them on only when
 * after is called. RandomSortingFilter is checked against a written-out Sattolo shuffle that draws
 * from lrand48 with the same generator state, and CostSortingFilter against an order of highest
 * cost first with ties broken by one draw per pair. Fake pairs whose state pointers are addresses
 * into an int vector let the order be compared without real states; a real model is used to check
 * that a failing sink and activate release every buffered state.
 */
#include "engine/search/sorting_cost_filter.h"
#include "engine/search/sorting_random_filter.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

using Pair = std::pair<GlobalState*, ConstEdgeArray>;

// The lrand48 state, saved and put back, so that a reference run draws the
// same numbers as the stage did (the generator itself is never seeded).
std::array<unsigned short, 3> saveRandom() {
    // seed48 is the only way to read the generator's state: it installs scratch and returns the
    // old state, which is copied and installed again at once, so the draws are left unchanged.
    unsigned short scratch[3] = {1, 2, 3};
    unsigned short* old = seed48(scratch);
    std::array<unsigned short, 3> saved{old[0], old[1], old[2]};
    seed48(saved.data());
    return saved;
}
void restoreRandom(std::array<unsigned short, 3> saved) {
    seed48(saved.data());
}

class RecordingSink : public pipeline::PureSink<Pair> {
  public:
    bool put(Pair* pair) override {
        // Fires once: throwAt is cleared first, and the state is given back before the throw, as
        // the failing stage would do.
        if (throwAt >= 0 && static_cast<int>(seen.size()) == throwAt) {
            throwAt = -1;
            pair->first->giveBack(); // the failing stage drops what it took
            throw std::bad_alloc();
        }
        seen.push_back(pair->first);
        // Only set for real states; the fake pairs point into an int vector and must never be
        // given back.
        if (release) {
            pair->first->giveBack();
        }
        return true;
    }
    std::vector<GlobalState*> seen;
    int throwAt = -1;
    bool release = false;
};

// Distinct pseudo states: only their addresses are looked at.
std::vector<Pair> fakePairs(std::vector<int>& storage, int n) {
    // storage is sized before any address is taken and not resized afterwards, so every pointer
    // stays valid while pairs is in use.
    storage.assign(static_cast<std::size_t>(n), 0);
    std::vector<Pair> pairs;
    for (int k = 0; k < n; ++k) {
        pairs.emplace_back(reinterpret_cast<GlobalState*>(&storage[static_cast<std::size_t>(k)]),
                           ConstEdgeArray());
    }
    return pairs;
}

// For n from 0 to 4, runs the stage and then replays the shuffle from the same generator state:
// for i from 1 to n - 1 it swaps position i with lrand48() % i, and the output must follow order
// exactly.
TEST(RandomSortingFilter, SattoloAgainstLrand48) {
    for (int n = 0; n <= 4; ++n) {
        for (int run = 0; run < 50; ++run) {
            std::vector<int> storage;
            std::vector<Pair> pairs = fakePairs(storage, n);
            RandomSortingFilter stage;
            RecordingSink sink;
            stage.setSink(&sink);
            auto saved = saveRandom();
            for (Pair& p : pairs) {
                EXPECT_TRUE(stage.put(&p));
            }
            // Nothing may reach the sink before after is called.
            EXPECT_TRUE(sink.seen.empty());
            EXPECT_TRUE(stage.after(false)); // the random stage answers true
            auto after = saveRandom();
            // Reference: the same shuffle written out, with the same numbers.
            restoreRandom(saved);
            std::vector<int> order(static_cast<std::size_t>(n));
            for (int k = 0; k < n; ++k) {
                order[static_cast<std::size_t>(k)] = k;
            }
            int draws = 0;
            for (int i = 1; i < n; ++i) {
                long j = lrand48() % i;
                ++draws;
                std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
            }
            // Reading the state after the reference draws and comparing it with the state after
            // the stage proves the stage drew exactly n - 1 numbers.
            EXPECT_EQ(saveRandom(), after) << "n - 1 numbers drawn";
            EXPECT_EQ(draws, n > 0 ? n - 1 : 0);
            ASSERT_EQ(sink.seen.size(), static_cast<std::size_t>(n));
            for (int k = 0; k < n; ++k) {
                EXPECT_EQ(
                    sink.seen[static_cast<std::size_t>(k)],
                    pairs[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])].first);
            }
            // A single cycle: following the permutation from 0 visits all.
            if (n >= 2) {
                // Sattolo's shuffle makes one cycle: for n = 3 and order {2, 0, 1} the walk goes
                // 0, 2, 1, 0 in three steps.
                int steps = 0;
                int k = 0;
                do {
                    k = order[static_cast<std::size_t>(k)];
                    ++steps;
                } while (k != 0);
                EXPECT_EQ(steps, n);
            }
        }
    }
}

// With two pairs the only draw is lrand48() % 1, which is always 0, so positions 1 and 0 swap and
// the output is reversed every time.
TEST(RandomSortingFilter, TwoAreAlwaysSwapped) {
    std::vector<int> storage;
    std::vector<Pair> pairs = fakePairs(storage, 2);
    RandomSortingFilter stage;
    RecordingSink sink;
    stage.setSink(&sink);
    for (int run = 0; run < 20; ++run) {
        sink.seen.clear();
        stage.put(&pairs[0]);
        stage.put(&pairs[1]);
        stage.after(true);
        EXPECT_EQ(sink.seen, (std::vector<GlobalState*>{pairs[1].first, pairs[0].first}));
    }
}

// Indexed by the int stored at a fake state's address, which the cost test sets to k for pair k.
std::vector<int> costs;
int costOf(GlobalState* state) {
    return costs[static_cast<std::size_t>(*reinterpret_cast<int*>(state))];
}

TEST(CostSortingFilter, HighestCostFirstTiesByDraw) {
    std::vector<int> storage;
    std::vector<Pair> pairs = fakePairs(storage, 6);
    for (int k = 0; k < 6; ++k) {
        storage[static_cast<std::size_t>(k)] = k;
    }
    CostSortingFilter stage;
    CostSortingFilter::CostFunction function = costOf;
    // The setting carries a pointer to the function variable, so function must live until the
    // stage has read it.
    settings::send(stage, settings::PRUNING, &function);
    RecordingSink sink;
    stage.setSink(&sink);

    // Costs 5, 1 and 3 give the order pair 0, pair 2, pair 1.
    costs = {5, 1, 3};
    for (int k = 0; k < 3; ++k) {
        stage.put(&pairs[static_cast<std::size_t>(k)]);
    }
    EXPECT_FALSE(stage.after(false)); // the answer passed in
    EXPECT_EQ(sink.seen,
              (std::vector<GlobalState*>{pairs[0].first, pairs[2].first, pairs[1].first}));

    // Equal costs: by draw, larger draw first; negative costs compare signed.
    costs = {2, 2, 2, -1, 7, 2};
    sink.seen.clear();
    // The reference takes six draws in put order and gives draw k to pair k; the four pairs of
    // cost 2 are then ordered by draw, largest first, after pair 4 (cost 7) and before pair 3
    // (cost -1).
    auto saved = saveRandom();
    for (Pair& p : pairs) {
        stage.put(&p);
    }
    EXPECT_TRUE(stage.after(true));
    restoreRandom(saved);
    std::vector<long> draws;
    for (int k = 0; k < 6; ++k) {
        draws.push_back(lrand48());
    }
    std::vector<int> expected{4};
    std::vector<int> twos{0, 1, 2, 5};
    std::stable_sort(twos.begin(), twos.end(), [&draws](int a, int b) {
        return draws[static_cast<std::size_t>(a)] > draws[static_cast<std::size_t>(b)];
    });
    expected.insert(expected.end(), twos.begin(), twos.end());
    expected.push_back(3);
    ASSERT_EQ(sink.seen.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(sink.seen[static_cast<std::size_t>(k)],
                  pairs[static_cast<std::size_t>(expected[static_cast<std::size_t>(k)])].first);
    }
}

TEST(CostSortingFilter, WithoutCostFunctionEveryCostIsZero) {
    std::vector<int> storage;
    std::vector<Pair> pairs = fakePairs(storage, 3);
    CostSortingFilter stage;
    RecordingSink sink;
    stage.setSink(&sink);
    // Without a cost function the order is not checked, only that all three pairs are handed on.
    for (Pair& p : pairs) {
        stage.put(&p);
    }
    stage.after(true);
    EXPECT_EQ(sink.seen.size(), 3u);
}

// A failure while handing on releases what was not handed on and leaves the
// buffer empty: the next flush hands on only new pairs.
TEST(SortingFilter, FailureInFlushLeavesNoPair) {
    // For each kind, four clones are buffered and the sink throws on the second: one is handed on
    // and released, the sink gives back the second, and the stage must give back the other two,
    // leaving only initial in use.
    auto m = RuntimeModel::fromText("int v; process P() { state s; init s; } system P;");
    System& system = *m->system;
    for (int kind = 0; kind < 2; ++kind) {
        std::unique_ptr<SortingFilter> stage(
            kind == 0 ? static_cast<SortingFilter*>(new RandomSortingFilter())
                      : new CostSortingFilter());
        RecordingSink sink;
        sink.release = true;
        stage->setSink(&sink);
        GlobalState* initial = system.getInitialState();
        for (int k = 0; k < 4; ++k) {
            Pair p(initial->clone(), ConstEdgeArray());
            stage->put(&p);
        }
        sink.throwAt = 1;
        EXPECT_THROW(stage->after(true), std::bad_alloc);
        EXPECT_EQ(sink.seen.size(), 1u);
        EXPECT_EQ(system.getFreeCount() + 1, system.getBlockCount()) << "only initial in use";
        sink.seen.clear();
        // initial itself goes through this time; the sink releases it, and it must be the only
        // state handed on.
        Pair p(initial, ConstEdgeArray());
        stage->put(&p);
        stage->after(true);
        EXPECT_EQ(sink.seen, std::vector<GlobalState*>{initial});
        // Pairs left by an interrupted expansion are released at activate.
        Pair q(system.getInitialState(), ConstEdgeArray());
        stage->put(&q);
        // activate must give back q, so the following after hands on nothing and every block is
        // free.
        stage->activate();
        stage->after(true);
        EXPECT_EQ(sink.seen.size(), 1u);
        EXPECT_EQ(system.getFreeCount(), system.getBlockCount());
    }
}

} // namespace
