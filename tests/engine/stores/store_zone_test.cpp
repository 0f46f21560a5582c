/*
 * Checks each zone storage kind from the factory against direct matrix operations. A stored zone
 * must read back unchanged, an equal store must share its handle, and relation and union queries
 * on the handle must match the matrix functions applied to the original. Store pairs each storage
 * with its own word allocator, and relatives builds query zones around a stored one. Further tests
 * cover the one-clock null handle, inexact relations, saturating reference counts, table growth
 * with shared hash buckets, scratch growth in union, and the factory names.
 */
#include "engine/stores/abstract_zone_storage.h"
#include "engine/stores/dbm_storage.h"
#include "engine/stores/simple_dbm_storage.h"
#include "engine/stores/zone_storage.h"
#include "foundation/data_allocator.h"
#include "foundation/hash.h"
#include "foundation/settings_keys.h"
#include "tests/support/zone_oracle.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using oracle::Matrix;
using storage::AbstractZoneStorage;
using storage::ZoneHandle;
using storage::ZoneStorage;

// Hashes the zone's bounds as 32-bit words with seed 0. Every test looks zones up with this hash,
// except where it forces a collision or a mismatch on purpose.
uint32_t hashOf(const Matrix& m) {
    return hashWords(reinterpret_cast<const uint32_t*>(m.data()), static_cast<uint32_t>(m.size()),
                     0);
}

// Members are built in declaration order, so the allocator exists before the storage that takes
// its address, and it is destroyed after that storage.
struct Store {
    DataAllocator allocator;
    std::unique_ptr<ZoneStorage> zones;
    explicit Store(int kind) : zones(storage::makeZoneStorage(&allocator, false, kind)) {}
    // Every factory kind is used as an AbstractZoneStorage here to reach its table counters and
    // mask.
    AbstractZoneStorage& table() { return static_cast<AbstractZoneStorage&>(*zones); }
};

// Zones related to a in every way: equal, larger (union with another),
// smaller (intersection with another), and unrelated.
std::vector<Matrix> relatives(oracle::Random& random, const Matrix& a, uint32_t dim) {
    // a itself comes first, so the equal case is always queried. With four rounds the result holds
    // 9 to 13 zones, depending on how many intersections succeed.
    std::vector<Matrix> result = {a};
    for (int k = 0; k < 4; ++k) {
        const Matrix b = oracle::randomZone(random, dim, 6);
        result.push_back(b);
        Matrix larger = a;
        dbmComputeConvexUnion(larger.data(), b.data(), dim);
        result.push_back(larger);
        Matrix smaller = a;
        // Only a successful intersection is kept as a query.
        if (dbmIntersectWith(smaller.data(), b.data(), dim)) {
            result.push_back(smaller);
        }
    }
    return result;
}

TEST(StoreZoneTest, EveryKindAgainstTheMatrixRelation) {
    oracle::Random random(4242);
    // Kinds 0 to 4 are every kind the factory names. One store per kind keeps all twenty
    // dimensions in one table.
    for (int kind = 0; kind <= 4; ++kind) {
        Store store(kind);
        for (uint32_t dim = 1; dim <= 20; ++dim) {
            for (int round = 0; round < 6; ++round) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " dim " << dim);
                const Matrix a = oracle::randomZone(random, dim, 6);
                const ZoneHandle h = store.zones->store(a.data(), dim, hashOf(a));
                // A one-clock zone gets the null handle, and every other dimension gets a real
                // one.
                EXPECT_EQ(h == nullptr, dim == 1);
                EXPECT_EQ(store.zones->dimension(h), dim);
                Matrix back(a.size(), 0);
                ASSERT_EQ(store.zones->read(back.data(), h), dim);
                ASSERT_EQ(back, a);
                if (h != nullptr) {
                    // Storing an equal zone under the same hash finds the existing entry and
                    // raises its count instead of adding one.
                    EXPECT_EQ(store.zones->store(a.data(), dim, hashOf(a)), h);
                    EXPECT_GE(AbstractZoneStorage::referenceCount(h), 2u);
                }
                for (const Matrix& q : relatives(random, a, dim)) {
                    // The null handle stands for the one-clock zone, which every one-clock query
                    // equals.
                    const int expected =
                        dim == 1 ? DBM_RELATION_EQUAL : dbmCompareRelation(q.data(), a.data(), dim);
                    ASSERT_EQ(store.zones->relation(q.data(), dim, h), expected);
                    Matrix joined = q;
                    store.zones->unionWith(joined.data(), dim, h);
                    Matrix expectedUnion = q;
                    // For dimension 1 the union is expected to leave q as it was.
                    if (dim > 1) {
                        dbmComputeConvexUnion(expectedUnion.data(), a.data(), dim);
                    }
                    ASSERT_EQ(joined, expectedUnion);
                }
            }
        }
    }
}

