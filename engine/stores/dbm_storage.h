#ifndef ENGINE_STORES_DBM_STORAGE_H
#define ENGINE_STORES_DBM_STORAGE_H

#include "engine/stores/abstract_zone_storage.h"

#include <memory>
#include <vector>

namespace storage {

// Zones in the zone library's encoded form: the full off-diagonal form, with
// 16-bit bounds when allowed and every bound fits.
class DBMStorage : public AbstractZoneStorage {
  public:
    DBMStorage(DataAllocator* allocator, bool load, bool allowInt16);

    void setProperty(const char* key, void* value) override;
    uint32_t read(RawBound* out, ZoneHandle handle) override;
    ZoneHandle store(const RawBound* dbm, uint32_t dim, uint32_t hash) override;
    void giveBack(ZoneHandle handle) override;
    DBMRelation relation(const RawBound* dbm, uint32_t dim, ZoneHandle handle) override;
    bool isExact() override { return exact; }
    void unionWith(RawBound* dbm, uint32_t dim, ZoneHandle handle) override;
    uint32_t dimension(ZoneHandle handle) override;

    uint32_t scratchCapacity() const { return capacity; }

  protected:
    bool allowInt16;

  private:
    // The scratch matrix holds at least dim x dim bounds afterwards.
    RawBound* scratchFor(uint32_t dim);

    bool exact = true;
    uint32_t capacity = 13;
    std::unique_ptr<RawBound[]> scratch;
};

// Zones in the encoded minimal-constraint form; the minimal graph is computed
// once per store and used for the matching and the writing.
class MinDBMStorage : public DBMStorage {
  public:
    using DBMStorage::DBMStorage;

    ZoneHandle store(const RawBound* dbm, uint32_t dim, uint32_t hash) override;

  private:
    std::vector<uint32_t> graph;
};

} // namespace storage

#endif
