/*
 * Debugging printers that write word arrays as coloured bit strings, number lists or sets of bit
 * indices, and byte counts in binary units. Each stream printer has a FILE* twin that passes a
 * lambda to printToFile; the lambda runs over an unbuffered stream on the file. The file also
 * holds bit-array helpers used when debugging: a random fill with an exact count of set bits,
 * moving set bits below a position, checking a masked sequence, and shortening a source path.
 */
#include "foundation/printers.h"

#include "foundation/data_allocator.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <ios>

namespace {

// Colour of the group of four bits that starts at bit: reset, blue, reset, ...
const char* groupColour(uint32_t bit) {
    // Bits 0-3 get reset, bits 4-7 blue, bits 8-11 reset, and so on.
    return (bit / 4) % 2 == 0 ? colour::reset : colour::blue;
}

bool testBit(const uint32_t* words, uint32_t bit) {
    return (words[bit / 32] >> (bit % 32)) & 1u;
}
void setBit(uint32_t* words, uint32_t bit) {
    words[bit / 32] |= 1u << (bit % 32);
}
void clearBit(uint32_t* words, uint32_t bit) {
    words[bit / 32] &= ~(1u << (bit % 32));
}

// A word as the array printer writes it: signed in decimal, unsigned otherwise.
std::ostream& printWord(std::ostream& out, uint32_t word) {
    // Any basefield other than hex or oct prints the word as signed, so 0xFFFFFFFF shows as -1 in
    // decimal but as ffffffff under std::hex.
    const std::ios_base::fmtflags base = out.flags() & std::ios_base::basefield;
    if (base == std::ios_base::hex || base == std::ios_base::oct) {
        return out << word;
    }
    return out << static_cast<int32_t>(word);
}

// One line of the side-by-side printer: a against b.
void printAgainst(std::ostream& out, const uint32_t* a, const uint32_t* b, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) {
            printWord(out << ' ', a[i]);
        } else {
            // The separating space is part of the colour sequence, and the reset after each
            // differing word keeps the colour from spilling onto the next one.
            printWord(out << colour::boldRedSpace, a[i]) << colour::reset;
        }
    }
}

// Unit symbols by the number of divisions by 1024.
constexpr const char* memoryUnits[] = {"B", "kB", "MB", "GB", "TB"};
// Index of "TB" (4); printMemorySize never divides past it.
constexpr uint32_t lastMemoryUnit = sizeof memoryUnits / sizeof memoryUnits[0] - 1;

} // namespace

std::ostream& printBitsColoured(std::ostream& out, uint32_t word) {
    for (uint32_t bit = 0; bit < 32; ++bit) {
        if (bit % 4 == 0) {
            out << groupColour(bit);
        }
        out << (((word >> bit) & 1u) != 0 ? '1' : '0');
    }
    return out << colour::reset;
}

FILE* printBitsColoured(FILE* file, uint32_t word) {
    // The lambda captures the arguments by reference, which is enough because printToFile calls it
    // before returning and flushes the stream afterwards.
    return printToFile(file, [&](std::ostream& out) { printBitsColoured(out, word); });
}

std::ostream& printBitsColoured(std::ostream& out, uint32_t a, uint32_t b) {
    for (uint32_t bit = 0; bit < 32; ++bit) {
        // A colour code is written before every bit: red where a and b differ, otherwise the
        // colour of the bit's group.
        out << ((((a ^ b) >> bit) & 1u) != 0 ? colour::red : groupColour(bit));
        out << (((a >> bit) & 1u) != 0 ? '1' : '0');
    }
    return out << colour::reset;
}

FILE* printBitsColoured(FILE* file, uint32_t a, uint32_t b) {
    return printToFile(file, [&](std::ostream& out) { printBitsColoured(out, a, b); });
}

std::ostream& printBitArray(std::ostream& out, const uint32_t* words, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (i > 0) {
            out << ' ';
        }
        printBitsColoured(out, words[i]);
    }
    return out;
}

