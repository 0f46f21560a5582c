/*
 * Tests the state sets against ReferenceSet, a plain model that keeps entries in chains per
 * discrete part and applies covering, domination by zone and cost, lock forwarding, mark
 * inheritance, clearing and, for the hull kind, widening. runTrace feeds the same random
 * operations to a real set and to the model. After each step it compares the answer, the zone left
 * in the state, every outstanding key's stored and marked flags, and the stored count; the global
 * PathCounts then shows that the rare paths were reached. The remaining tests pin single rules:
 * heap-independent enumeration order, meta values, forwarding of locked keys, what clear keeps,
 * REDUCE after adds, hull widening and cloneEmpty.
 */
#include "engine/stores/abstract_state_set.h"
#include "engine/stores/convex_hull_state_set.h"
#include "engine/stores/dbm_state_set.h"
#include "engine/stores/state_set.h"
#include "engine/stores/storage_state_set.h"
#include "tests/engine/stores/store_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using stores::Spec;
using stores::World;

// How often the reference took its rarer paths, to show the traces reach them.
struct PathCounts {
    int forwarded = 0;
    int lockedDominated = 0;
    int markInherited = 0;
    int covered = 0;
};
// Shared by every runTrace call and never reset, so RandomTracesAgainstTheReference checks totals
// over all its traces.
PathCounts paths;

// The entry-wise looser bound of two closed zones: their convex hull.
oracle::Matrix hullOf(const oracle::Matrix& a, const oracle::Matrix& b) {
    oracle::Matrix result = a;
    for (size_t i = 0; i < a.size(); ++i) {
        // Keeps b's bound wherever a's is tighter, giving the looser of the two bounds entry by
        // entry.
        if (oracle::tighter(oracle::decode(a[i]), oracle::decode(b[i]))) {
            result[i] = b[i];
        }
    }
    return result;
}

// The set as a plain list, following the add, domination, lock, forward and
// mark rules entry by entry; chains are lists per discrete part, newest first.
// As a hull set it ignores costs and widens entries instead of adding.
class ReferenceSet {
  public:
    explicit ReferenceSet(bool hull = false) : hull(hull) {}

    // locked means a key is out; forwarded with target means a domination replaced this entry and
    // its key now leads to target; stored means the entry sits in a chain; freed catches a second
    // release.
    struct Entry {
        Spec spec;
        int cost;
        bool locked = false;
        bool forwarded = false;
        bool stored = true;
        bool marked = false;
        int target = -1;
        bool freed = false;
    };

    // Answer bits and the key's entry id (-1 when no key). A hull set may
    // widen the state.
    std::pair<int, int> add(Spec& state, int cost, bool lock, bool markIt) {
        if (hull) {
            return addToHull(state, lock, markIt);
        }
        // removeDominated may raise mark when a dominated entry was marked, so the new entry
        // inherits the mark.
        mark = markIt;
        pending = -1;
        std::vector<int>& chain = chainOf(state);
        // A copy, because removeDominated erases from the chain during the walk.
        const std::vector<int> visit = chain;
        for (int id : visit) {
            Entry& e = entries[static_cast<size_t>(id)];
            const int r = relation(state, e);
            bool covered = false;
            // Relation 3 is treated as equal zones, 2 as the entry's zone covering the state's,
            // and 1 as the state's covering the entry's. With equal zones and entry cost 2 against
            // new cost 5 the state is covered and the answer is 0; with entry cost 5 against 2,
            // the entry is dominated and removed.
            if (r == 3) {
                if (e.cost <= cost) {
                    covered = true;
                } else {
                    removeDominated(id);
                }
            } else if (r == 2) {
                covered = e.cost <= cost;
            } else if (r == 1 && e.cost >= cost) {
                removeDominated(id);
            }
            if (covered) {
                ++paths.covered;
                // A covered add still marks the covering entry when asked to.
                if (mark) {
                    e.marked = true;
                }
                pending = -1;
                return {0, -1};
            }
        }
        const int id = static_cast<int>(entries.size());
        entries.push_back(Entry{state, cost});
        entries.back().marked = mark;
        // New entries go to the front, so chains are newest first.
        chainOf(state).insert(chainOf(state).begin(), id);
        // The first locked entry dominated in this add is forwarded to the new one, which takes
        // over its lock; the caller gets ADD_NEW without a key, because the old key now reaches
        // the new entry.
        if (pending >= 0) {
            Entry& p = entries[static_cast<size_t>(pending)];
            ++paths.forwarded;
            entries.back().locked = true;
            p.locked = false;
            p.forwarded = true;
            p.target = id;
            pending = -1;
            return {1, -1};
        }
        // Only a locked add returns a key; runTrace compares 3 and 1 with the real ADD_NEW |
        // ADD_KEY and ADD_NEW answers.
        if (lock) {
            entries.back().locked = true;
            return {3, id};
        }
        return {1, -1};
    }

