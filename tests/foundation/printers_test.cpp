/*
 * Checks the text of the printing helpers, the allocator statistics and a stream buffer that
 * writes into a C FILE, plus a few bit utilities. Each printer is run through text, which captures
 * what it writes to a std::ostream. Most are also run through fileText, which captures the FILE*
 * overload through a temporary file, so both overloads are held to the same expected string.
 * Coloured output is compared with the escape sequences R, B and RED written out in full.
 */
#include "foundation/data_allocator.h"
#include "foundation/file_stream_buffer.h"
#include "foundation/printers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

namespace {

// Runs print against an empty string stream and returns everything it wrote, so a printer's output
// can be compared with a literal.
std::string text(const std::function<void(std::ostream&)>& print) {
    std::ostringstream out;
    print(out);
    return out.str();
}

// Everything written to a fresh temporary file by print, read back.
std::string fileText(const std::function<void(FILE*)>& print) {
    FILE* file = std::tmpfile();
    // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function returning void;
    // a null file still fails the test here.
    EXPECT_NE(file, nullptr);
    print(file);
    // Writing leaves the position at the end, so without the rewind the read loop would meet EOF
    // at once and return an empty string.
    std::rewind(file);
    std::string result;
    // c is an int so that a byte of 0xff read back is told apart from EOF.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        result += static_cast<char>(c);
    }
    std::fclose(file);
    return result;
}

// These are the three sequences the printers emit; R and B alternate between groups of four bits,
// and RED comes before a bit that differs.
const std::string R = "\x1b[0;0m";
const std::string B = "\x1b[0;34m";
const std::string RED = "\x1b[0;31m";

