#ifndef ENGINE_STORES_ABSTRACT_ZONE_STORAGE_H
#define ENGINE_STORES_ABSTRACT_ZONE_STORAGE_H

#include "engine/stores/store_block_allocation.h"
#include "engine/stores/zone_storage.h"
#include "foundation/bucket_array.h"

#include <cstddef>
#include <cstdint>

namespace storage {

// The bucket table shared by the zone stores. An entry is {next; back link
// (the word that points at it); hash high half | reference count; the stored
// form}; the handle is the address of the stored form.
class AbstractZoneStorage : public ZoneStorage {
  public:
    AbstractZoneStorage(DataAllocator* allocator, bool load);
    ~AbstractZoneStorage() override;

    void clear() override;

    uint32_t getMask() const { return mask; }
    int32_t getCount() const { return count; }
    // The reference count of a stored zone.
    static uint32_t referenceCount(ZoneHandle handle) { return entryOf(handle)->hash & 0xffffu; }

  protected:
    struct Entry {
        Entry* next;
        Entry** backLink;
        // High half of the hash, reference count in the low half.
        uint32_t hash;
    };
    static constexpr uint32_t headerWords = wordsThrough(offsetof(Entry, hash), sizeof(uint32_t));
    static constexpr uint32_t STUCK = 0xffffu;

    static uint32_t* dataOf(Entry* entry) {
        return reinterpret_cast<uint32_t*>(entry) + headerWords;
    }
    static Entry* entryOf(ZoneHandle handle) {
        return reinterpret_cast<Entry*>(const_cast<uint32_t*>(handle) - headerWords);
    }
    static bool sameHash(const Entry* entry, uint32_t hash) {
        return ((entry->hash ^ hash) & 0xffff0000u) == 0;
    }
    Entry* head(uint32_t hash) const { return buckets[hash & mask]; }
    // A found entry gains a reference unless its count is stuck.
    static ZoneHandle found(Entry* entry);
    // Grows the table when one more entry would pass the load limit; called
    // before the new entry is made.
    void reserveOne();
    // Links a new entry at the head of its bucket with count 1.
    ZoneHandle link(Entry* entry, uint32_t hash);
    // Drops a reference; answers the entry to give back (unlinked), or null.
    Entry* dropReference(ZoneHandle handle);

    DataAllocator* allocator;

  private:
    uint32_t mask = 0xffff;
    int32_t count = 0;
    int32_t shift;
    bool growable = true;
    Entry** buckets;
};

} // namespace storage

#endif