    // Without hull, true when some entry of the same part equals or covers the state's zone at a
    // cost no higher. With hull, each incomparable entry first widens the state's zone before the
    // walk goes on, matching the widening the real hull set does in contains.
    bool contains(Spec& state, int cost) {
        for (int id : chainOf(state)) {
            const Entry& e = entries[static_cast<size_t>(id)];
            const int r = relation(state, e);
            if (hull) {
                if (r == 2 || r == 3) {
                    return true;
                }
                if (r == 0) {
                    state.zone = hullOf(state.zone, e.spec.zone);
                }
                continue;
            }
            if ((r == 2 || r == 3) && e.cost <= cost) {
                return true;
            }
        }
        return false;
    }

    // Follows forwards to the entry a key now stands for; forwards chain when a forward target is
    // itself dominated while locked.
    int resolve(int id) const {
        while (entries[static_cast<size_t>(id)].forwarded) {
            id = entries[static_cast<size_t>(id)].target;
        }
        return id;
    }

    // Frees each forwarding entry on the way, since only the key still held it, then drops the
    // lock on the final entry and frees that entry too if it has already left the chains.
    void unlock(int id) {
        while (entries[static_cast<size_t>(id)].forwarded) {
            const int target = entries[static_cast<size_t>(id)].target;
            free(id);
            id = target;
        }
        Entry& e = entries[static_cast<size_t>(id)];
        e.locked = false;
        if (!e.stored) {
            free(id);
        }
    }

    // Unlinks the entry the key leads to; a still-locked entry stays allocated until unlock frees
    // it, otherwise the forwarding entries and the entry are freed at once.
    void remove(int key) {
        const int id = resolve(key);
        unlink(id);
        if (!entries[static_cast<size_t>(id)].locked) {
            for (int walk = key; walk != id; walk = entries[static_cast<size_t>(walk)].target) {
                free(walk);
            }
            free(id);
        }
    }

    // Locked and marked entries stay; every other entry leaves its chain and is freed.
    void clear() {
        for (auto& [part, chain] : chains) {
            std::vector<int> kept;
            for (int id : chain) {
                const Entry& e = entries[static_cast<size_t>(id)];
                if (e.locked || e.marked) {
                    kept.insert(kept.begin(), id); // reinsertion reverses the chain
                } else {
                    entries[static_cast<size_t>(id)].stored = false;
                    free(id);
                }
            }
            chain = kept;
        }
    }

    // The number of entries in chains, compared with the real set's storedCount.
    size_t storedCount() const {
        size_t n = 0;
        for (const auto& [part, chain] : chains) {
            n += chain.size();
        }
        return n;
    }

    std::vector<Entry> entries;

  private:
    using Part = std::pair<std::vector<int>, std::vector<int32_t>>;

    // One entry per discrete part: a covered state is not added, a larger or
    // incomparable one widens the entry (and the state) to the hull, which
    // then waits again unless it is locked.
    std::pair<int, int> addToHull(Spec& state, bool lock, bool markIt) {
        // A hull chain holds at most one entry, because a new entry is only made when the walk
        // finds none, so the loop looks at that one entry.
        for (int id : chainOf(state)) {
            Entry& e = entries[static_cast<size_t>(id)];
            const int r = relation(state, e);
            if (r == 2 || r == 3) {
                ++paths.covered;
                e.marked = e.marked || markIt;
                return {0, -1};
            }
            // When the state covers the entry, the state's zone replaces the entry's; when they
            // are incomparable, both become their hull.
            e.spec.zone = r == 1 ? state.zone : hullOf(e.spec.zone, state.zone);
            state.zone = e.spec.zone;
            e.marked = e.marked || markIt;
            // An entry that is already locked, or an add without lock, answers ADD_NEW without
            // key; otherwise the entry is locked and its key handed out.
            if (e.locked || !lock) {
                return {1, -1};
            }
            e.locked = true;
            return {3, id};
        }
        const int id = static_cast<int>(entries.size());
        entries.push_back(Entry{state, 0});
        entries.back().marked = markIt;
        entries.back().locked = lock;
        chainOf(state).insert(chainOf(state).begin(), id);
        return {lock ? 3 : 1, lock ? id : -1};
    }

