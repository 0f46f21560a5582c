#include "foundation/hash.h"

#include <cstring>

namespace {

constexpr uint32_t goldenRatio = 0x9e3779b9;

// One mixing step of Jenkins' lookup2 hash; unsigned, so every step wraps.
inline void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
    a = (a - b - c) ^ (c >> 13);
    b = (b - c - a) ^ (a << 8);
    c = (c - a - b) ^ (b >> 13);
    a = (a - b - c) ^ (c >> 12);
    b = (b - c - a) ^ (a << 16);
    c = (c - a - b) ^ (b >> 5);
    a = (a - b - c) ^ (c >> 3);
    b = (b - c - a) ^ (a << 10);
    c = (c - a - b) ^ (b >> 15);
}

// Reads the little-endian 32-bit word at bytes[0..3].
inline uint32_t littleEndianWord(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

// Mixes 12 bytes as three little-endian words.
inline void mixTwelveBytes(const uint8_t* bytes, uint32_t& a, uint32_t& b, uint32_t& c) {
    a += littleEndianWord(bytes);
    b += littleEndianWord(bytes + 4);
    c += littleEndianWord(bytes + 8);
    mix(a, b, c);
}

} // namespace

uint32_t hashWords(const uint32_t* words, uint32_t n, uint32_t seed) {
    uint32_t a = goldenRatio;
    uint32_t b = goldenRatio + n;
    uint32_t c = seed;
    for (; n >= 9; n -= 9, words += 9) {
        for (uint32_t g = 0; g < 9; g += 3) {
            a += words[g];
            b += words[g + 1];
            c += words[g + 2];
            mix(a, b, c);
        }
    }
    // The rest (0 to 8 words) is mixed in groups of three from the last,
    // possibly short, group back to the first.
    for (uint32_t group = (n + 2) / 3; group-- > 0;) {
        const uint32_t start = 3 * group;
        a += words[start];
        if (start + 1 < n) {
            b += words[start + 1];
        }
        if (start + 2 < n) {
            c += words[start + 2];
        }
        mix(a, b, c);
    }
    return c;
}

uint32_t hashHalfwords(const uint16_t* halfwords, uint32_t n, uint32_t seed) {
    uint32_t a = goldenRatio;
    uint32_t b = goldenRatio + n;
    uint32_t c = seed;
    uint8_t group[12];
    for (; n >= 6; n -= 6, halfwords += 6) {
        for (uint32_t i = 0; i < 6; ++i) {
            group[2 * i] = static_cast<uint8_t>(halfwords[i]);
            group[2 * i + 1] = static_cast<uint8_t>(halfwords[i] >> 8);
        }
        mixTwelveBytes(group, a, b, c);
    }
    // The rest is zero-extended to a whole group and mixed once more.
    std::memset(group, 0, sizeof group);
    for (uint32_t i = 0; i < n; ++i) {
        group[2 * i] = static_cast<uint8_t>(halfwords[i]);
        group[2 * i + 1] = static_cast<uint8_t>(halfwords[i] >> 8);
    }
    mixTwelveBytes(group, a, b, c);
    return c;
}

uint32_t hashBytes(const uint8_t* bytes, uint32_t n, uint32_t seed) {
    uint32_t a = goldenRatio;
    uint32_t b = goldenRatio + n;
    uint32_t c = seed;
    for (; n >= 12; n -= 12, bytes += 12) {
        mixTwelveBytes(bytes, a, b, c);
    }
    // The rest is zero-extended to a whole group and mixed once more.
    uint8_t group[12] = {};
    if (n > 0) {
        std::memcpy(group, bytes, n);
    }
    mixTwelveBytes(group, a, b, c);
    return c;
}
