#include "foundation/intrusive_hash_table.h"

#include <cassert>

IntrusiveHashTable::IntrusiveHashTable(int k) {
    initBuckets(k);
}

IntrusiveHashTable::~IntrusiveHashTable() {
    delete[] buckets;
}

void IntrusiveHashTable::initBuckets(int k) {
    assert(k >= 1 && k <= 31);
    // The new array is taken before the old one is freed, so that a failed
    // allocation leaves the table as it was.
    HashEntry** fresh = new HashEntry*[uint32_t{1} << k];
    delete[] buckets;
    buckets = fresh;
    shift = 32 - k;
    bucketCount = uint32_t{1} << k;
    growLimit = uint64_t{2} << k;
    clearBuckets();
}

void IntrusiveHashTable::insert(HashEntry* entry) {
    HashEntry** slot = &buckets[entry->hash >> shift];
    entry->next = *slot;
    *slot = entry;
    ++count;
    if (count > growLimit) {
        grow();
    }
}

void IntrusiveHashTable::remove(HashEntry* entry) {
    removeAfter(nullptr, entry);
}

void IntrusiveHashTable::removeAfter(HashEntry* from, HashEntry* entry) {
    assert(count > 0);
    HashEntry** link = from != nullptr ? &from->next : &buckets[entry->hash >> shift];
    while (*link != entry) {
        assert(*link != nullptr && "entry is not in the table");
        link = &(*link)->next;
    }
    *link = entry->next;
    --count;
    entry->next = nullptr;
}

HashEntry* IntrusiveHashTable::findFrom(uint32_t hash, HashEntry* entry) {
    while (entry != nullptr && entry->hash != hash) {
        entry = entry->next;
    }
    return entry;
}

void IntrusiveHashTable::clearBuckets() {
    for (uint32_t i = 0; i < bucketCount; ++i) {
        buckets[i] = nullptr;
    }
    count = 0;
}

HashEntry* IntrusiveHashTable::takeBucket(uint32_t i) {
    assert(i < bucketCount);
    HashEntry* chain = buckets[i];
    buckets[i] = nullptr;
    for (HashEntry* entry = chain; entry != nullptr; entry = entry->next) {
        --count;
    }
    return chain;
}

// Bucket i splits into 2i and 2i + 1 by the next lower hash bit. Entries that
// stay together end up in reverse order.
void IntrusiveHashTable::grow() {
    assert(shift > 0);
    // The new array is taken first, so that a failed allocation leaves the
    // table as it was.
    HashEntry** grown = new HashEntry*[2 * bucketCount];
    const uint32_t oldCount = bucketCount;
    HashEntry** old = buckets;
    --shift;
    growLimit *= 2;
    bucketCount *= 2;
    buckets = grown;
    for (uint32_t i = 0; i < oldCount; ++i) {
        buckets[2 * i] = nullptr;
        buckets[2 * i + 1] = nullptr;
        HashEntry* entry = old[i];
        while (entry != nullptr) {
            HashEntry* following = entry->next;
            HashEntry** slot = &buckets[2 * i + ((entry->hash >> shift) & 1u)];
            entry->next = *slot;
            *slot = entry;
            entry = following;
        }
    }
    delete[] old;
}