    std::vector<int>& chainOf(const Spec& s) { return chains[Part{s.locations, s.integers}]; }

    static int relation(const Spec& state, const Entry& e) {
        if (!stores::sameDiscrete(state, e.spec)) {
            return 0;
        }
        // The matrix holds dim by dim bounds, so dim is the rounded square root: 9 entries give 3.
        const uint32_t dim = static_cast<uint32_t>(std::sqrt(state.zone.size()) + 0.5);
        // Only equal discrete parts reach the zone comparison; different parts answer 0, like
        // incomparable zones.
        return dbmCompareRelation(state.zone.data(), e.spec.zone.data(), dim);
    }

    void unlink(int id) {
        Entry& e = entries[static_cast<size_t>(id)];
        // Leaving the chain makes isStored false for every key that reaches this entry.
        e.stored = false;
        std::vector<int>& chain = chainOf(e.spec);
        chain.erase(std::find(chain.begin(), chain.end(), id));
    }

    // A marked victim passes its mark to the new entry, and an unlocked one is freed at once. The
    // first locked one becomes pending and is forwarded once the new entry exists; further locked
    // ones stay allocated, unlinked and locked.
    void removeDominated(int id) {
        unlink(id);
        Entry& e = entries[static_cast<size_t>(id)];
        if (e.marked) {
            ++paths.markInherited;
            mark = true;
        }
        if (e.locked) {
            ++paths.lockedDominated;
        }
        if (!e.locked) {
            free(id);
        } else if (pending < 0) {
            pending = id;
        }
    }

    // ASSERT_FALSE returns from free on failure, so a second release fails the test with the
    // entry's id.
    void free(int id) {
        ASSERT_FALSE(entries[static_cast<size_t>(id)].freed) << "entry " << id << " freed twice";
        entries[static_cast<size_t>(id)].freed = true;
    }

    std::map<Part, std::vector<int>> chains;
    bool hull;
    bool mark = false;
    // The locked entry waiting to be forwarded during the current add, or -1.
    int pending = -1;
};

// 0 is the compact storage set, 1 storage with REDUCE off, 2 the DBM set, 3 DBM with REDUCE off,
// and any other kind the convex hull set; REDUCE is sent before the set is connected or used.
StateSet<StateKey>* makeKind(int kind) {
    switch (kind) {
    case 0:
        return makeStorageStateSet();
    case 1: {
        // The non-compact storage set.
        auto* set = makeStorageStateSet();
        bool reduce = false;
        settings::send(*set, settings::REDUCE, &reduce);
        return set;
    }
    case 2:
        return makeDBMStateSet();
    case 3: {
        auto* set = makeDBMStateSet();
        bool reduce = false;
        settings::send(*set, settings::REDUCE, &reduce);
        return set;
    }
    default:
        return makeConvexHullStateSet();
    }
}

// The kinds of makeKind: storage compact and not, DBM minimal and not, hull.
constexpr int hullKind = 4;

// A real set's key paired with the reference entry id it was issued for.
struct Key {
    StateKey key;
    int id;
};

