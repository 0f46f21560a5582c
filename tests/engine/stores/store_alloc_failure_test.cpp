/*
 * Checks that the engine's stores stay usable after a std::bad_alloc thrown at a chosen
 * allocation, using the test heap's countdown to fail one allocation per run. failEachAllocation
 * builds fresh objects for each run, arms the countdown only around a fixed trace, and then runs a
 * check and destroys the objects with the countdown disarmed. failEachConstruction arms the
 * countdown around a factory call instead, so constructors and clones fail part way. Each test
 * feeds one kind of store through these helpers and requires that some allocation was actually
 * hit. One test drives a single failing add by hand to see what happens to a dominated locked
 * entry.
 */
#include "engine/stores/abstract_state_set.h"
#include "engine/stores/discrete_storage.h"
#include "engine/stores/passed_list.h"
#include "engine/stores/passed_waiting_list.h"
#include "engine/stores/state_set.h"
#include "engine/stores/zone_storage.h"
#include "foundation/data_allocator.h"
#include "foundation/hash.h"
#include "tests/engine/stores/store_fixture.h"
#include "tests/support/model_doubles.h"

#include "tests/support/test_heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <vector>

// The heap of this test program can be told to fail its k-th allocation, so
// that every allocation of a fixed trace is made to fail once.
using test_heap::countdown;
using test_heap::failures;

