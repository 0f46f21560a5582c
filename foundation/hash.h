#ifndef FOUNDATION_HASH_H
#define FOUNDATION_HASH_H

#include <cstdint>

// The one hash function of the system. Chain several arrays by passing one
// result as the next call's seed.
uint32_t hashWords(const uint32_t* words, uint32_t n, uint32_t seed);
uint32_t hashHalfwords(const uint16_t* halfwords, uint32_t n, uint32_t seed);
uint32_t hashBytes(const uint8_t* bytes, uint32_t n, uint32_t seed);

#endif