// Random traces of add, contains, getState, remove, unlock and clear on a
// real set and the reference; every answer and every outstanding key's
// isStored and isMarked agree.
void runTrace(int kind, uint32_t dim, unsigned seed, bool withCost) {
    SCOPED_TRACE(testing::Message() << "kind " << kind << " dim " << dim << " seed " << seed);
    World world(dim, 1, {2, 2});
    if (withCost) {
        GlobalState::setCostFunction(stores::metaCost);
    }
    std::unique_ptr<StateSet<StateKey>> set(makeKind(kind));
    stores::connect(*set, world.system());
    set->activate();
    const bool hull = kind == hullKind;
    ReferenceSet reference(hull);
    std::vector<Key> keys;
    std::mt19937 random(seed);
    GlobalState* state = world.system()->newState();
    int serial = 0;
    auto costOf = [&](const Spec& s) { return withCost ? s.metas[0] : 0; };
    // Of the 20 op values, 10 add, 3 ask contains, 2 read back, 2 remove or unlock, 1 clears and 2
    // do nothing.
    for (int step = 0; step < 600; ++step) {
        const unsigned op = random() % 20;
        if (op < 10) {
            Spec spec = world.random(random, serial++);
            world.fill(state, spec);
            // Three adds in four lock, and one in five marks.
            const bool lock = random() % 4 != 0;
            const bool mark = random() % 5 == 0;
            StateKey key = nullptr;
            const int answer = set->add(state, lock, &key, mark);
            const auto [expected, id] = reference.add(spec, costOf(spec), lock, mark);
            ASSERT_EQ(answer, expected) << "step " << step;
            // A hull add may widen the state; the reference widened spec the same way, so the two
            // must agree.
            ASSERT_EQ(world.specOf(state).zone, spec.zone) << "step " << step;
            if ((answer & ADD_KEY) != 0) {
                keys.push_back({key, id});
            }
            // The real set must report nothing pending once add has returned.
            EXPECT_FALSE(static_cast<AbstractStateSet&>(*set).hasPending());
        } else if (op < 13) {
            Spec spec = world.random(random, -1);
            world.fill(state, spec);
            ASSERT_EQ(set->contains(state), reference.contains(spec, costOf(spec)))
                << "step " << step;
            ASSERT_EQ(world.specOf(state).zone, spec.zone) << "step " << step;
        } else if (op < 15 && !keys.empty()) {
            // Only keys whose entry, after forwards, is still stored are read back.
            const Key& k = keys[random() % keys.size()];
            const int id = reference.resolve(k.id);
            if (reference.entries[static_cast<size_t>(id)].stored) {
                // The scratch state is first filled with other random values, so getState must
                // overwrite every field compared below.
                world.fill(state, world.random(random, 99));
                set->getState(k.key, state);
                const Spec back = world.specOf(state);
                const Spec& expected = reference.entries[static_cast<size_t>(id)].spec;
                ASSERT_EQ(back.locations, expected.locations);
                ASSERT_EQ(back.integers, expected.integers);
                ASSERT_EQ(back.metas, expected.metas);
                ASSERT_EQ(back.zone, expected.zone);
                ASSERT_EQ(back.traceIndex, expected.traceIndex);
                ASSERT_EQ(back.storeFlag, expected.storeFlag);
            }
        } else if (op < 17 && !keys.empty()) {
            const size_t at = random() % keys.size();
            const Key k = keys[at];
            // Half the time a still-stored entry is removed; in every case the key is then
            // unlocked and dropped.
            if (random() % 2 == 0 &&
                reference.entries[static_cast<size_t>(reference.resolve(k.id))].stored) {
                set->remove(k.key);
                reference.remove(k.id);
            }
            set->unlock(k.key);
            reference.unlock(k.id);
            keys.erase(keys.begin() + static_cast<long>(at));
        } else if (op == 17) {
            set->clear();
            reference.clear();
        }
        // After each step, every outstanding key, through its forwards, must agree on isStored and
        // isMarked.
        for (const Key& k : keys) {
            const ReferenceSet::Entry& e =
                reference.entries[static_cast<size_t>(reference.resolve(k.id))];
            ASSERT_EQ(set->isStored(k.key), e.stored) << "step " << step;
            ASSERT_EQ(set->isMarked(k.key), e.marked) << "step " << step;
        }
        ASSERT_EQ(static_cast<AbstractStateSet&>(*set).storedCount(), reference.storedCount());
    }
    // Locks still held at the end are released before the set is destroyed.
    for (const Key& k : keys) {
        set->unlock(k.key);
    }
    state->giveBack();
}

