#ifndef ENGINE_STORES_ZONE_STORAGE_H
#define ENGINE_STORES_ZONE_STORAGE_H

#include "zones/dbm.h"

#include <cstdint>

class DataAllocator;

namespace storage {

// Names a stored zone: the address of its stored form; null for a zone over
// the reference clock alone (dimension 1), which is never stored.
using ZoneHandle = const uint32_t*;

// A hash-consing store of closed zones (dim x dim matrices of RawBound, the
// dimension counting the reference clock): equal zones stored under equal
// hashes are kept once, with a 16-bit reference count that starts at 1 and
// sticks at 0xffff. Relation codes are the zone library's, the given zone
// first: 1 it contains the stored one, 2 it lies inside it, 3 equal, 0 neither.
// No operation reports an error; allocation failures propagate as
// std::bad_alloc and leave the store as it was.
class ZoneStorage {
  public:
    ZoneStorage() = default;
    ZoneStorage(const ZoneStorage&) = delete;
    ZoneStorage& operator=(const ZoneStorage&) = delete;
    virtual ~ZoneStorage() = default;

    // "base:EXACT_RELATION" with a non-null bool* sets the exact flag.
    virtual void setProperty(const char* key, void* value);
    // Writes the full closed matrix and answers its dimension; null writes
    // "<= 0" and answers 1.
    virtual uint32_t read(RawBound* out, ZoneHandle handle) = 0;
    // The handle of the stored copy, found (count + 1) or new.
    virtual ZoneHandle store(const RawBound* dbm, uint32_t dim, uint32_t hash) = 0;
    // Count - 1; at 0 the entry is unlinked and given back. Null is ignored.
    virtual void giveBack(ZoneHandle handle) = 0;
    // Forgets every entry without giving it back.
    virtual void clear() = 0;
    // Relation of the given zone to the stored one; the null handle answers
    // 3 when exact, else 2. Without exactness only 2 or 0.
    virtual DBMRelation relation(const RawBound* dbm, uint32_t dim, ZoneHandle handle) = 0;
    virtual bool isExact() = 0;
    // The given zone becomes the convex union of itself and the stored one.
    virtual void unionWith(RawBound* dbm, uint32_t dim, ZoneHandle handle) = 0;
    // Dimension of the stored zone; 1 for null.
    virtual uint32_t dimension(ZoneHandle handle) = 0;
};

// kind 0 full matrices, 1 encoded copies, 2 encoded copies with 16-bit
// bounds, 3 minimal graphs, 4 minimal graphs with 16-bit bounds; any other
// kind is 1. Owned by the caller; the allocator outlives it.
ZoneStorage* makeZoneStorage(DataAllocator* allocator, bool load, int kind);
const char* zoneStorageName(int kind);

} // namespace storage

#endif
