#ifndef ENGINE_STORES_DBM_STATE_SET_H
#define ENGINE_STORES_DBM_STATE_SET_H

#include "engine/stores/abstract_state_set.h"
#include "engine/stores/store_block_allocation.h"

#include <cstddef>
#include <vector>

// A state set whose entries hold each state in one heap block: the header,
// 16-bit location ids (two to a word), the integer and meta values, and the
// zone in the zone library's encoded form (minimal constraints when minimal,
// 16-bit bounds whenever they fit). Entries are given back one by one, so a
// cleared layer of the sweep line returns its memory.
class DBMStateSet : public AbstractStateSet {
  public:
    struct DBMEntry : Entry {
        int32_t traceIndex;
        int32_t cost;
        int32_t storeFlag;
    };

    DBMStateSet() = default;
    ~DBMStateSet() override;

    void setProperty(const char* key, void* value) override;
    StateSet* cloneEmpty() override;

    bool isMinimal() const { return minimal; }

  protected:
    Entry* makeEntry(GlobalState* state) override;
    void freeEntry(Entry* entry) override;
    // The zone's inclusion signature; the relation is exact.
    uint64_t coverTag(GlobalState* state) override;
    bool comparesBothWays() override { return true; }
    int compareForAdd(Entry* entry, GlobalState* state) override;
    bool covers(Entry* entry, GlobalState* state) override;
    void readEntry(const Entry* entry, GlobalState* state) override;

  private:
    // The data follows the header struct (whose fields may fill the base's padding).
    static constexpr uint32_t fixedWords = sizeof(DBMEntry) / sizeof(uint32_t);

    // Word offsets of the data within an entry, from the state's layout.
    void layOut(const GlobalState* state);
    uint32_t locationWords() const { return (processCount + 1) / 2; }
    const uint16_t* idsOf(const Entry* entry) const;
    const int32_t* integersOf(const Entry* entry) const;
    const int32_t* metasOf(const Entry* entry) const;
    const EncodedDBM* zoneOf(const Entry* entry) const;
    bool sameDiscrete(const Entry* entry, const GlobalState* state) const;
    int relationTo(const Entry* entry, const GlobalState* state);

    uint32_t processCount = 0;
    uint32_t integerOffset = fixedWords;
    uint32_t metaOffset = fixedWords;
    uint32_t zoneOffset = fixedWords;
    bool minimal = true;
    std::vector<RawBound> scratch;
};

#endif