TEST(StoreStateSetTest, RandomTracesAgainstTheReference) {
    // 5 kinds, 2 dimensions and 3 seeds, each with and without cost: 60 traces.
    for (int kind = 0; kind <= hullKind; ++kind) {
        for (uint32_t dim : {2u, 3u}) {
            for (unsigned seed : {1u, 2u, 3u}) {
                runTrace(kind, dim, seed, false);
                runTrace(kind, dim, seed + 10, true);
            }
        }
    }
    // Each path counter must be reached. More locked dominations than forwards shows some locked
    // entries were dominated while another was already pending, or in an add that ended covered.
    EXPECT_GT(paths.forwarded, 20);
    EXPECT_GT(paths.lockedDominated, paths.forwarded);
    EXPECT_GT(paths.markInherited, 5);
    EXPECT_GT(paths.covered, 100);
}

// The order in which a set enumerates its keys depends on the states only,
// not on where the locations and entries happen to lie in memory.
TEST(StoreStateSetTest, EnumerationOrderIndependentOfTheHeap) {
    for (int kind = 0; kind <= hullKind; ++kind) {
        std::vector<std::vector<int>> orders;
        for (int layout = 0; layout < 2; ++layout) {
            // The second layout first allocates 40 blocks of growing size, so the set's own
            // allocations land at other addresses.
            std::vector<std::unique_ptr<char[]>> ballast;
            for (int i = 0; i < 40 * layout; ++i) {
                ballast.emplace_back(new char[static_cast<size_t>(64 + 32 * i)]);
            }
            World world(3, 2, {3, 2, 2});
            std::unique_ptr<StateSet<StateKey>> set(makeKind(kind));
            stores::connect(*set, world.system());
            set->activate();
            std::mt19937 random(99);
            GlobalState* state = world.system()->newState();
            for (int i = 0; i < 200; ++i) {
                world.fill(state, world.random(random, i));
                StateKey key = nullptr;
                // Unlocked adds: no keys need releasing.
                set->add(state, false, &key, false);
            }
            std::vector<int> order;
            ObjectHandle<Enumerator<StateKey>> keys = set->enumerate();
            StateKey key = nullptr;
            while (keys->next(key)) {
                set->getState(key, state);
                order.push_back(state->traceIndex);
            }
            orders.push_back(order);
            state->giveBack();
        }
        EXPECT_EQ(orders[0], orders[1]) << kind;
        // Enough entries survive domination for the comparison to mean something.
        EXPECT_GT(orders[0].size(), 10u);
    }
}

// Meta values are stored but never distinguish states.
TEST(StoreStateSetTest, MetaValuesDoNotDistinguish) {
    // Kinds 0 to 3 only; no cost function is installed, so meta 0 is plain data.
    for (int kind = 0; kind < 4; ++kind) {
        World world(2, 1, {2});
        std::unique_ptr<StateSet<StateKey>> set(makeKind(kind));
        stores::connect(*set, world.system());
        Spec spec{{0}, {1}, {5}, oracle::universe(2), 3, 1};
        GlobalState* state = world.make(spec);
        StateKey key = nullptr;
        EXPECT_EQ(set->add(state, true, &key, false), ADD_NEW | ADD_KEY);
        state->getMetaVariables()[0] = 6;
        StateKey other = nullptr;
        // Only meta 0 changed, so the state is covered: answer 0 and no key.
        EXPECT_EQ(set->add(state, true, &other, false), 0);
        EXPECT_TRUE(set->contains(state));
        set->getState(key, state);
        // The stored entry keeps the first meta value, 5.
        EXPECT_EQ(state->getMetaVariables()[0], 5);
        set->unlock(key);
        state->giveBack();
    }
}