TEST(PrintMemorySize, UsesBinaryUnitsWithOneFigureAfterThePoint) {
    struct Case {
        uint64_t bytes;
        const char* expected;
    };
    // A size moves to the next unit once it reaches 1000, but is divided by 1024: 1536 gives 1 kB
    // with 512 left over, which is five tenths, so 1.5kB, while 999 stays in bytes.
    const Case cases[] = {
        {0, "0B"},          {999, "999B"},         {1000, "0.10kB"},      {1536, "1.5kB"},
        {1048576, "1.0MB"}, {3ull << 30, "3.0GB"}, {5ull << 40, "5.0TB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text([&](std::ostream& out) { printMemorySize(out, c.bytes); }), c.expected)
            << c.bytes;
    }
}

TEST(PrintMemorySize, StaysInTerabytesBeyondTheLastUnit) {
    // 2^64 - 1 bytes would need a sixth division; the figure grows instead.
    EXPECT_EQ(text([](std::ostream& out) { printMemorySize(out, ~0ull); }), "16777215.10TB");
    // The FILE* overload prints the same figure as the stream one.
    EXPECT_EQ(fileText([](FILE* file) { printMemorySize(file, 1536); }), "1.5kB");
}

TEST(PrintBits, WordOneIsLowestBitFirstInColouredGroupsOfFour) {
    // Bit 0 comes first, so the word 1 prints as 1000 in the first group; the groups take R and B
    // in turn, and the line ends with R.
    const std::string expected = R + "1000" + B + "0000" + R + "0000" + B + "0000" + R + "0000" +
                                 B + "0000" + R + "0000" + B + "0000" + R;
    EXPECT_EQ(text([](std::ostream& out) { printBitsColoured(out, 1u); }), expected);
    EXPECT_EQ(fileText([](FILE* file) { printBitsColoured(file, 1u); }), expected);
}

TEST(PrintBits, DifferingBitsAreRed) {
    // a = 0b0010, b = 0b0011: bit 0 differs.
    std::string expected = RED + "0" + R + "1";
    // In the two-word form each bit carries its own prefix: R for bits in even groups of four and
    // B for odd ones, so bit 5, in group 1, takes B.
    for (uint32_t bit = 2; bit < 32; ++bit) {
        expected += ((bit / 4) % 2 == 0 ? R : B) + "0";
    }
    expected += R;
    EXPECT_EQ(text([](std::ostream& out) { printBitsColoured(out, 2u, 3u); }), expected);
}

TEST(PrintBits, ArraysAreSeparatedBySpacesAndPairsTakeTwoLines) {
    const uint32_t a[] = {1, 0};
    const uint32_t b[] = {1, 4};
    auto bits = [](uint32_t word) {
        return text([&](std::ostream& out) { printBitsColoured(out, word); });
    };
    auto against = [](uint32_t x, uint32_t y) {
        return text([&](std::ostream& out) { printBitsColoured(out, x, y); });
    };
    // The words of one array are joined by single spaces, with no trailing newline.
    EXPECT_EQ(text([&](std::ostream& out) { printBitArray(out, a, 2); }), bits(1) + " " + bits(0));
    // The pair form prints two lines, the first array against the second and then the second
    // against the first, so red marks the same positions on both lines.
    EXPECT_EQ(text([&](std::ostream& out) { printBitArrays(out, a, b, 2); }),
              against(1, 1) + " " + against(0, 4) + "\n" + against(1, 1) + " " + against(4, 0) +
                  "\n");
    EXPECT_EQ(fileText([&](FILE* file) { printBitArrays(file, a, b, 2); }),
              text([&](std::ostream& out) { printBitArrays(out, a, b, 2); }));
}

TEST(PrintArrays, WordsAreSignedUnlessTheStreamIsHexOrOctal) {
    const uint32_t words[] = {1, 0xfffffffe, 3};
    // On a decimal stream words print as signed ints, so 0xfffffffe shows as -2; the count comes
    // first in parentheses, and an empty array still prints its brackets.
    EXPECT_EQ(text([&](std::ostream& out) { printWordArray(out, words, 3); }), "(3)[ 1 -2 3 ]");
    // std::hex stays set on out after the shift, and printWordArray then prints the word as
    // unsigned.
    EXPECT_EQ(text([&](std::ostream& out) { printWordArray(out << std::hex, words + 1, 1); }),
              "(1)[ fffffffe ]");
    EXPECT_EQ(text([&](std::ostream& out) { printWordArray(out << std::oct, words + 1, 1); }),
              "(1)[ 37777777776 ]");
    EXPECT_EQ(text([&](std::ostream& out) { printWordArray(out, words, 0); }), "(0)[ ]");
    EXPECT_EQ(fileText([&](FILE* file) { printWordArray(file, words, 3); }), "(3)[ 1 -2 3 ]");
}

TEST(PrintArrays, DoublesAndBitSets) {
    const double values[] = {1.5, -2.0};
    EXPECT_EQ(text([&](std::ostream& out) { printDoubleArray(out, values, 2); }), "(2)[ 1.5 -2 ]");
    const uint32_t set[] = {0x80000005u, 0x2u};
    // The set lists the index of each set bit across the words: 0x80000005 gives 0, 2 and 31, and
    // 0x2 in the second word gives 32 + 1 = 33; the count in parentheses is the number of words,
    // not of bits.
    EXPECT_EQ(text([&](std::ostream& out) { printBitSet(out, set, 2); }), "(2){ 0 2 31 33 }");
    EXPECT_EQ(fileText([&](FILE* file) { printBitSet(file, set, 2); }), "(2){ 0 2 31 33 }");
}

TEST(PrintArrays, SideBySideMarksDifferencesInBoldRed) {
    const uint32_t a[] = {1, 2, 3};
    const uint32_t b[] = {1, 5, 3};
    // Each array prints on its own line; an element that differs from its partner is preceded by
    // the bold red sequence and followed by the reset, on both lines.
    EXPECT_EQ(text([&](std::ostream& out) { printArraysSideBySide(out, a, b, 3); }),
              "[ 1\x1b[1;31m 2\x1b[0;0m 3 ]\n[ 1\x1b[1;31m 5\x1b[0;0m 3 ]\n");
}

TEST(DataAllocatorStats, ReportsPoolsUseAndFreeBlocks) {
    DataAllocator allocator;
    uint32_t* first = allocator.allocate(10);
    ASSERT_NE(allocator.allocate(20), nullptr);
    allocator.deallocate(first, 10); // not the last block cut: goes to free list 10
    // Sizes are in 32-bit words: 10 and 20 words cut 120 bytes from the 16 MiB pool, leaving
    // 16777096; after the first block is freed, 80 bytes stay in use and its 40 bytes sit on the
    // free list for size 10.
    const std::string expected = "DataAllocator stats: 1 pools allocated\n"
                                 "Total memory             : 16777216B\t= 16.0MB\n"
                                 "Memory allocated         : 80B\n"
                                 "Available in current pool: 16777096B\t= 15.10MB\n"
                                 "Deallocated available    : 40B\n"
                                 "Details of deallocated memory: [10]=40B\n";
    EXPECT_EQ(text([&](std::ostream& out) { allocator.printStats(out); }), expected);
    // The free printStats for a FILE* must give exactly the member's text.
    EXPECT_EQ(fileText([&](FILE* file) { printStats(file, allocator); }), expected);
}

// Exposes overflow to call it with the end-of-file marker.
class ProbeBuffer : public io::FileStreamBuffer {
  public:
    using io::FileStreamBuffer::FileStreamBuffer;
    using io::FileStreamBuffer::overflow;
};

// The buffer writes straight into the FILE, and destroying it leaves the file open, as the later
// fputc shows.
TEST(FileStreamBuffer, WritesEveryCharacterAndLeavesTheFileOpen) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        io::FileStreamBuffer buffer(file);
        std::ostream out(&buffer);
        // The char 0xff is negative where char is signed, and it must still reach the file as a
        // byte.
        out << "abc" << 42 << '\xff';
    }
    // The file is still open and writable after the buffer is gone.
    ASSERT_NE(std::fputc('!', file), EOF);
    std::rewind(file);
    char read[16] = {};
    // Seven bytes are expected: abc, the digits of 42, the 0xff byte and the !.
    ASSERT_EQ(std::fread(read, 1, sizeof read, file), 7u);
    EXPECT_EQ(std::string(read, 7), "abc42\xff!");
    std::fclose(file);
}