FILE* printBitArray(FILE* file, const uint32_t* words, uint32_t n) {
    return printToFile(file, [&](std::ostream& out) { printBitArray(out, words, n); });
}

std::ostream& printBitArrays(std::ostream& out, const uint32_t* a, const uint32_t* b, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (i > 0) {
            out << ' ';
        }
        printBitsColoured(out, a[i], b[i]);
    }
    // The second line swaps the operands, so each array's differing bits are red on its own line.
    for (uint32_t i = 0; i < n; ++i) {
        out << (i == 0 ? '\n' : ' ');
        printBitsColoured(out, b[i], a[i]);
    }
    return out << '\n';
}

FILE* printBitArrays(FILE* file, const uint32_t* a, const uint32_t* b, uint32_t n) {
    return printToFile(file, [&](std::ostream& out) { printBitArrays(out, a, b, n); });
}

std::ostream& printWordArray(std::ostream& out, const uint32_t* words, uint32_t n) {
    out << '(' << n << ")[";
    for (uint32_t i = 0; i < n; ++i) {
        printWord(out << ' ', words[i]);
    }
    return out << " ]";
}

FILE* printWordArray(FILE* file, const uint32_t* words, uint32_t n) {
    return printToFile(file, [&](std::ostream& out) { printWordArray(out, words, n); });
}

std::ostream& printDoubleArray(std::ostream& out, const double* values, uint32_t n) {
    out << '(' << n << ")[";
    for (uint32_t i = 0; i < n; ++i) {
        out << ' ' << values[i];
    }
    return out << " ]";
}

FILE* printDoubleArray(FILE* file, const double* values, uint32_t n) {
    return printToFile(file, [&](std::ostream& out) { printDoubleArray(out, values, n); });
}

std::ostream& printBitSet(std::ostream& out, const uint32_t* words, uint32_t n) {
    out << '(' << n << "){";
    for (uint32_t bit = 0; bit < 32 * n; ++bit) {
        if (testBit(words, bit)) {
            out << ' ' << bit;
        }
    }
    return out << " }";
}

FILE* printBitSet(FILE* file, const uint32_t* words, uint32_t n) {
    return printToFile(file, [&](std::ostream& out) { printBitSet(out, words, n); });
}

std::ostream& printArraysSideBySide(std::ostream& out, const uint32_t* a, const uint32_t* b,
                                    uint32_t n) {
    out << '[';
    printAgainst(out, a, b, n);
    out << " ]\n[";
    printAgainst(out, b, a, n);
    return out << " ]\n";
}

FILE* printArraysSideBySide(FILE* file, const uint32_t* a, const uint32_t* b, uint32_t n) {
    return printToFile(file, [&](std::ostream& out) { printArraysSideBySide(out, a, b, n); });
}

std::ostream& printMemorySize(std::ostream& out, uint64_t bytes) {
    // Up to 999 the figure is printed in plain bytes with no fraction.
    if (bytes <= 999) {
        return out << bytes << memoryUnits[0];
    }
    // Divide while the figure has more than three digits; past the largest
    // unit the figure simply grows.
    uint32_t k = 0;
    uint64_t value = bytes;
    while (value > 999 && k < lastMemoryUnit) {
        value >>= 10;
        ++k;
    }
    // The fraction is the remainder in units of the next smaller unit, rounded to hundreds. For
    // 1536 bytes: value 1, k 1, remainder 512, and (512 + 50) / 100 = 5 gives "1.5kB".
    const uint64_t remainder = (bytes - (value << (10 * k))) >> (10 * (k - 1));
    return out << value << '.' << (remainder + 50) / 100 << memoryUnits[k];
}

FILE* printMemorySize(FILE* file, uint64_t bytes) {
    return printToFile(file, [&](std::ostream& out) { printMemorySize(out, bytes); });
}

FILE* printStats(FILE* file, const DataAllocator& allocator) {
    return printToFile(file, [&](std::ostream& out) { allocator.printStats(out); });
}

