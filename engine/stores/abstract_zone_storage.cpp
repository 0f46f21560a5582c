/*
 * Keeps zones in a chained bucket table whose entries hold a back link to the word that points at
 * them and a reference count in the low half of the hash word. link enters a zone with count 1,
 * found adds a reference, and dropReference unlinks the entry in constant time when its last
 * reference goes.
 */
#include "engine/stores/abstract_zone_storage.h"

namespace storage {

void ZoneStorage::setProperty(const char* /*key*/, void* /*value*/) {}

AbstractZoneStorage::AbstractZoneStorage(DataAllocator* allocator, bool load)
    : allocator(allocator), shift(load ? 1 : 0), buckets(newBucketArray<Entry>(mask + 1)) {}

AbstractZoneStorage::~AbstractZoneStorage() {
    delete[] buckets;
}

void AbstractZoneStorage::clear() {
    for (uint32_t i = 0; i <= mask; ++i) {
        buckets[i] = nullptr;
    }
    count = 0;
}

ZoneHandle AbstractZoneStorage::found(Entry* entry) {
    // A count that reaches STUCK is never changed again: 0xfffe plus one becomes 0xffff and stays.
    if ((entry->hash & STUCK) != STUCK) {
        ++entry->hash;
    }
    return dataOf(entry);
}

void AbstractZoneStorage::reserveOne() {
    // With load the limit is half the buckets (65536 buckets admit 32768 entries), without it mask
    // entries; growth stops once the mask reaches 0x3ffffff.
    if (growable && static_cast<uint32_t>(count) + 1 > (mask >> shift)) {
        doubleLinkedBucketArray(buckets, mask);
        growable = mask < 0x3ffffffu;
    }
}

ZoneHandle AbstractZoneStorage::link(Entry* entry, uint32_t hash) {
    entry->hash = (hash & 0xffff0000u) | 1u;
    Entry** slot = &buckets[hash & mask];
    entry->next = *slot;
    if (entry->next != nullptr) {
        entry->next->backLink = &entry->next;
    }
    entry->backLink = slot;
    *slot = entry;
    ++count;
    return dataOf(entry);
}

AbstractZoneStorage::Entry* AbstractZoneStorage::dropReference(ZoneHandle handle) {
    Entry* entry = entryOf(handle);
    const uint32_t references = entry->hash & STUCK;
    if (references == STUCK) {
        return nullptr;
    }
    --entry->hash;
    // Only the drop of the last reference (count 1 before) unlinks; the back link lets the entry
    // leave its chain without walking it.
    if (references != 1) {
        return nullptr;
    }
    *entry->backLink = entry->next;
    if (entry->next != nullptr) {
        entry->next->backLink = entry->backLink;
    }
    --count;
    return entry;
}

} // namespace storage
