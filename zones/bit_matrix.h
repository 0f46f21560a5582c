#ifndef ZONES_BIT_MATRIX_H
#define ZONES_BIT_MATRIX_H

#include <cstdint>

// Bit arrays of 32-bit words: bit k is bit k % 32 of word k / 32. Touched sets index clocks,
// minimal graphs index matrix entries.

inline bool testBit(const uint32_t* bits, uint32_t k) {
    return ((bits[k >> 5] >> (k & 31)) & 1u) != 0;
}

inline void setBit(uint32_t* bits, uint32_t k) {
    bits[k >> 5] |= 1u << (k & 31);
}

inline void clearBit(uint32_t* bits, uint32_t k) {
    bits[k >> 5] &= ~(1u << (k & 31));
}

#endif
