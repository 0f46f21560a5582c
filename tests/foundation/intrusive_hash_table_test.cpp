/*
 * Tests IntrusiveHashTable and the bucket-array helpers. The table links HashEntry objects through
 * their next field and picks a bucket from the top bits of the hash (hash >> shift). The tests
 * compare it with a std::multimap model under random inserts and removals, check that it doubles
 * its buckets once the count passes the grow limit, and check that a failed allocation keeps
 * bucket count and shift. A replacement global operator new[] lets a test make one allocation
 * throw. The bucket-array helpers instead index by hash & mask, and their tests check that
 * doubling splits chains and keeps back links correct.
 */
#include "foundation/bucket_array.h"
#include "foundation/intrusive_hash_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <set>
#include <vector>

// The array heap of this test program can be told to fail its next
// allocation, so that the table's behaviour under heap exhaustion can be observed.
namespace {
// A test sets this just before a call that should fail. The next throwing operator new[] clears it
// and throws, so only one allocation fails. The test also resets it afterwards in case no
// allocation happened.
bool failNextArrayNew = false;
} // namespace

// These replace the global array functions; the compiler cannot tell that
// the free below pairs with the malloc in operator new[].
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new[](std::size_t size) {
    if (failNextArrayNew) {
        failNextArrayNew = false;
        throw std::bad_alloc();
    }
    // A zero-size request still gets a non-null block, since malloc(0) may return null, which
    // would read as failure.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}
// The nothrow form ignores failNextArrayNew, so only throwing array allocations can be made to
// fail.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// The table sees only the HashEntry base. inTable tracks whether the test has the entry linked, so
// an entry is never inserted twice at once.
struct Entry : HashEntry {
    int id;
    bool inTable;
};

using Model = std::multimap<uint32_t, Entry*>;

// Keeps duplicates, so an entry that appears twice would show up.
std::multiset<Entry*> entriesOf(const Model& model) {
    std::multiset<Entry*> entries;
    for (const auto& [hash, entry] : model) {
        entries.insert(entry);
    }
    return entries;
}

// Every entry sits in bucket hash >> shift, exactly the model's entries are
// there, and count agrees.
void expectPlacement(const IntrusiveHashTable& table, const Model& model) {
    // Walks every chain. ASSERT_EQ leaves the helper at the first entry found in the wrong bucket.
    std::multiset<Entry*> found;
    for (uint32_t i = 0; i < table.getBucketCount(); ++i) {
        for (HashEntry* e = table.bucket(i); e != nullptr; e = e->next) {
            ASSERT_EQ(e->hash >> table.getShift(), i);
            found.insert(static_cast<Entry*>(e));
        }
    }
    EXPECT_EQ(found, entriesOf(model));
    EXPECT_EQ(table.getCount(), model.size());
}

// All entries with the hash, found the way callers search.
std::multiset<Entry*> findAll(const IntrusiveHashTable& table, uint32_t hash) {
    std::multiset<Entry*> found;
    // The loop restarts the search from e->next, so each entry with a matching hash in the chain
    // is visited once; the test compares the result with the model's equal range.
    for (HashEntry* e = IntrusiveHashTable::findFrom(hash, table.head(hash)); e != nullptr;
         e = IntrusiveHashTable::findFrom(hash, e->next)) {
        found.insert(static_cast<Entry*>(e));
    }
    return found;
}

// A random entry before the given one in its chain, or null (the chain's head).
HashEntry* earlierInChain(const IntrusiveHashTable& table, const HashEntry* entry,
                          std::mt19937& random) {
    std::vector<HashEntry*> before;
    // Walks from the chain's head to the entry, so the entry must be in the table.
    for (HashEntry* e = table.head(entry->hash); e != entry; e = e->next) {
        before.push_back(e);
    }
    // There are before.size() + 1 choices, and the extra choice means null. With two predecessors,
    // picks 0 and 1 give those entries and pick 2 gives null. removeAfter is thus also called with
    // starting points that are not the direct predecessor.
    const size_t pick = random() % (before.size() + 1);
    return pick == before.size() ? nullptr : before[pick];
}

TEST(IntrusiveHashTable, AgreesWithMultimapUnderRandomUse) {
    // The fixed seed makes every run take the same steps.
    std::mt19937 random(12345);
    std::vector<Entry> entries(6000);
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].id = static_cast<int>(i);
        entries[i].inTable = false;
    }
    // The argument k gives 2^k buckets, so this table starts with four buckets, a shift of 30 and
    // a grow limit of 8.
    IntrusiveHashTable table(2);
    Model model;
    int growths = 0;
    for (int step = 0; step < 40000; ++step) {
        Entry& entry = entries[random() % entries.size()];
        // 0-8 inserts, 9-14 removes and 15 takes a whole bucket. An insert of a linked entry or a
        // removal of an unlinked one does nothing this step.
        const unsigned op = random() % 16;
        const uint32_t bucketsBefore = table.getBucketCount();
        if (op < 9 && !entry.inTable) {
            // Hashes from a small set give chains with equal hashes.
            entry.hash = (random() % 4 == 0) ? static_cast<uint32_t>(random() % 8) * 0x20000001u
                                             : static_cast<uint32_t>(random());
            table.insert(&entry);
            entry.inTable = true;
            // The model is a multimap keyed by hash, because several entries can share a hash.
            model.emplace(entry.hash, &entry);
        } else if (op < 15 && entry.inTable) {
            if (random() % 2 == 0) {
                table.remove(&entry);
            } else {
                table.removeAfter(earlierInChain(table, &entry, random), &entry);
            }
            // Either removal path clears the removed entry's next link.
            EXPECT_EQ(entry.next, nullptr);
            entry.inTable = false;
            // Erases only this entry's node, since other entries can share the hash. lower_bound
            // starts at the first node with that hash.
            for (auto it = model.lower_bound(entry.hash); it != model.end(); ++it) {
                if (it->second == &entry) {
                    model.erase(it);
                    break;
                }
            }
        } else if (op == 15) {
            // The bucket of the drawn entry, which may not be in the table, so empty buckets get
            // taken too.
            const uint32_t i = entry.hash >> table.getShift();
            const uint32_t countBefore = table.getCount();
            uint32_t taken = 0;
            // takeBucket detaches the chain and returns its head, and the chain stays linked
            // through next. The count must drop by the chain's length.
            for (HashEntry* e = table.takeBucket(i); e != nullptr; e = e->next, ++taken) {
                Entry* owner = static_cast<Entry*>(e);
                owner->inTable = false;
                auto range = model.equal_range(owner->hash);
                for (auto it = range.first; it != range.second; ++it) {
                    if (it->second == owner) {
                        model.erase(it);
                        break;
                    }
                }
            }
            EXPECT_EQ(table.bucket(i), nullptr);
            EXPECT_EQ(table.getCount(), countBefore - taken);
        }
        // Only an insert can grow the table. Each growth must double the buckets, set the grow
        // limit to twice the new bucket count and place every entry again.
        if (table.getBucketCount() != bucketsBefore) {
            ++growths;
            EXPECT_EQ(table.getBucketCount(), 2 * bucketsBefore);
            EXPECT_EQ(table.getGrowLimit(), 2u * table.getBucketCount());
            expectPlacement(table, model);
        }
        // Every 500 steps a search is checked against the model, including for hashes that have no
        // entries left.
        if (step % 500 == 0) {
            const uint32_t hash = entry.hash;
            auto range = model.equal_range(hash);
            std::multiset<Entry*> expected;
            for (auto it = range.first; it != range.second; ++it) {
                expected.insert(it->second);
            }
            EXPECT_EQ(findAll(table, hash), expected);
        }
        ASSERT_EQ(table.getCount(), model.size());
    }
    // Starting from four buckets, at least eight doublings means the table reached at least 1024
    // buckets during the run.
    EXPECT_GE(growths, 8);
    expectPlacement(table, model);
}