void fillRandomBits(uint32_t* words, uint32_t count, uint32_t n, const uint32_t* forced) {
    std::fill(words, words + count, 0u);
    // The target is capped at the number of bits there are, so the top-up loop below can always
    // finish.
    const uint32_t wanted = std::min<uint64_t>(n, 32ull * count);
    if (wanted == 0) {
        return;
    }
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t word = static_cast<uint32_t>(random());
        if (forced != nullptr) {
            word |= forced[i];
        }
        // 0x80000000 >> countl_zero(word) is the highest set bit. For 0b1011 it clears 0b1000,
        // leaving 0b0011. Forced bits are cleared as well when n calls for it. Once the quota is
        // reached, every later word is cleared to 0.
        while (total + static_cast<uint32_t>(std::popcount(word)) > wanted) {
            word &= ~(0x80000000u >> std::countl_zero(word));
        }
        total += static_cast<uint32_t>(std::popcount(word));
        words[i] = word;
    }
    // Any shortfall is made up with the lowest clear bits, counting from bit 0.
    for (uint32_t bit = 0; total < wanted; ++bit) {
        assert(bit < 32 * count);
        if (!testBit(words, bit)) {
            setBit(words, bit);
            ++total;
        }
    }
}

bool moveBitsBelow(uint32_t* words, uint32_t count, uint32_t p) {
    const uint32_t bits = 32 * count;
    p = std::min(p, bits);
    uint32_t moving = 0;
    for (uint32_t bit = p; bit < bits; ++bit) {
        moving += testBit(words, bit) ? 1 : 0;
    }
    uint32_t clearBelow = 0;
    for (uint32_t bit = 0; bit < p; ++bit) {
        clearBelow += testBit(words, bit) ? 0 : 1;
    }
    // Both counts are taken before anything is written, so a false answer leaves the words
    // unchanged.
    if (moving > clearBelow) {
        return false;
    }
    for (uint32_t bit = p; bit < bits; ++bit) {
        clearBit(words, bit);
    }
    // Fills the clear positions downward from p - 1. bit - 1 cannot pass below 0, because the
    // check above guarantees enough clear positions. Example: bits {1, 5} with p = 4 become {1,
    // 3}.
    for (uint32_t bit = p; moving > 0; --bit) {
        if (!testBit(words, bit - 1)) {
            setBit(words, bit - 1);
            --moving;
        }
    }
    return true;
}

bool isMaskedSequence(const uint32_t* full, const uint32_t* mask, uint32_t m, uint32_t count) {
    uint32_t selected = 0;
    for (uint32_t i = 0; i < m; ++i) {
        for (uint32_t bits = mask[i]; bits != 0; bits &= bits - 1) {
            // The mask's set bits are read lowest first, and bit j of mask word i selects full[32
            // * i + j]. With mask 0b101 and count 2, full[0] must be 0 and full[2] must be 1.
            const uint32_t index = 32 * i + static_cast<uint32_t>(std::countr_zero(bits));
            if (full[index] != selected) {
                return false;
            }
            ++selected;
        }
    }
    return selected == count;
}

const char* shortenPath(const char* path, const char* prefix) {
    // Slashes before the last, second-to-last and third-to-last components.
    const char* slashes[3] = {nullptr, nullptr, nullptr};
    uint32_t found = 0;
    // Scans backward from the end of the string and stops after three slashes.
    for (const char* c = path + std::strlen(path); c != path && found < 3;) {
        --c;
        if (*c == '/') {
            slashes[found++] = c;
        }
    }
    if (found < 2) {
        return path;
    }
    const char* secondToLast = slashes[1] + 1;
    // For "a/b/c/d.cpp", prefix "c" matches "c/d.cpp" and the result is "b/c/d.cpp"; any other
    // prefix gives "c/d.cpp". With only two slashes the whole path is already three components, so
    // it is returned unchanged.
    if (std::strncmp(secondToLast, prefix, std::strlen(prefix)) != 0) {
        return secondToLast;
    }
    return found == 3 ? slashes[2] + 1 : path;
}
