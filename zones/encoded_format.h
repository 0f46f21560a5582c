#ifndef ZONES_ENCODED_FORMAT_H
#define ZONES_ENCODED_FORMAT_H

#include "zones/dbm.h"

#include <cstdint>

// The header word of an encoded zone and the packing of its payload.
namespace encoded {

inline constexpr uint32_t DIM_MASK = 0xffffu;
inline constexpr uint32_t INT16_BIT = 1u << 16;
inline constexpr uint32_t LAYOUT_SHIFT = 17;
inline constexpr uint32_t WIDTH_SHIFT = 19;
inline constexpr uint32_t WIDE_COUNT_BIT = 1u << 21;
inline constexpr uint32_t COUNT_SHIFT = 22;
inline constexpr uint32_t WIDE_COUNT = 1024; // counts from here on go to word 1

enum Layout : uint32_t { FULL_COPY = 0, INVALID = 1, BIT_MATRIX = 2, INDEX_PAIRS = 3 };

// The unconstrained zone: index pairs with 32-bit bounds and no constraint.
inline constexpr uint32_t UNIVERSE_FORM = INDEX_PAIRS << LAYOUT_SHIFT;

// 16-bit bounds: the raw bound itself in -32766..32765, 32766 for no bound.
inline constexpr uint32_t INFINITY_16 = 32766;
inline constexpr int32_t MAGNITUDE_LIMIT_16 = 32766;

inline uint32_t dimOf(uint32_t header) {
    return header & DIM_MASK;
}

inline bool hasInt16(uint32_t header) {
    return (header & INT16_BIT) != 0;
}

inline uint32_t shiftOf(uint32_t header) {
    return hasInt16(header) ? 1u : 0u;
}

inline Layout layoutOf(uint32_t header) {
    return static_cast<Layout>((header >> LAYOUT_SHIFT) & 3u);
}

inline bool isMinimal(uint32_t header) {
    return layoutOf(header) == BIT_MATRIX || layoutOf(header) == INDEX_PAIRS;
}

// Bits per index of the pair layout: 4, 8 or 16.
inline uint32_t pairIndexBits(uint32_t header) {
    return 4u << ((header >> WIDTH_SHIFT) & 3u);
}

inline bool hasWideCount(uint32_t header) {
    return (header & WIDE_COUNT_BIT) != 0;
}

inline uint32_t countOf(const EncodedDBM* encoded) {
    return hasWideCount(encoded[0]) ? encoded[1] : encoded[0] >> COUNT_SHIFT;
}

// The header's count bits (the count itself goes to word 1 when it is wide).
inline uint32_t countField(uint32_t count) {
    return count >= WIDE_COUNT ? WIDE_COUNT_BIT : count << COUNT_SHIFT;
}

// Where the payload of a minimal form or a full copy starts.
inline const uint32_t* payloadOf(const EncodedDBM* encoded) {
    return encoded + (hasWideCount(encoded[0]) ? 2 : 1);
}

// Words taken by n bounds: one each, or two to a word in 16-bit form.
inline uint32_t boundWords(uint32_t n, uint32_t shift) {
    return static_cast<uint32_t>((static_cast<uint64_t>(n) + shift) >> shift);
}

inline bool isUniverseForm(const EncodedDBM* encoded) {
    return layoutOf(encoded[0]) == INDEX_PAIRS && !hasInt16(encoded[0]) && countOf(encoded) == 0;
}

inline uint32_t encode16(RawBound b) {
    return b == BOUND_INFINITY ? INFINITY_16 : static_cast<uint32_t>(b) & 0xffffu;
}

inline RawBound decode16(uint32_t half) {
    return half == INFINITY_16 ? BOUND_INFINITY : static_cast<int16_t>(half);
}

// Bound k of an array of stored bounds.
inline RawBound storedBound(const uint32_t* bounds, bool int16, uint32_t k) {
    if (!int16) {
        return static_cast<RawBound>(bounds[k]);
    }
    return decode16((bounds[k >> 1] >> ((k & 1) * 16)) & 0xffffu);
}

inline void storeBound(uint32_t* bounds, bool int16, uint32_t k, RawBound b) {
    if (!int16) {
        bounds[k] = static_cast<uint32_t>(b);
    } else {
        bounds[k >> 1] |= encode16(b) << ((k & 1) * 16);
    }
}

// Pair k of the pair layout with indexBits bits per index.
inline void storedPair(const uint32_t* pairs, uint32_t indexBits, uint32_t k, uint32_t& i,
                       uint32_t& j) {
    const uint32_t perWord = 16 / indexBits;
    const uint32_t word = pairs[k / perWord] >> ((k % perWord) * 2 * indexBits);
    const uint32_t mask = indexBits == 16 ? 0xffffu : (1u << indexBits) - 1;
    i = word & mask;
    j = (word >> indexBits) & mask;
}

inline void storePair(uint32_t* pairs, uint32_t indexBits, uint32_t k, uint32_t i, uint32_t j) {
    const uint32_t perWord = 16 / indexBits;
    pairs[k / perWord] |= (i | (j << indexBits)) << ((k % perWord) * 2 * indexBits);
}

} // namespace encoded

#endif