TEST(IntrusiveHashTable, DefaultTableGrowsAtEntry8193) {
    std::vector<Entry> entries(8193);
    IntrusiveHashTable table;
    EXPECT_EQ(table.getBucketCount(), 4096u);
    EXPECT_EQ(table.getGrowLimit(), 8192u);
    // A shift of 20 leaves the top twelve bits as the bucket index, and 2^12 = 4096 buckets.
    EXPECT_EQ(table.getShift(), 20);
    for (size_t i = 0; i < entries.size(); ++i) {
        // The products wrap to 32 bits and spread the entries over the top bits.
        entries[i].hash = static_cast<uint32_t>(i * 2654435761u);
        table.insert(&entries[i]);
        // Entries 1 to 8192 bring the count up to the grow limit without growth. Only the 8193rd
        // doubles the buckets.
        if (i + 1 < entries.size()) {
            ASSERT_EQ(table.getBucketCount(), 4096u);
        }
    }
    EXPECT_EQ(table.getBucketCount(), 8192u);
    EXPECT_EQ(table.getGrowLimit(), 16384u);
    // One more bucket bit means one less shift.
    EXPECT_EQ(table.getShift(), 19);
    EXPECT_EQ(table.getCount(), 8193u);
}

// A growth that the heap cannot serve leaves the table as it was, with the
// new entry in it, and a later insertion grows it.
TEST(IntrusiveHashTable, FailedGrowthLeavesTableConsistent) {
    std::vector<Entry> entries(8194);
    IntrusiveHashTable table;
    Model model;
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].hash = static_cast<uint32_t>(i * 2654435761u);
        // Index 8192 is the 8193rd entry, the one whose insert needs growth.
        if (i == 8192) {
            failNextArrayNew = true;
            EXPECT_THROW(table.insert(&entries[i]), std::bad_alloc);
            failNextArrayNew = false;
            EXPECT_EQ(table.getBucketCount(), 4096u);
            EXPECT_EQ(table.getGrowLimit(), 8192u);
            EXPECT_EQ(table.getShift(), 20);
        } else {
            table.insert(&entries[i]);
        }
        // The model records the entry even when its insert threw, so expectPlacement confirms it
        // was linked in before the allocation failed.
        model.emplace(entries[i].hash, &entries[i]);
    }
    EXPECT_EQ(table.getBucketCount(), 8192u);
    EXPECT_EQ(table.getShift(), 19);
    expectPlacement(table, model);
}

