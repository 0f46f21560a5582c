#ifndef ENGINE_STORES_CONVEX_HULL_STATE_SET_H
#define ENGINE_STORES_CONVEX_HULL_STATE_SET_H

#include "engine/stores/abstract_state_set.h"
#include "foundation/data_allocator.h"

// An over-approximating state set: one entry per discrete part, whose zone
// is the convex hull of the zones added with it. Costs are ignored. An entry
// holds a complete copy of the state. A state given to add or contains may
// come back widened to the hull.
class ConvexHullStateSet : public AbstractStateSet {
  public:
    ConvexHullStateSet() = default;
    ~ConvexHullStateSet() override;

    void setProperty(const char* key, void* value) override;
    StateSet* cloneEmpty() override;

  protected:
    Entry* makeEntry(GlobalState* state) override;
    void freeEntry(Entry* entry) override;
    int compareForAdd(Entry* entry, GlobalState* state) override;
    bool covers(Entry* entry, GlobalState* state) override;
    void readEntry(const Entry* entry, GlobalState* state) override;

  private:
    static constexpr uint32_t headerWords = sizeof(Entry) / sizeof(uint32_t);
    static GlobalState* stateOf(const Entry* entry);

    // Header words plus the System's state size; 0 until the System is known.
    uint32_t entryWords = 0;
    DataAllocator allocator;
};

#endif