// The edge cases of domination with locks.
TEST(StoreStateSetTest, DominatingALockedEntryForwardsItsKey) {
    for (int kind = 0; kind < 4; ++kind) {
        World world(2, 1, {2});
        std::unique_ptr<StateSet<StateKey>> set(makeKind(kind));
        stores::connect(*set, world.system());
        oracle::Matrix small = oracle::universe(2);
        small[2] = oracle::le(2); // x <= 2
        GlobalState* state = world.make(Spec{{1}, {0}, {0}, small, 1, 1});
        StateKey first = nullptr;
        ASSERT_EQ(set->add(state, true, &first, false), ADD_NEW | ADD_KEY);
        // A larger zone: the locked entry is replaced, its key forwarded.
        world.fill(state, Spec{{1}, {0}, {0}, oracle::universe(2), 2, 0});
        StateKey second = nullptr;
        // ADD_NEW without ADD_KEY: the new entry takes over the first key instead of issuing
        // another.
        EXPECT_EQ(set->add(state, true, &second, false), ADD_NEW);
        EXPECT_EQ(second, nullptr);
        EXPECT_TRUE(set->isStored(first));
        set->getState(first, state);
        // first now reads the new entry, trace 2.
        EXPECT_EQ(state->traceIndex, 2);
        set->unlock(first);
        // Only the new entry remains in the table.
        EXPECT_EQ(static_cast<AbstractStateSet&>(*set).storedCount(), 1u);
        // The same state again is covered.
        EXPECT_EQ(set->add(state, true, &second, false), 0);
        // An unlocked entry that a larger zone dominates is freed and the new
        // entry handed out with a key.
        world.fill(state, Spec{{0}, {0}, {0}, small, 4, 1});
        StateKey ignored = nullptr;
        EXPECT_EQ(set->add(state, false, &ignored, false), ADD_NEW);
        world.fill(state, Spec{{0}, {0}, {0}, oracle::universe(2), 5, 1});
        StateKey third = nullptr;
        // The unlocked small entry at location 0 is dominated and freed, and this add gets a key,
        // leaving one entry per location.
        EXPECT_EQ(set->add(state, true, &third, false), ADD_NEW | ADD_KEY);
        EXPECT_EQ(static_cast<AbstractStateSet&>(*set).storedCount(), 2u);
        set->remove(third);
        set->unlock(third);
        // Removing and unlocking the locked entry leaves only the location 1 entry.
        EXPECT_EQ(static_cast<AbstractStateSet&>(*set).storedCount(), 1u);
        state->giveBack();
    }
}

TEST(StoreStateSetTest, ClearKeepsLockedAndMarkedEntries) {
    for (int kind = 0; kind < 4; ++kind) {
        World world(2, 1, {3});
        std::unique_ptr<StateSet<StateKey>> set(makeKind(kind));
        stores::connect(*set, world.system());
        GlobalState* state = world.make(Spec{{0}, {0}, {0}, oracle::universe(2), 0, 1});
        // Three entries in separate locations: one locked, one marked, and one neither.
        StateKey locked = nullptr;
        set->add(state, true, &locked, false);
        world.fill(state, Spec{{1}, {0}, {0}, oracle::universe(2), 1, 1});
        StateKey ignored = nullptr;
        set->add(state, false, &ignored, true);
        world.fill(state, Spec{{2}, {0}, {0}, oracle::universe(2), 2, 1});
        set->add(state, false, &ignored, false);
        set->clear();
        // Clear keeps the locked and the marked entry.
        EXPECT_EQ(static_cast<AbstractStateSet&>(*set).storedCount(), 2u);
        // state still describes location 2, the entry that clear dropped.
        EXPECT_FALSE(set->contains(state));
        world.fill(state, Spec{{1}, {0}, {0}, oracle::universe(2), 1, 1});
        EXPECT_TRUE(set->contains(state));
        set->unlock(locked);
        state->giveBack();
    }
}

// REDUCE once entries exist would swap the store kinds under live handles:
// it is ignored, and the stored states read back unchanged.
TEST(StoreStateSetTest, ReduceAfterAnAddIsIgnored) {
    World world(3, 2, {2, 2});
    std::mt19937 random(8);
    auto* storage = static_cast<StorageStateSet*>(makeStorageStateSet());
    std::unique_ptr<StateSet<StateKey>> set(storage);
    stores::connect(*set, world.system());
    // No activate: the stores are made on first use.
    std::vector<std::pair<StateKey, Spec>> kept;
    GlobalState* state = world.system()->newState();
    for (int i = 0; i < 50; ++i) {
        Spec spec = world.random(random, i);
        // Integers {i, -i} give every state its own discrete part, so each of the 50 locked adds
        // is new and gets a key.
        spec.integers = {i, -i};
        world.fill(state, spec);
        StateKey key = nullptr;
        if (set->add(state, true, &key, false) & ADD_KEY) {
            kept.emplace_back(key, spec);
        }
    }
    bool reduce = false;
    settings::send(*set, settings::REDUCE, &reduce);
    // The set stays compact, its default, after the late REDUCE false.
    EXPECT_TRUE(storage->isCompact());
    for (const auto& [key, spec] : kept) {
        set->getState(key, state);
        EXPECT_EQ(world.specOf(state).zone, spec.zone);
        EXPECT_EQ(world.specOf(state).integers, spec.integers);
        set->unlock(key);
    }
    state->giveBack();
}

