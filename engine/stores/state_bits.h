#ifndef ENGINE_STORES_STATE_BITS_H
#define ENGINE_STORES_STATE_BITS_H

#include <cstdint>
#include <memory>
#include <vector>

class GlobalState;

// The bit table of bit-state hashing. The bit of a state is its hash (the
// location ids, then the integer values, then the zone matrix; meta values
// not included) modulo the bit count. The array is made on first use.
class StateBits {
  public:
    explicit StateBits(uint32_t count) : count(count) {}

    // "old-kestrion:PASSEDSIZE": a positive count different from the current
    // one drops the array; counts of 0 or below are ignored.
    void setCount(const int* value);
    // Makes the array when there is none; a count of 0 becomes 65536.
    void ensure();
    // Zeroes the array when there is one.
    void clear();
    uint32_t bitOf(const GlobalState* state);
    bool isSet(uint32_t bit);
    void set(uint32_t bit);
    // Sets the bit; answers whether it was clear.
    bool testAndSet(uint32_t bit);

    uint32_t getCount() const { return count; }
    bool hasArray() const { return words != nullptr; }

  private:
    uint64_t wordCount() const { return (static_cast<uint64_t>(count) + 31) / 32; }

    uint32_t count;
    std::unique_ptr<uint32_t[]> words;
    std::vector<uint32_t> ids;
};

#endif