TEST(StoreZoneTest, OneClockZoneIsTheNullHandle) {
    for (int kind = 0; kind <= 4; ++kind) {
        Store store(kind);
        const RawBound zone[1] = {BOUND_LE_ZERO};
        // With one clock the hash is never used for an entry, and the table count checked at the
        // end stays 0.
        EXPECT_EQ(store.zones->store(zone, 1, 77), nullptr);
        // Seeded with 9 so the check below proves that read wrote the single bound.
        RawBound out[1] = {9};
        EXPECT_EQ(store.zones->read(out, nullptr), 1u);
        EXPECT_EQ(out[0], BOUND_LE_ZERO);
        EXPECT_EQ(store.zones->relation(zone, 1, nullptr), DBM_RELATION_EQUAL);
        // Giving back the null handle must be accepted and change nothing.
        store.zones->giveBack(nullptr);
        bool exact = false;
        settings::send(*store.zones, settings::EXACT_RELATION, &exact);
        // With exactness off, the equal one-clock case is answered as subset, matching the inexact
        // rule tested next.
        EXPECT_EQ(store.zones->relation(zone, 1, nullptr), DBM_RELATION_SUBSET);
        EXPECT_EQ(store.table().getCount(), 0);
    }
}

// Without exactness only "inside" (2) or "different" (0) are answered.
TEST(StoreZoneTest, InexactRelation) {
    oracle::Random random(77);
    for (int kind = 0; kind <= 4; ++kind) {
        Store store(kind);
        bool exact = false;
        settings::send(*store.zones, settings::EXACT_RELATION, &exact);
        settings::send(*store.zones, settings::EXACT_RELATION, nullptr); // ignored
        EXPECT_FALSE(store.zones->isExact());
        for (uint32_t dim = 2; dim <= 6; ++dim) {
            const Matrix a = oracle::randomZone(random, dim, 5);
            const ZoneHandle h = store.zones->store(a.data(), dim, hashOf(a));
            for (const Matrix& q : relatives(random, a, dim)) {
                const int full = dbmCompareRelation(q.data(), a.data(), dim);
                // Example: a query equal to a has the subset bit in its full answer, so subset is
                // expected. A larger or unrelated zone maps to different.
                const int expected = (full & DBM_RELATION_SUBSET) != 0 ? DBM_RELATION_SUBSET
                                                                       : DBM_RELATION_DIFFERENT;
                ASSERT_EQ(store.zones->relation(q.data(), dim, h), expected) << kind;
            }
        }
    }
}

TEST(StoreZoneTest, ReferenceCountSticksAtTheTop) {
    for (int kind = 0; kind <= 4; ++kind) {
        Store store(kind);
        const Matrix a = oracle::universe(3);
        ZoneHandle h = nullptr;
        // 70000 stores exceed 0xffff, so the count must stop at that top value rather than wrap.
        for (int i = 0; i < 70000; ++i) {
            h = store.zones->store(a.data(), 3, hashOf(a));
        }
        EXPECT_EQ(AbstractZoneStorage::referenceCount(h), 0xffffu);
        // A count at the top is never lowered, so the entry stays in the table and the next equal
        // store still finds it.
        store.zones->giveBack(h);
        EXPECT_EQ(AbstractZoneStorage::referenceCount(h), 0xffffu);
        EXPECT_EQ(store.table().getCount(), 1);
        EXPECT_EQ(store.zones->store(a.data(), 3, hashOf(a)), h);
    }
}