namespace {

using stores::Spec;
using stores::World;

// Runs make, then trace with the k-th allocation failing for k = 0, 1, ...
// until a run passes without failure; after each failure check runs with a
// sound heap, then the objects are destroyed. Answers the number of runs
// that failed.
template <class Objects>
int failEachAllocation(std::function<std::unique_ptr<Objects>()> make,
                       std::function<void(Objects&)> trace, std::function<void(Objects&)> check) {
    // The loop ends only when a trace completes, so the answer k equals the number of runs that
    // threw. For example, a trace with three allocations fails at k = 0, 1 and 2, passes at k = 3
    // and answers 3.
    for (long k = 0;; ++k) {
        // make runs before the countdown is armed, so its allocations never fail and counting
        // starts with the trace.
        std::unique_ptr<Objects> objects = make();
        // The snapshot lets the handler confirm that the bad_alloc came from exactly one forced
        // failure.
        const long before = failures;
        countdown = k;
        try {
            trace(*objects);
            // Disarm at once so that no leftover count can fire in later code.
            countdown = -1;
        } catch (const std::bad_alloc&) {
            countdown = -1;
            // Exactly one forced failure per run; a second would mean the handler or an unwinding
            // destructor allocated while still armed.
            EXPECT_EQ(failures, before + 1);
            check(*objects);
            // The failed objects are destroyed after their check and before the next make, with
            // the heap sound.
            objects.reset();
            continue;
        }
        countdown = -1;
        check(*objects);
        return static_cast<int>(k);
    }
}

TEST(StoreAllocFailureTest, VectorStores) {
    // allocator is declared before store, so the store is destroyed first and never outlives its
    // allocator.
    struct Objects {
        DataAllocator allocator;
        std::unique_ptr<storage::DiscreteStorage> store;
        // The pointers aim into vectors, which outlives every Objects made in the loop.
        std::vector<std::pair<const std::vector<int32_t>*, storage::VectorHandle>> stored;
    };
    for (int kind : {0, 1}) {
        // Everything the trace uses is made before it: the trace itself allocates
        // only inside the store.
        std::vector<std::vector<int32_t>> vectors;
        // The first word differs for each i, so every vector is distinct. The trace stores only
        // the first 40000; the last is kept for the check to store as a new value.
        for (uint32_t i = 0; i < 40001; ++i) {
            vectors.push_back({static_cast<int32_t>(0x1000000 + i), -3, 7});
        }
        const int runs = failEachAllocation<Objects>(
            [&] {
                auto o = std::make_unique<Objects>();
                o->store.reset(storage::makeDiscreteStorage(&o->allocator, true, kind));
                // Reserving keeps emplace_back in the trace from reallocating, so forced failures
                // land only inside the store.
                o->stored.reserve(vectors.size());
                return o;
            },
            [&](Objects& o) {
                for (uint32_t i = 0; i < 40000; ++i) {
                    const std::vector<int32_t>& v = vectors[i];
                    const storage::VectorHandle h = o.store->storeSigned(
                        v.data(), 3, hashWords(reinterpret_cast<const uint32_t*>(v.data()), 3, 0));
                    o.stored.emplace_back(&v, h);
                }
            },
            [&](Objects& o) {
                // Every handle returned before the failure must still compare equal, and storing
                // the same vector again must give back the same handle rather than a second copy.
                for (const auto& [v, h] : o.stored) {
                    ASSERT_TRUE(o.store->equalsSigned(v->data(), 3, h));
                    ASSERT_EQ(o.store->storeSigned(
                                  v->data(), 3,
                                  hashWords(reinterpret_cast<const uint32_t*>(v->data()), 3, 0)),
                              h);
                }
                const std::vector<int32_t>& v = vectors.back();
                // A hash of 1 rather than hashWords; the store must still accept a new vector
                // after the failure.
                const storage::VectorHandle h = o.store->storeSigned(v.data(), 3, 1);
                EXPECT_TRUE(o.store->equalsSigned(v.data(), 3, h));
            });
        // At least one run failed, so the trace allocated inside the store at least once.
        EXPECT_GE(runs, 1) << kind;
    }
}

TEST(StoreAllocFailureTest, ZoneStores) {
    struct Objects {
        DataAllocator allocator;
        std::unique_ptr<storage::ZoneStorage> store;
        std::vector<std::pair<const oracle::Matrix*, storage::ZoneHandle>> stored;
        // Scratch for unionWith; 400 = 20 × 20 fits the largest dimension, 2 + 18 = 20.
        oracle::Matrix joined = oracle::Matrix(400);
    };
    for (int kind = 0; kind <= 4; ++kind) {
        // Seeded by kind, and the zones are built once per kind, so every run of a kind sees the
        // same zones.
        std::mt19937 seeds(kind);
        std::vector<oracle::Matrix> zones;
        std::vector<uint32_t> dims;
        for (int i = 0; i < 300; ++i) {
            // Dimensions cycle through 2..20 as i goes from 0 to 18 and back.
            const uint32_t dim = 2 + static_cast<uint32_t>(i % 19);
            dims.push_back(dim);
            zones.push_back(oracle::randomZone(seeds, dim, 5));
        }
        const int runs = failEachAllocation<Objects>(
            [&] {
                auto o = std::make_unique<Objects>();
                o->store.reset(storage::makeZoneStorage(&o->allocator, true, kind));
                o->stored.reserve(zones.size());
                return o;
            },
            [&](Objects& o) {
                for (size_t i = 0; i < zones.size(); ++i) {
                    const storage::ZoneHandle h =
                        o.store->store(zones[i].data(), dims[i], static_cast<uint32_t>(i));
                    o.stored.emplace_back(&zones[i], h);
                    // The union works on a copy, so zones[i] stays intact for the check to compare
                    // against.
                    std::copy(zones[i].begin(), zones[i].end(), o.joined.begin());
                    o.store->unionWith(o.joined.data(), dims[i], h);
                    o.store->relation(zones[i].data(), dims[i], h);
                }
            },
            [&](Objects& o) {
                for (const auto& [zone, h] : o.stored) {
                    // The dimension is read from the store rather than from dims, so it tests what
                    // the store kept.
                    const uint32_t dim = o.store->dimension(h);
                    oracle::Matrix back(zone->size(), 0);
                    // read must answer the same dimension and reproduce the zone entry for entry.
                    ASSERT_EQ(o.store->read(back.data(), h), dim);
                    ASSERT_EQ(back, *zone);
                    ASSERT_EQ(o.store->relation(zone->data(), dim, h), DBM_RELATION_EQUAL);
                    o.store->giveBack(h);
                }
            });
        // The full-matrix store allocates nothing from the heap here.
        EXPECT_GE(runs, kind == 0 ? 0 : 2) << kind;
    }
}

// Sets under adds with locks, domination, removal and clear.
TEST(StoreAllocFailureTest, StateSets) {
    // The destructor unlocks every key before resetting the set and gives the state back last.
    // world is the first member, so it is destroyed after all of this.
    struct Objects {
        std::unique_ptr<World> world;
        std::unique_ptr<StateSet<StateKey>> set;
        GlobalState* state = nullptr;
        std::vector<StateKey> keys;
        ~Objects() {
            for (StateKey key : keys) {
                set->unlock(key);
            }
            set.reset();
            if (state != nullptr) {
                state->giveBack();
            }
        }
    };
    // One factory per set flavour; each runs the same trace below.
    StateSet<StateKey>* (*makers[])() = {makeStorageStateSet, makeDBMStateSet,
                                         makeConvexHullStateSet};
    std::vector<Spec> specs;
    {
        // This World only draws the specs and is dropped; each run builds its own.
        World world(3, 2, {3, 3});
        std::mt19937 random(5);
        for (int i = 0; i < 13000; ++i) {
            Spec spec = world.random(random, i);
            spec.integers[0] = i % 3000; // enough parts to grow the table
            specs.push_back(spec);
        }
    }
    const Spec last{{2, 2}, {-5, -5}, {0}, oracle::universe(3), 1, 1};
    for (auto* make : makers) {
        // Entries of the DBM set are heap blocks: a shorter trace.
        const int adds = make == makeDBMStateSet ? 400 : 13000;
        const int runs = failEachAllocation<Objects>(
            [&] {
                auto o = std::make_unique<Objects>();
                o->world = std::make_unique<World>(3, 2, std::vector<int>{3, 3});
                o->set.reset(make());
                stores::connect(*o->set, o->world->system());
                o->state = o->world->system()->newState();
                // Reserving keeps push_back in the trace from allocating.
                o->keys.reserve(specs.size());
                return o;
            },
            [&](Objects& o) {
                for (int i = 0; i < adds; ++i) {
                    o.world->fill(o.state, specs[static_cast<size_t>(i)]);
                    StateKey key = nullptr;
                    // The flags vary with i: the second is true for two of every three adds and
                    // the fourth for every seventh. Only results carrying ADD_KEY hand out a key
                    // to track.
                    if (o.set->add(o.state, i % 3 != 0, &key, i % 7 == 0) & ADD_KEY) {
                        o.keys.push_back(key);
                    }
                    // Clears at i = 499, 999, ..., 12999: 26 clears in 13000 adds and none in 400.
                    if (i % 500 == 499) {
                        o.set->clear();
                    }
                }
            },
            [&](Objects& o) {
                // Every key resolves; stored ones read back; the set takes more.
                for (StateKey key : o.keys) {
                    // A key can stay locked after its entry left the table, so only stored keys
                    // are read back; the destructor still unlocks all of them.
                    if (o.set->isStored(key)) {
                        o.set->getState(key, o.state);
                    }
                }
                ObjectHandle<Enumerator<StateKey>> all = o.set->enumerate();
                StateKey key = nullptr;
                uint32_t n = 0;
                while (all->next(key)) {
                    ++n;
                }
                // The enumerated count must match storedCount, and no pending work may remain
                // after the failure.
                EXPECT_EQ(n, static_cast<AbstractStateSet&>(*o.set).storedCount());
                EXPECT_FALSE(static_cast<AbstractStateSet&>(*o.set).hasPending());
                o.world->fill(o.state, last);
                // The set must still accept a new state after the failure.
                EXPECT_EQ(o.set->add(o.state, false, &key, false), ADD_NEW);
                EXPECT_TRUE(o.set->contains(o.state));
            });
        EXPECT_GE(runs, 1);
    }
}

// An add that throws after it took a dominated locked entry out of the
// table: the entry is not forwarded to the next new state, and its key
// unlocks cleanly.
TEST(StoreAllocFailureTest, DominatedLockedEntryOfAFailedAdd) {
    World world(2, 1, {3});
    std::unique_ptr<StateSet<StateKey>> set(makeDBMStateSet());
    stores::connect(*set, world.system());
    oracle::Matrix small = oracle::universe(2);
    // Tightening one bound makes small lie within the universe, so S2 below contains S1.
    small[2] = oracle::le(1);
    GlobalState* state = world.make(Spec{{0}, {0}, {0}, small, 1, 1});
    StateKey k1 = nullptr;
    // S1 is added with a key, so its entry is locked when S2 arrives.
    ASSERT_EQ(set->add(state, true, &k1, false), ADD_NEW | ADD_KEY);
    // S2 contains S1; the allocation of its entry fails. The comparison's
    // scratch is made beforehand, so the entry is the add's first allocation.
    world.fill(state, Spec{{0}, {0}, {0}, oracle::universe(2), 2, 1});
    EXPECT_FALSE(set->contains(state));
    int failedAt = -1;
    // Stops at the first k that throws; 10 bounds the search.
    for (long k = 0; k < 10 && failedAt < 0; ++k) {
        countdown = k;
        try {
            StateKey k2 = nullptr;
            set->add(state, true, &k2, false);
            countdown = -1;
            // It went through without failing at k: undo and try the next k.
            ADD_FAILURE() << "add did not allocate at " << k;
            break;
        } catch (const std::bad_alloc&) {
            countdown = -1;
            failedAt = static_cast<int>(k);
        }
    }
    ASSERT_GE(failedAt, 0);
    EXPECT_FALSE(static_cast<AbstractStateSet&>(*set).hasPending());
    // S1's entry was taken out of the table before the throw, yet its key stays valid to unlock.
    EXPECT_FALSE(set->isStored(k1));
    set->unlock(k1); // frees the dominated entry
    // S3, another discrete part, gets its own entry and key.
    world.fill(state, Spec{{2}, {0}, {0}, small, 3, 1});
    StateKey k3 = nullptr;
    ASSERT_EQ(set->add(state, true, &k3, false), ADD_NEW | ADD_KEY);
    // Different values are written first, so getState must overwrite them; trace index 3 and
    // location 2 show that k3 reads S3's own entry.
    world.fill(state, Spec{{0}, {0}, {0}, small, 9, 9});
    set->getState(k3, state);
    EXPECT_EQ(state->traceIndex, 3);
    EXPECT_EQ(state->getLocation(0)->localIndex, 2);
    set->unlock(k3);
    state->giveBack();
}

// Makes an object with its k-th allocation failing for k = 0, 1, ... until
// one is made; the parts made before a failure must be freed exactly once
// (the sanitizers watch). Answers the number of failed attempts.
template <class T>
int failEachConstruction(const std::function<T*()>& make) {
    // Unlike failEachAllocation, the countdown is armed before make, so allocations inside the
    // constructor or clone fail.
    for (long k = 0;; ++k) {
        countdown = k;
        try {
            // Owning the result at once frees it when the attempt succeeds.
            std::unique_ptr<T> made(make());
            countdown = -1;
            EXPECT_NE(made, nullptr);
            return static_cast<int>(k);
        } catch (const std::bad_alloc&) {
            countdown = -1;
        }
    }
}

TEST(StoreAllocFailureTest, ListFactoriesAndSetClones) {
    std::list<ProgressMeasure> measures;
    // A progress measure reading integer 0 of the state, needed by the sweep-line list.
    measures.push_back({ExpressionHandle(), new doubles::FunctionExpression([](PublicState* s) {
                            return s->getIntegers()[0];
                        })});
    const std::function<PassedWaitingList*()> lists[] = {
        [] { return makeSimplePassedWaitingList(2, 0); },
        [] { return makeSimplePassedWaitingList(0, 1); },
        [] { return makeBitStateHashingPassedWaitingList(1); },
        [&] { return makeSweepLinePassedWaitingList(2, 1, measures); },
    };
    for (const auto& make : lists) {
        // At least two failed attempts means each construction allocates at least twice.
        EXPECT_GE(failEachConstruction(make), 2);
    }
    World world(2, 1, {2});
    for (auto makeSet : {makeStorageStateSet, makeDBMStateSet, makeConvexHullStateSet}) {
        std::unique_ptr<StateSet<StateKey>> set(makeSet());
        stores::connect(*set, world.system());
        // The lambda captures set by reference and clones it afresh on each attempt.
        const std::function<StateSet<StateKey>*()> clone = [&] { return set->cloneEmpty(); };
        EXPECT_GE(failEachConstruction(clone), 2);
    }
}

// Searches through each list; after a failure the list is cleared and a full
// search must find every state again.
TEST(StoreAllocFailureTest, PassedWaitingLists) {
    struct Objects {
        std::unique_ptr<World> world;
        std::unique_ptr<PassedWaitingList> list;
        GlobalState* state = nullptr;
        ~Objects() {
            list.reset();
            if (state != nullptr) {
                state->giveBack();
            }
        }
    };
    // The states of the graph, made before any trace: (location, value).
    std::vector<std::vector<Spec>> nodes(3);
    // 3 locations × 303 values (0..302); the search indexes at most value bound + 1 = 301.
    for (int location = 0; location < 3; ++location) {
        for (int value = 0; value <= 302; ++value) {
            nodes[static_cast<size_t>(location)].push_back(
                Spec{{location}, {value, 0}, {0}, oracle::universe(2), value, 1});
        }
    }
    // search reads bound by reference, so each maker's bound applies.
    int bound = 300;
    auto search = [&](Objects& o) {
        o.world->fill(o.state, nodes[0][0]);
        o.list->put(o.state);
        int expanded = 0;
        GlobalStateReference* reference = nullptr;
        while (o.list->get(reference)) {
            reference->getState(o.state);
            // The reference is finished right after its state is copied out.
            reference->finish(false);
            ++expanded;
            const int value = o.state->getIntegers()[0];
            const int location = o.state->getLocation(0)->localIndex;
            if (value < bound) {
                // The successors of (l, v) are ((l + d) % 3, v + d), so the location always equals
                // v % 3 and the reached states are values 0..bound + 1. That is bound + 2 of them:
                // 302 for 300, and 62 for 60.
                for (int d : {1, 2}) {
                    o.world->fill(o.state, nodes[static_cast<size_t>((location + d) % 3)]
                                                [static_cast<size_t>(value + d)]);
                    o.list->put(o.state);
                }
            }
        }
        return expanded;
    };
    std::list<ProgressMeasure> measures;
    measures.push_back({ExpressionHandle(), new doubles::FunctionExpression([](PublicState* s) {
                            // Integer 0 divided by 50 groups values into bands of 50 for the sweep
                            // line.
                            return s->getIntegers()[0] / 50;
                        })});
    struct Maker {
        std::function<PassedWaitingList*()> make;
        int bound; // heap entries: a smaller graph
    };
    const Maker makers[] = {
        {[] { return makeSimplePassedWaitingList(0, 0); }, 300},
        {[] { return makeSimplePassedWaitingList(1, 1); }, 300},
        {[] { return makeBitStateHashingPassedWaitingList(0); }, 60},
        {[&] { return makeSweepLinePassedWaitingList(0, 0, measures); }, 60},
    };
    // Keyed by bound; the first maker with a bound records its count, and later makers with that
    // bound must match it.
    std::map<int, int> expected;
    for (const Maker& maker : makers) {
        bound = maker.bound;
        // Stderr is captured and dropped so the lists' output during failing runs stays off the
        // test log.
        testing::internal::CaptureStderr();
        const int runs = failEachAllocation<Objects>(
            [&] {
                auto o = std::make_unique<Objects>();
                o->world = std::make_unique<World>(2, 2, std::vector<int>{3});
                o->list.reset(maker.make());
                stores::connect(*o->list, o->world->system());
                // 1 << 16 = 65536 is sent as PASSEDSIZE before activate.
                int bits = 1 << 16;
                settings::send(*o->list, settings::PASSEDSIZE, &bits);
                o->list->activate();
                o->state = o->world->system()->newState();
                return o;
            },
            [&](Objects& o) { search(o); },
            [&](Objects& o) {
                // After any failure the list is cleared, and a fresh full search must expand the
                // same number of states.
                o.list->clear();
                const int n = search(o);
                expected.try_emplace(bound, n);
                EXPECT_EQ(n, expected[bound]);
            });
        testing::internal::GetCapturedStderr();
        EXPECT_GE(runs, 2);
    }
    // These counts follow from the graph: bound + 2 distinct states.
    EXPECT_EQ(expected[300], 302);
    EXPECT_EQ(expected[60], 62);
}

TEST(StoreAllocFailureTest, PassedLists) {
    struct Objects {
        std::unique_ptr<World> world;
        std::unique_ptr<PassedList> list;
        GlobalState* state = nullptr;
        ~Objects() {
            list.reset();
            if (state != nullptr) {
                state->giveBack();
            }
        }
    };
    std::vector<Spec> specs;
    // Integers 0..8999 make every spec distinct; the location cycles i % 3.
    for (int i = 0; i < 9000; ++i) {
        specs.push_back(Spec{{i % 3}, {i, 0}, {0}, oracle::universe(2), i, 1});
    }
    // Value -1 is not among the specs' values 0..8999, so put must answer true for a new state.
    const Spec other{{1}, {-1, 0}, {0}, oracle::universe(2), 0, 1};
    for (PassedList* (*make)() :
         {makeStoragePassedList, makeConvexHullPassedList, makeBitStatePassedList}) {
        const int runs = failEachAllocation<Objects>(
            [&] {
                auto o = std::make_unique<Objects>();
                o->world = std::make_unique<World>(2, 2, std::vector<int>{3});
                o->list.reset(make());
                stores::connect(*o->list, o->world->system());
                o->state = o->world->system()->newState();
                return o;
            },
            [&](Objects& o) {
                for (const Spec& spec : specs) {
                    o.world->fill(o.state, spec);
                    o.list->put(o.state);
                }
            },
            [&](Objects& o) {
                o.world->fill(o.state, other);
                EXPECT_TRUE(o.list->put(o.state));
                EXPECT_TRUE(o.list->contains(o.state));
                // clear must empty the list, even when a failed trace left it partly filled.
                o.list->clear();
                EXPECT_FALSE(o.list->contains(o.state));
            });
        EXPECT_GE(runs, 1);
    }
}

} // namespace