TEST(StoreStateSetTest, ConvexHullWidens) {
    World world(2, 1, {2});
    std::unique_ptr<StateSet<StateKey>> set(makeConvexHullStateSet());
    stores::connect(*set, world.system());
    oracle::Matrix low = oracle::universe(2);
    low[2] = oracle::le(1); // x <= 1
    oracle::Matrix high = oracle::universe(2);
    high[1] = oracle::le(-3); // 3 <= x <= 4
    high[2] = oracle::le(4);
    GlobalState* state = world.make(Spec{{0}, {0}, {0}, low, 1, 1});
    StateKey key = nullptr;
    ASSERT_EQ(set->add(state, false, &key, false), ADD_NEW);
    // An incomparable zone: the entry becomes the hull, the state too, and
    // the unlocked entry is handed out with a lock.
    world.fill(state, Spec{{0}, {0}, {0}, high, 2, 1});
    // A lock requested on the unlocked entry locks it and hands out its key.
    ASSERT_EQ(set->add(state, true, &key, false), ADD_NEW | ADD_KEY);
    oracle::Matrix hull = low;
    // The expected hull comes from the convex union of the two zones.
    dbmComputeConvexUnion(hull.data(), high.data(), 2);
    EXPECT_EQ(world.specOf(state).zone, hull);
    // A second incomparable add of the locked entry answers 1 without key.
    oracle::Matrix far = oracle::universe(2);
    far[1] = oracle::le(-9); // 9 <= x <= 10
    far[2] = oracle::le(10);
    world.fill(state, Spec{{0}, {0}, {0}, far, 3, 1});
    StateKey again = nullptr;
    EXPECT_EQ(set->add(state, true, &again, false), ADD_NEW);
    // Inside the hull: covered; contains widens an incomparable state.
    world.fill(state, Spec{{0}, {0}, {0}, low, 4, 1});
    EXPECT_TRUE(set->contains(state));
    // low lies inside the hull, so the add is covered and answers 0.
    EXPECT_EQ(set->add(state, false, &again, false), 0);
    world.fill(state, Spec{{0}, {0}, {0}, oracle::universe(2), 5, 1});
    // The universe covers the hull, so the entry widens to it; the entry is still locked, so the
    // answer is ADD_NEW without key.
    EXPECT_EQ(set->add(state, true, &again, false), ADD_NEW);
    set->getState(key, state);
    EXPECT_EQ(world.specOf(state).zone, oracle::universe(2));
    // One discrete part keeps one entry, however often it widened.
    EXPECT_EQ(static_cast<AbstractStateSet&>(*set).storedCount(), 1u);
    set->unlock(key);
    state->giveBack();
}

TEST(StoreStateSetTest, CloneEmptyKeepsTheConfiguration) {
    World world(2, 1, {2});
    auto* storage = static_cast<StorageStateSet*>(makeStorageStateSet());
    bool reduce = false;
    settings::send(*storage, settings::REDUCE, &reduce);
    std::unique_ptr<StateSet<StateKey>> set(storage);
    // cloneEmpty keeps REDUCE off, here for the storage set and below for the DBM set.
    std::unique_ptr<StateSet<StateKey>> clone(set->cloneEmpty());
    EXPECT_FALSE(static_cast<StorageStateSet&>(*clone).isCompact());
    auto* dbm = static_cast<DBMStateSet*>(makeDBMStateSet());
    settings::send(*dbm, settings::REDUCE, &reduce);
    std::unique_ptr<StateSet<StateKey>> dbmSet(dbm);
    std::unique_ptr<StateSet<StateKey>> dbmClone(dbmSet->cloneEmpty());
    EXPECT_FALSE(static_cast<DBMStateSet&>(*dbmClone).isMinimal());
}

} // namespace
