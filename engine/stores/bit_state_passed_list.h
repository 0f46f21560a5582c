#ifndef ENGINE_STORES_BIT_STATE_PASSED_LIST_H
#define ENGINE_STORES_BIT_STATE_PASSED_LIST_H

#include "engine/stores/passed_list.h"
#include "engine/stores/state_bits.h"

// A passed list by bit-state hashing: a state is passed when its bit is set,
// so two states whose bits collide count as one. 65536 bits unless
// "old-kestrion:PASSEDSIZE" (int*) gives another positive count.
class BitStatePassedList : public PassedList {
  public:
    void activate() override { bits.ensure(); }
    void setProperty(const char* key, void* value) override;
    void clear() override { bits.clear(); }
    bool contains(GlobalState* state) override { return bits.isSet(bits.bitOf(state)); }
    bool put(GlobalState* state) override { return bits.testAndSet(bits.bitOf(state)); }

    const StateBits& getBits() const { return bits; }

  private:
    StateBits bits{65536};
};

#endif
