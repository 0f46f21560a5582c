#ifndef ENGINE_STORES_SIMPLE_DBM_STORAGE_H
#define ENGINE_STORES_SIMPLE_DBM_STORAGE_H

#include "engine/stores/abstract_zone_storage.h"

namespace storage {

// Zones as full matrices: the stored form is the dimension n in the place of
// entry (0,0), then the other n * n - 1 entries row-major.
class SimpleDBMStorage : public AbstractZoneStorage {
  public:
    using AbstractZoneStorage::AbstractZoneStorage;

    void setProperty(const char* key, void* value) override;
    uint32_t read(RawBound* out, ZoneHandle handle) override;
    ZoneHandle store(const RawBound* dbm, uint32_t dim, uint32_t hash) override;
    void giveBack(ZoneHandle handle) override;
    DBMRelation relation(const RawBound* dbm, uint32_t dim, ZoneHandle handle) override;
    bool isExact() override { return exact; }
    void unionWith(RawBound* dbm, uint32_t dim, ZoneHandle handle) override;
    uint32_t dimension(ZoneHandle handle) override;

  private:
    bool exact = true;
};

} // namespace storage

#endif
