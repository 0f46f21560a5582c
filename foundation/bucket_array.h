#ifndef FOUNDATION_BUCKET_ARRAY_H
#define FOUNDATION_BUCKET_ARRAY_H

#include <cassert>
#include <cstdint>

// Growing a caller's own bucket array, whose bucket of hash h is h AND mask
// (mask = number of buckets - 1, a power of two minus one). The array is
// allocated with newBucketArray (new[]), and the doubling frees it with delete[].

// An entry of a singly linked chain: {next, hash}, the caller's data after it.
// Any Entry type with fields next (Entry*) and hash (uint32_t) works.
struct BucketEntry {
    BucketEntry* next;
    uint32_t hash;
};

// An entry of a chain with back-links: backLink is the address of the word
// that points at the entry (the bucket slot or the previous entry's next).
struct LinkedBucketEntry {
    LinkedBucketEntry* next;
    LinkedBucketEntry** backLink;
    uint32_t hash;
};

// count empty chain heads.
template <class Entry>
Entry** newBucketArray(uint32_t count) {
    return new Entry*[count]();
}

namespace detail {

// Moves every entry of old bucket i to bucket i or i + N (N the old bucket
// count) by bit N of its hash; push(entry, slot) links it at the slot's head.
template <class Entry, class Push>
void doubleBuckets(Entry**& buckets, uint32_t& mask, Push push) {
    assert(mask < 0x80000000u);
    const uint32_t oldCount = mask + 1;
    Entry** grown = newBucketArray<Entry>(2 * oldCount);
    for (uint32_t i = 0; i < oldCount; ++i) {
        Entry* entry = buckets[i];
        while (entry != nullptr) {
            Entry* following = entry->next;
            push(entry, &grown[i + (entry->hash & oldCount)]);
            entry = following;
        }
    }
    delete[] buckets;
    buckets = grown;
    mask = 2 * oldCount - 1;
}

} // namespace detail

// Doubles the array: every entry of old bucket i moves to bucket i or i + N
// (N the old bucket count) by bit N of its hash; mask becomes 2N - 1.
template <class Entry>
void doubleBucketArray(Entry**& buckets, uint32_t& mask) {
    detail::doubleBuckets(buckets, mask, [](Entry* entry, Entry** slot) {
        entry->next = *slot;
        *slot = entry;
    });
}

// The same for entries with back-links, which are re-pointed to the new slots.
template <class Entry>
void doubleLinkedBucketArray(Entry**& buckets, uint32_t& mask) {
    detail::doubleBuckets(buckets, mask, [](Entry* entry, Entry** slot) {
        entry->next = *slot;
        if (entry->next != nullptr) {
            entry->next->backLink = &entry->next;
        }
        entry->backLink = slot;
        *slot = entry;
    });
}

#endif
