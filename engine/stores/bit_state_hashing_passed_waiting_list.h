#ifndef ENGINE_STORES_BIT_STATE_HASHING_PASSED_WAITING_LIST_H
#define ENGINE_STORES_BIT_STATE_HASHING_PASSED_WAITING_LIST_H

#include "engine/stores/compound_passed_waiting_list.h"
#include "engine/stores/state_bits.h"
#include "engine/stores/state_order.h"
#include "engine/stores/state_set.h"

// Waiting states kept in full in a set, passed states as bits: put queues
// every new waiting state with its bit, get skips those whose bit is set
// (passed before, or a collision), finish sets the bit unless the state must
// not be stored. The passed states cannot be listed (enumeratePassed is null).
// Settings: the members' first, then "old-kestrion:PASSEDSIZE" (int*); the
// bit count is 65536 when none is given.
class BitStateHashingPassedWaitingList : public CompoundPassedWaitingList,
                                         public GlobalStateReference {
  public:
    // Takes ownership of both (each released once it is owned).
    BitStateHashingPassedWaitingList(std::unique_ptr<StateSet<StateKey>>& set,
                                     std::unique_ptr<StateOrder<BitKey>>& order);
    ~BitStateHashingPassedWaitingList() override;

    void activate() override;
    void setProperty(const char* key, void* value) override;
    int size() override { return order->size(); }
    pipeline::PureSource<GlobalStateReference*>* enumeratePassed() override { return nullptr; }
    bool tryAdd(GlobalState* state) override;
    void clear() override;
    void getState(GlobalState* state) override { set->getState(current.second, state); }
    void finish(bool dontStore) override;
    bool put(GlobalState* state) override;
    bool get(GlobalStateReference*& out) override;

    const StateBits& getBits() const { return bits; }

  private:
    StateBits bits{0};
    StateSet<StateKey>* set;
    StateOrder<BitKey>* order;
    BitKey current{0, nullptr};
};

#endif
