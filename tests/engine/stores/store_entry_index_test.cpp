/*
 * Drives a storage state set, compact and not, through a long random trace of adds, removals with
 * unlocks and late clears. After each growth of the bucket table, each clear, each removal and
 * every 64th step it asks whether the set's look-up index still matches its hash chains. The
 * counts gathered on the way let the test require that the trace really grew the table, cleared,
 * removed and hit covered adds.
 */
#include "engine/stores/abstract_state_set.h"
#include "engine/stores/state_set.h"
#include "engine/stores/storage_state_set.h"
#include "foundation/settings_keys.h"
#include "tests/engine/stores/store_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using stores::World;

// Events the trace reached; the test sets minimums so that a seed which misses growth or clears
// fails instead of passing without checking them.
struct IndexTraceCounts {
    int grows = 0;
    int clears = 0;
    int removes = 0;
    int covered = 0;
};

// A long random trace on a storage set (compact or not) that passes the
// table's growth several times; the look-up index holds exactly the entries
// of the hash chains, in chain order, after every growth, clear and removal
// and every 64 steps.
void runIndexTrace(bool compact, unsigned seed, IndexTraceCounts& counts) {

    World world(3, 8, {4, 4, 4});
    std::unique_ptr<StateSet<StateKey>> set(makeStorageStateSet());
    bool reduce = compact;
    settings::send(*set, settings::REDUCE, &reduce);
    stores::connect(*set, world.system());
    set->activate();
    auto& abstract = static_cast<AbstractStateSet&>(*set);
    std::mt19937 random(seed);
    GlobalState* state = world.system()->newState();
    std::vector<StateKey> keys;
    for (int step = 0; step < 30000; ++step) {
        const unsigned op = random() % 100;
        // Taken before the operation, so a different count afterwards counts as a growth.
        const uint32_t buckets = abstract.bucketCount();
        bool check = step % 64 == 0;
        if (op < 90) {
            world.fill(state, world.random(random, step));
            StateKey key = nullptr;
            // About one add in eight locks and one in seven marks; an answer of 0 means the state
            // was covered and nothing was added.
            const int answer = set->add(state, random() % 8 == 0, &key, random() % 7 == 0);
            counts.covered += answer == 0 ? 1 : 0;
            if ((answer & ADD_KEY) != 0) {
                keys.push_back(key);
            }
        } else if (op < 99 && !keys.empty()) {
            const size_t at = random() % keys.size();
            // A key's entry may no longer be stored, so only stored entries are removed; the lock
            // is released in either case.
            if (set->isStored(keys[at])) {
                set->remove(keys[at]);
                ++counts.removes;
                check = true;
            }
            set->unlock(keys[at]);
            keys.erase(keys.begin() + static_cast<long>(at));
        } else if (op == 99 && step > 25000) {
            set->clear();
            ++counts.clears;
            check = true;
        }
        if (abstract.bucketCount() != buckets) {
            ++counts.grows;
            check = true;
        }
        if (check) {
            ASSERT_TRUE(abstract.indexMirrorsTable()) << "step " << step;
        }
    }
    EXPECT_TRUE(abstract.indexMirrorsTable());
    // Locks still held at the end are released before the set goes out of scope.
    for (StateKey key : keys) {
        set->unlock(key);
    }
    state->giveBack();
}

TEST(StoreEntryIndexTest, MirrorsTheHashChainsThroughGrowthRemovalAndClear) {
    for (bool compact : {true, false}) {
        SCOPED_TRACE(compact ? "compact" : "copies");
        IndexTraceCounts counts;
        runIndexTrace(compact, compact ? 5u : 6u, counts);
        EXPECT_GE(counts.grows, 1);
        EXPECT_GE(counts.clears, 1);
        EXPECT_GT(counts.removes, 100);
        EXPECT_GT(counts.covered, 1000);
    }
}

} // namespace