// Releases unlink through the back links, also after the table doubled;
// equal zones under different hashes and different zones under one hash
// get their own entries.
TEST(StoreZoneTest, ReleaseAfterGrowthAndSharedBuckets) {
    for (int kind = 0; kind <= 4; ++kind) {
        Store store(kind);
        std::vector<ZoneHandle> handles;
        std::vector<Matrix> zones;
        // The zones differ only in the x <= i bound, so all 70000 are distinct.
        for (int i = 0; i < 70000; ++i) {
            Matrix m = oracle::universe(2);
            m[1 * 2 + 0] = oracle::le(i); // x <= i
            zones.push_back(m);
            // Every fourth pair shares a hash: a bucket with two zones.
            const uint32_t hash =
                (i % 4 == 1) ? hashOf(zones[static_cast<size_t>(i - 1)]) : hashOf(m);
            handles.push_back(store.zones->store(m.data(), 2, hash));
        }
        EXPECT_EQ(store.table().getCount(), 70000);
        // 70000 entries grew the table to 131072 slots, which gives a mask of 0x1ffff.
        EXPECT_EQ(store.table().getMask(), 0x1ffffu);
        const Matrix& first = zones[0];
        // Flipping the high hash bits stores an equal zone under another hash, and it gets its own
        // entry rather than being found.
        const ZoneHandle other = store.zones->store(first.data(), 2, hashOf(first) ^ 0xffff0000u);
        EXPECT_NE(other, handles[0]);
        store.zones->giveBack(other);
        // Release in an order unlike the insertion order.
        for (size_t k = 0; k < handles.size(); ++k) {
            // 7919 shares no factor with 70000, so this stride visits every index exactly once.
            const size_t i = (k * 7919) % handles.size();
            store.zones->giveBack(handles[i]);
        }
        EXPECT_EQ(store.table().getCount(), 0);
        // The freed words are reused and everything can be stored again.
        for (int i = 0; i < 1000; ++i) {
            // Reading back checks that the reused words hold the new zone.
            const ZoneHandle h = store.zones->store(zones[static_cast<size_t>(i)].data(), 2,
                                                    hashOf(zones[static_cast<size_t>(i)]));
            Matrix back(4, 0);
            store.zones->read(back.data(), h);
            ASSERT_EQ(back, zones[static_cast<size_t>(i)]);
        }
    }
}

TEST(StoreZoneTest, SimpleStoreIgnoresTheFirstAndLastDiagonal) {
    Store store(0);
    const Matrix a = oracle::universe(3);
    const ZoneHandle h = store.zones->store(a.data(), 3, hashOf(a));
    Matrix b = a;
    // Indices 0 and 8 are the first and last diagonal entries of a 3-by-3 matrix. Kind 0 compares
    // zones without them, so b matches a's entry.
    b[0] = 0;
    b[8] = 0;
    // b is stored under a's hash on purpose, so it meets a's entry.
    EXPECT_EQ(store.zones->store(b.data(), 3, hashOf(a)), h);
    EXPECT_EQ(store.table().getCount(), 1);
    EXPECT_EQ(store.zones->dimension(h), 3u);
}

// unionWith on minimal forms decodes into the scratch matrix, which must be
// grown for zones above its first capacity.
TEST(StoreZoneTest, UnionGrowsTheScratch) {
    oracle::Random random(5);
    // Only these kinds are cast to DBMStorage below.
    for (int kind : {1, 3, 4}) {
        Store store(kind);
        const Matrix a = oracle::randomZone(random, 20, 8);
        const ZoneHandle h = store.zones->store(a.data(), 20, hashOf(a));
        Matrix b = oracle::randomZone(random, 20, 8);
        Matrix expected = b;
        dbmComputeConvexUnion(expected.data(), a.data(), 20);
        store.zones->unionWith(b.data(), 20, h);
        EXPECT_EQ(b, expected);
        // After the union, the scratch must hold at least a dimension-20 matrix.
        EXPECT_GE(static_cast<storage::DBMStorage&>(*store.zones).scratchCapacity(), 20u);
    }
}

TEST(StoreZoneTest, FactoryKindsAndNames) {
    const char* names[] = {"Simple DBM copy", "DBM copy without diagonal",
                           "DBM copy on int16 without diagonal", "DBM minimal graph reduction",
                           "DBM minimal graph reduction on int16"};
    for (int kind = 0; kind <= 4; ++kind) {
        EXPECT_STREQ(storage::zoneStorageName(kind), names[kind]);
    }
    // An unknown kind is named like kind 1.
    EXPECT_STREQ(storage::zoneStorageName(9), names[1]);
    DataAllocator allocator;
    std::unique_ptr<ZoneStorage> simple(storage::makeZoneStorage(&allocator, false, 0));
    // Kind 9 also builds a DBMStorage but not a MinDBMStorage, matching its fallback name.
    std::unique_ptr<ZoneStorage> other(storage::makeZoneStorage(&allocator, true, 9));
    EXPECT_NE(dynamic_cast<storage::SimpleDBMStorage*>(simple.get()), nullptr);
    EXPECT_NE(dynamic_cast<storage::DBMStorage*>(other.get()), nullptr);
    EXPECT_EQ(dynamic_cast<storage::MinDBMStorage*>(other.get()), nullptr);
}

} // namespace