// Re-initialising with buckets the heap cannot give keeps the old buckets.
TEST(IntrusiveHashTable, FailedReinitialisationKeepsTheBuckets) {
    std::vector<Entry> entries(10);
    IntrusiveHashTable table(2);
    Model model;
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].hash = static_cast<uint32_t>(i * 2654435761u);
        table.insert(&entries[i]);
        model.emplace(entries[i].hash, &entries[i]);
    }
    failNextArrayNew = true;
    // Five bits would mean 32 buckets. The throw must leave the eight buckets that the ninth
    // insert grew the table to.
    EXPECT_THROW(table.initBuckets(5), std::bad_alloc);
    failNextArrayNew = false;
    EXPECT_EQ(table.getBucketCount(), 8u);
    expectPlacement(table, model);
}

TEST(IntrusiveHashTable, GrowReversesEntriesThatStayTogether) {
    // k = 1: two buckets, grows on the fifth entry. Hashes 0x80000000 and
    // 0xc0000000 share bucket 1 and split into buckets 2 and 3.
    std::vector<Entry> entries(5);
    // Only the top two bits pick the bucket. Entries 0 to 3 share bucket 1 of two, and the fifth
    // insert (hash top bits 00) exceeds the grow limit of 4.
    const uint32_t hashes[] = {0x80000000, 0xc0000001, 0x80000002, 0xc0000003, 0x00000004};
    IntrusiveHashTable table(1);
    for (int i = 0; i < 5; ++i) {
        entries[i].hash = hashes[i];
        table.insert(&entries[i]);
    }
    ASSERT_EQ(table.getBucketCount(), 4u);
    // Before growing, bucket 1 held 3, 2, 1, 0 (newest first).
    EXPECT_EQ(table.bucket(2), &entries[0]);
    EXPECT_EQ(table.bucket(2)->next, &entries[2]);
    EXPECT_EQ(table.bucket(3), &entries[1]);
    EXPECT_EQ(table.bucket(3)->next, &entries[3]);
    EXPECT_EQ(table.bucket(0), &entries[4]);
    EXPECT_EQ(table.bucket(1), nullptr);
}

TEST(IntrusiveHashTable, RemoveOnlyEntryAndTakeEmptyBucket) {
    // Three bits give eight buckets and a shift of 29, so 0xe0000000 falls in bucket 7.
    IntrusiveHashTable table(3);
    Entry entry;
    entry.hash = 0xe0000000;
    table.insert(&entry);
    // Taking an empty bucket returns null and leaves the count alone.
    EXPECT_EQ(table.takeBucket(0), nullptr);
    EXPECT_EQ(table.getCount(), 1u);
    table.remove(&entry);
    EXPECT_EQ(table.bucket(7), nullptr);
    EXPECT_EQ(entry.next, nullptr);
    EXPECT_EQ(table.getCount(), 0u);
    table.insert(&entry);
    // clearBuckets unlinks everything and resets the count to zero.
    table.clearBuckets();
    EXPECT_EQ(table.bucket(7), nullptr);
    EXPECT_EQ(table.getCount(), 0u);
}

