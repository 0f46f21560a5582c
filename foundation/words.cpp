/*
 * Works on arrays of 32-bit words: copy, fill, compare, sort and random fill, plus masked routines
 * whose mask bits pick words of a full array, which they pack, gather, scatter or compare against
 * a dense array holding just the picked words in increasing index order.
 */
#include "foundation/words.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>

void copyWords(uint32_t* destination, const uint32_t* source, uint32_t n) {
    // The ranges must not overlap; n of zero skips the check.
    assert(n == 0 || (destination + n <= source || source + n <= destination));
    std::copy(source, source + n, destination);
}

void fillWords(uint32_t* destination, uint32_t n, uint32_t value) {
    std::fill(destination, destination + n, value);
}

bool equalWords(const uint32_t* a, const uint32_t* b, uint32_t n) {
    // The odd head is compared word by word, the rest in groups of eight
    // whose differences are collected without a branch per word.
    const uint32_t head = n % 8;
    for (uint32_t i = 0; i < head; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    // n - head is a multiple of eight, so i + 7 stays below n; n = 19 gives head 3 and groups
    // starting at 3 and 11.
    for (uint32_t i = head; i < n; i += 8) {
        uint32_t difference = 0;
        for (uint32_t j = 0; j < 8; ++j) {
            difference |= a[i + j] ^ b[i + j];
        }
        if (difference != 0) {
            return false;
        }
    }
    return true;
}

void sortUnsigned(uint32_t* array, uint32_t n) {
    std::sort(array, array + n);
}

void fillRandom(uint32_t* array, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        // random() yields values below 2^31, so each word's top bit stays clear.
        array[i] = static_cast<uint32_t>(random());
    }
}

namespace {

// Calls visit(index) for every set bit of the m mask words, in increasing index order.
template <class Visit>
void forEachSelected(const uint32_t* mask, uint32_t m, Visit visit) {
    assert(m >= 1);
    for (uint32_t i = 0; i < m; ++i) {
        // bits &= bits - 1 drops the lowest set bit; mask word 1 holding 0b1010 visits 33, then
        // 35.
        for (uint32_t bits = mask[i]; bits != 0; bits &= bits - 1) {
            visit(32 * i + static_cast<uint32_t>(std::countr_zero(bits)));
        }
    }
}

} // namespace

uint32_t packMaskedBits(const uint32_t* full, uint32_t startBit, uint32_t width, uint32_t word,
                        const uint32_t* mask, uint32_t m) {
    assert(width >= 1 && width <= 31);
    const uint32_t low = (1u << width) - 1;
    uint32_t position = startBit;
    forEachSelected(mask, m, [&](uint32_t index) {
        // All picks must fit in this one word; width 4 from startBit 8 places the picks at bits 8,
        // 12 and 16.
        assert(position + width <= 32);
        word |= (full[index] & low) << position;
        position += width;
    });
    return word;
}

void gatherMaskedWords(const uint32_t* full, uint32_t* dense, const uint32_t* mask, uint32_t m) {
    forEachSelected(mask, m, [&](uint32_t index) { *dense++ = full[index]; });
}

void scatterMaskedWords(uint32_t n, uint32_t* full, const uint32_t* dense, const uint32_t* mask) {
    assert(n >= 1);
    for (uint32_t i = 0; i < n; ++i) {
        // Unselected words become zero; dense is read in the same order that gatherMaskedWords
        // writes it.
        const bool selected = ((mask[i / 32] >> (i % 32)) & 1u) != 0;
        full[i] = selected ? *dense++ : 0;
    }
}

bool equalMaskedWords(const uint32_t* full, const uint32_t* dense, const uint32_t* mask,
                      uint32_t m) {
    assert(m >= 1);
    for (uint32_t i = 0; i < m; ++i) {
        for (uint32_t bits = mask[i]; bits != 0; bits &= bits - 1) {
            const uint32_t index = 32 * i + static_cast<uint32_t>(std::countr_zero(bits));
            if (full[index] != *dense++) {
                return false;
            }
        }
    }
    return true;
}
