#ifndef FOUNDATION_PRINTERS_H
#define FOUNDATION_PRINTERS_H

#include "foundation/file_stream_buffer.h"

#include <cstdint>
#include <cstdio>
#include <ostream>

class DataAllocator;

// Debugging printers for word arrays and memory use. Every stream printer
// returns its stream; its FILE* twin writes the same text to the file.

namespace colour {
inline constexpr const char* blue = "\x1b[0;34m";
inline constexpr const char* red = "\x1b[0;31m";
inline constexpr const char* boldRedSpace = "\x1b[1;31m ";
inline constexpr const char* reset = "\x1b[0;0m";
} // namespace colour

// Runs print on an output stream over the file, flushes it and returns the file.
template <class Print>
FILE* printToFile(FILE* file, Print print) {
    io::FileStreamBuffer buffer(file);
    std::ostream out(&buffer);
    print(out);
    out.flush();
    return file;
}

// The 32 bits of word, lowest first, in alternating colour groups of four.
std::ostream& printBitsColoured(std::ostream& out, uint32_t word);
FILE* printBitsColoured(FILE* file, uint32_t word);

// The bits of a, with the bits that differ from b in red.
std::ostream& printBitsColoured(std::ostream& out, uint32_t a, uint32_t b);
FILE* printBitsColoured(FILE* file, uint32_t a, uint32_t b);

// Every word of the array as bits, separated by spaces.
std::ostream& printBitArray(std::ostream& out, const uint32_t* words, uint32_t n);
FILE* printBitArray(FILE* file, const uint32_t* words, uint32_t n);

// a against b on one line, then b against a on the next.
std::ostream& printBitArrays(std::ostream& out, const uint32_t* a, const uint32_t* b, uint32_t n);
FILE* printBitArrays(FILE* file, const uint32_t* a, const uint32_t* b, uint32_t n);

// "(n)[ w0 w1 ... ]": signed numbers, unsigned in hexadecimal or octal.
std::ostream& printWordArray(std::ostream& out, const uint32_t* words, uint32_t n);
FILE* printWordArray(FILE* file, const uint32_t* words, uint32_t n);

// "(n)[ v0 v1 ... ]".
std::ostream& printDoubleArray(std::ostream& out, const double* values, uint32_t n);
FILE* printDoubleArray(FILE* file, const double* values, uint32_t n);

// "(n){ i0 i1 ... }": the indices of the set bits of n words.
std::ostream& printBitSet(std::ostream& out, const uint32_t* words, uint32_t n);
FILE* printBitSet(FILE* file, const uint32_t* words, uint32_t n);

// Two word arrays on two lines, each element that differs from the other
// array's in bold red.
std::ostream& printArraysSideBySide(std::ostream& out, const uint32_t* a, const uint32_t* b,
                                    uint32_t n);
FILE* printArraysSideBySide(FILE* file, const uint32_t* a, const uint32_t* b, uint32_t n);

// A byte count in binary units: "999B", "1.5kB", "1.0MB", ...
std::ostream& printMemorySize(std::ostream& out, uint64_t bytes);
FILE* printMemorySize(FILE* file, uint64_t bytes);

// The FILE* form of DataAllocator::printStats.
FILE* printStats(FILE* file, const DataAllocator& allocator);

// Bit-array utilities for debugging.

// Fills count words with random bits, exactly n of them set (at most all of
// them); the bits of forced (count words, or null) are set first and kept as
// long as n allows.
void fillRandomBits(uint32_t* words, uint32_t count, uint32_t n, const uint32_t* forced);

// Moves every set bit at or above position p to the highest clear positions
// below p, keeping the number of set bits. Answers false, changing nothing,
// when there are not enough clear positions below p.
bool moveBitsBelow(uint32_t* words, uint32_t count, uint32_t p);

// True when the words of full selected by the mask (m words) are 0, 1, 2, ...
// in order and exactly count of them are selected.
bool isMaskedSequence(const uint32_t* full, const uint32_t* mask, uint32_t m, uint32_t count);

// The last two components of a slash-separated path, or the last three when
// the second-to-last begins with prefix; a shorter path is returned whole.
const char* shortenPath(const char* path, const char* prefix);

#endif