// Indexes by the low bits, hash & mask, as the bucket-array helpers do, unlike the table's top
// bits.
template <class E>
void pushFront(E** buckets, uint32_t mask, E* entry) {
    E*& head = buckets[entry->hash & mask];
    entry->next = head;
    head = entry;
}

// Each backLink points at the pointer that points to its entry: the bucket slot for the head,
// otherwise the previous entry's next. The old head's link therefore moves to the new entry's
// next.
void pushFrontLinked(LinkedBucketEntry** buckets, uint32_t mask, LinkedBucketEntry* entry) {
    LinkedBucketEntry*& head = buckets[entry->hash & mask];
    entry->next = head;
    if (head != nullptr) {
        head->backLink = &entry->next;
    }
    entry->backLink = &head;
    head = entry;
}

TEST(BucketArray, DoublingOneBucketSplitsByLowestBit) {
    std::vector<BucketEntry> entries(6);
    // Mask 0 and one bucket put every entry in bucket 0, and doubling makes the mask 1.
    uint32_t mask = 0;
    BucketEntry** buckets = newBucketArray<BucketEntry>(1);
    for (uint32_t i = 0; i < entries.size(); ++i) {
        // Hashes 0, 7, 14, 21, 28 and 35: after doubling, 7, 21 and 35 belong in bucket 1.
        entries[i].hash = i * 7;
        pushFront(buckets, mask, &entries[i]);
    }
    doubleBucketArray(buckets, mask);
    EXPECT_EQ(mask, 1u);
    for (uint32_t bit = 0; bit < 2; ++bit) {
        std::set<BucketEntry*> found;
        for (BucketEntry* e = buckets[bit]; e != nullptr; e = e->next) {
            found.insert(e);
        }
        std::set<BucketEntry*> expected;
        for (BucketEntry& e : entries) {
            if ((e.hash & 1u) == bit) {
                expected.insert(&e);
            }
        }
        EXPECT_EQ(found, expected);
    }
    delete[] buckets;
}

TEST(BucketArray, RepeatedDoublingKeepsEntriesAndBackLinks) {
    std::mt19937 random(99);
    std::vector<LinkedBucketEntry> linked(3000);
    std::vector<BucketEntry> plain(3000);
    // Doubling after every 256 inserts happens eleven times for 3000 entries, growing two buckets
    // to 4096, mask 4095.
    uint32_t linkedMask = 1;
    uint32_t plainMask = 1;
    LinkedBucketEntry** linkedBuckets = newBucketArray<LinkedBucketEntry>(2);
    BucketEntry** plainBuckets = newBucketArray<BucketEntry>(2);
    for (size_t i = 0; i < linked.size(); ++i) {
        linked[i].hash = static_cast<uint32_t>(random());
        plain[i].hash = linked[i].hash;
        pushFrontLinked(linkedBuckets, linkedMask, &linked[i]);
        pushFront(plainBuckets, plainMask, &plain[i]);
        if (i % 256 == 255) {
            doubleLinkedBucketArray(linkedBuckets, linkedMask);
            doubleBucketArray(plainBuckets, plainMask);
            ASSERT_EQ(linkedMask, plainMask);
            size_t seen = 0;
            for (uint32_t b = 0; b <= linkedMask; ++b) {
                for (LinkedBucketEntry* e = linkedBuckets[b]; e != nullptr; e = e->next, ++seen) {
                    ASSERT_EQ(e->hash & linkedMask, b);
                    // Each back link must point at a pointer that leads back to e.
                    ASSERT_EQ(*e->backLink, e);
                }
                for (BucketEntry* e = plainBuckets[b]; e != nullptr; e = e->next, ++seen) {
                    ASSERT_EQ(e->hash & plainMask, b);
                }
            }
            // seen counts both arrays, hence twice the entries inserted so far.
            EXPECT_EQ(seen, 2 * (i + 1));
        }
    }
    EXPECT_EQ(linkedMask, 4095u);
    delete[] linkedBuckets;
    delete[] plainBuckets;
}

} // namespace