TEST(FileStreamBuffer, EndOfFileMarkerWritesNothingAndSucceeds) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        ProbeBuffer buffer(file);
        using traits = std::char_traits<char>;
        // Given EOF, overflow writes nothing and returns a value other than EOF, which by
        // streambuf rules means success.
        EXPECT_FALSE(traits::eq_int_type(buffer.overflow(traits::eof()), traits::eof()));
        EXPECT_EQ(buffer.overflow('x'), 'x');
    }
    // Only the x reached the file, so the EOF call wrote no byte.
    EXPECT_EQ(std::ftell(file), 1);
    std::fclose(file);
}

TEST(BitUtilities, RandomBitsHaveExactlyTheRequestedCount) {
    const uint32_t forced[] = {0x3u, 0x0u, 0x80000000u};
    for (uint32_t n : {0u, 1u, 3u, 17u, 50u, 96u, 200u}) {
        // The words start with many bits set, so an exact count shows that the function clears the
        // bits it does not choose.
        uint32_t words[3] = {0xdeadbeef, 0xdeadbeef, 0xdeadbeef};
        fillRandomBits(words, 3, n, forced);
        uint32_t total = 0;
        for (uint32_t w : words) {
            total += static_cast<uint32_t>(std::popcount(w));
        }
        // Three words hold 96 bits, so 200 is capped at 96; once n covers the three forced bits,
        // bits 0 and 1 of word 0 must be set.
        EXPECT_EQ(total, std::min(n, 96u)) << n;
        if (n >= 3) {
            EXPECT_EQ(words[0] & 0x3u, 0x3u) << n;
        }
    }
    uint32_t none[1] = {7};
    // A null forced array is allowed and still yields exactly n set bits.
    fillRandomBits(none, 1, 5, nullptr);
    EXPECT_EQ(std::popcount(none[0]), 5);
}

TEST(BitUtilities, MoveBitsBelowKeepsTheCountUnderThePosition) {
    uint32_t words[2] = {0x0000000fu, 0x00000003u}; // bits 0-3 and 32, 33
    // With bits 0-3 set, positions 4-7 are clear below 8, and the two bits at or above 8 take the
    // highest of them.
    ASSERT_TRUE(moveBitsBelow(words, 2, 8));
    EXPECT_EQ(words[0], 0x000000cfu); // bits 33 and 32 moved to 7 and 6
    EXPECT_EQ(words[1], 0u);
    uint32_t full[1] = {0xffu | 0x100u};
    // When every bit below the position is already set, the call fails and leaves the words as
    // they were.
    EXPECT_FALSE(moveBitsBelow(full, 1, 8)); // no clear position below 8
    EXPECT_EQ(full[0], 0x1ffu);
    uint32_t tail[1] = {0x80000000u};
    // Position 40 lies past the 32 bits of one word, so nothing needs moving and the call
    // succeeds.
    ASSERT_TRUE(moveBitsBelow(tail, 1, 40)); // nothing at or above the end
    EXPECT_EQ(tail[0], 0x80000000u);
}

TEST(BitUtilities, MaskedSequence) {
    const uint32_t full[] = {0, 9, 1, 2, 9};
    const uint32_t mask[] = {0b01101u};
    // The mask selects words 0, 2 and 3 of full, which read 0, 1, 2: this is accepted for length 3
    // and refused for 4, while the mask 0b00111 picks 0, 9, 1 instead.
    EXPECT_TRUE(isMaskedSequence(full, mask, 1, 3));
    EXPECT_FALSE(isMaskedSequence(full, mask, 1, 4));
    const uint32_t wrongOrder[] = {0b00111u};
    EXPECT_FALSE(isMaskedSequence(full, wrongOrder, 1, 3));
}

TEST(BitUtilities, ShortenPath) {
    // With "xx" only the last directory and the file are kept; "ba", which begins that directory,
    // keeps one more, and paths with nothing above to keep come back whole.
    EXPECT_STREQ(shortenPath("/home/u/src/base/file.cpp", "xx"), "base/file.cpp");
    EXPECT_STREQ(shortenPath("/home/u/src/base/file.cpp", "ba"), "src/base/file.cpp");
    EXPECT_STREQ(shortenPath("base/file.cpp", "ba"), "base/file.cpp");
    EXPECT_STREQ(shortenPath("file.cpp", ""), "file.cpp");
}

} // namespace
