#ifndef ENGINE_STORES_STORAGE_STATE_SET_H
#define ENGINE_STORES_STORAGE_STATE_SET_H

#include "engine/stores/abstract_state_set.h"
#include "engine/stores/discrete_storage.h"
#include "engine/stores/zone_storage.h"
#include "foundation/data_allocator.h"

#include <memory>

// The default state set: each state's location ids, integer values and meta
// values go to an integer-vector store and its zone to a zone store, so that
// every distinct vector and zone is kept once; an entry holds the handles.
// Compact (the default) selects the compressing vector store and minimal
// zones with 16-bit bounds, otherwise copies and full encoded zones; the
// stores are made on the first activate (or on first use).
class StorageStateSet : public AbstractStateSet {
  public:
    // The trace index comes first, where it fills the header's padding.
    struct StorageEntry : Entry {
        int32_t traceIndex;
        storage::VectorHandle locations;
        storage::VectorHandle integers;
        storage::VectorHandle metas;
        storage::ZoneHandle zone;
        int32_t cost;
        int32_t storeFlag;
    };

    StorageStateSet() = default;
    ~StorageStateSet() override;

    void activate() override;
    void setProperty(const char* key, void* value) override;
    StateSet* cloneEmpty() override;

    bool isCompact() const { return compact; }
    // The allocator of the entries and stores, for statistics.
    const DataAllocator& getAllocator() const { return allocator; }
    storage::DiscreteStorage* getDiscreteStorage() const { return discrete.get(); }
    storage::ZoneStorage* getZoneStorage() const { return zones.get(); }

  protected:
    Entry* makeEntry(GlobalState* state) override;
    void freeEntry(Entry* entry) override;
    // The zone's inclusion signature.
    uint64_t coverTag(GlobalState* state) override;
    bool comparesBothWays() override;
    int compareForAdd(Entry* entry, GlobalState* state) override;
    bool covers(Entry* entry, GlobalState* state) override;
    void readEntry(const Entry* entry, GlobalState* state) override;

  private:
    static constexpr uint32_t entryWords = sizeof(StorageEntry) / sizeof(uint32_t);

    void makeStores();
    bool sameDiscrete(const StorageEntry* entry, GlobalState* state);
    int relationTo(const StorageEntry* entry, GlobalState* state);

    bool compact = true;
    // Declared before the stores, so that it is destroyed after them.
    DataAllocator allocator;
    std::unique_ptr<storage::DiscreteStorage> discrete;
    std::unique_ptr<storage::ZoneStorage> zones;
};

#endif
