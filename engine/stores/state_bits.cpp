/*
 * Implements the bit table. setCount and ensure fix the bit count and build the zeroed word array
 * on first use. bitOf hashes a state into a bit index below that count. isSet, set and testAndSet
 * read and write single bits, each calling ensure first so the array exists.
 */
#include "engine/stores/state_bits.h"

#include "foundation/hash.h"
#include "runtime/model/control_state.h"
#include "runtime/state/global_state.h"

#include <algorithm>

void StateBits::setCount(const int* value) {
    if (value == nullptr || *value <= 0) {
        return;
    }
    const uint32_t requested = static_cast<uint32_t>(*value);
    // An equal count keeps the array and its bits; a different one drops it so that ensure
    // rebuilds it at the new size.
    if (requested != count) {
        words.reset();
        count = requested;
    }
}

void StateBits::ensure() {
    if (words != nullptr) {
        return;
    }
    if (count == 0) {
        // This default also keeps the modulo in bitOf from dividing by zero.
        count = 65536;
    }
    const uint64_t n = wordCount();
    words.reset(new uint32_t[n]());
}

void StateBits::clear() {
    if (words != nullptr) {
        std::fill(words.get(), words.get() + wordCount(), 0u);
    }
}

uint32_t StateBits::bitOf(const GlobalState* state) {
    ensure();
    const uint32_t processes = static_cast<uint32_t>(state->processCount);
    if (ids.size() < processes) {
        ids.resize(processes);
    }
    ControlState* const* locations = state->locations();
    for (uint32_t p = 0; p < processes; ++p) {
        ids[p] = static_cast<uint32_t>(locations[p]->id);
    }
    // The hash is chained: each hashWords call is seeded with the previous result, so the location
    // ids, integers and zone words all feed one value; ids is reused scratch that only grows.
    uint32_t h = hashWords(ids.data(), processes, 0);
    h = hashWords(reinterpret_cast<const uint32_t*>(state->integers->values()),
                  static_cast<uint32_t>(state->integers->count), h);
    const uint32_t dim = state->zone->dim;
    h = hashWords(reinterpret_cast<const uint32_t*>(state->zone->matrix()), dim * dim, h);
    return h % count;
}

bool StateBits::isSet(uint32_t bit) {
    ensure();
    return (words[bit / 32] >> (bit % 32) & 1u) != 0;
}

void StateBits::set(uint32_t bit) {
    ensure();
    words[bit / 32] |= 1u << (bit % 32);
}

bool StateBits::testAndSet(uint32_t bit) {
    const bool wasClear = !isSet(bit);
    set(bit);
    return wasClear;
}
