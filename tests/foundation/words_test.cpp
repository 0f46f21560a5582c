/*
 * Checks the word helpers: copying, filling, comparing and sorting arrays of 32-bit words, filling
 * them from random(), and moving words between a full array and a dense one under a bit mask. In
 * the masked helpers, bit i of the mask selects full[i]. Gather packs the selected words in index
 * order, scatter puts them back and zeroes the rest, and equalMaskedWords compares the two forms.
 * Round trips on random masks check the three against each other.
 */
#include "foundation/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

TEST(Words, CopyFillAndEqualOverLengths) {
    // Lengths 0 to 21 reach two groups of eight plus five words in the head.
    for (uint32_t n = 0; n <= 21; ++n) {
        // One guard word sits on each side of the n words under test.
        std::vector<uint32_t> source(n + 2, 0);
        for (uint32_t i = 0; i < n + 2; ++i) {
            source[i] = 1000 + i;
        }
        // 0xdead in the guards shows that nothing was written outside the range.
        std::vector<uint32_t> copy(n + 2, 0xdead);
        copyWords(copy.data() + 1, source.data() + 1, n);
        EXPECT_EQ(copy[0], 0xdeadu);
        EXPECT_EQ(copy[n + 1], 0xdeadu);
        EXPECT_TRUE(std::equal(copy.begin() + 1, copy.begin() + 1 + n, source.begin() + 1));
        EXPECT_TRUE(equalWords(copy.data() + 1, source.data() + 1, n));
        // Every single difference is seen, in the head and in the groups of eight.
        for (uint32_t i = 0; i < n; ++i) {
            // Flipping only the top bit is a one-bit change to a single word.
            copy[1 + i] ^= 0x80000000u;
            EXPECT_FALSE(equalWords(copy.data() + 1, source.data() + 1, n)) << n << " " << i;
            copy[1 + i] ^= 0x80000000u;
        }
        fillWords(copy.data() + 1, n, 42);
        // Neither the guards nor the copied values hold 42, so the count is exactly the number of
        // words filled.
        EXPECT_EQ(std::count(copy.begin(), copy.end(), 42u), static_cast<long>(n));
        EXPECT_EQ(copy[n + 1], 0xdeadu);
    }
}

TEST(Words, SortsAsUnsigned) {
    std::mt19937 random(3);
    std::vector<uint32_t> values(300);
    for (uint32_t& v : values) {
        v = static_cast<uint32_t>(random());
    }
    // The two extremes make a signed sort differ, since as signed values 0xffffffff would come
    // before 0.
    values.push_back(0xffffffffu);
    values.push_back(0);
    std::vector<uint32_t> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    sortUnsigned(values.data(), static_cast<uint32_t>(values.size()));
    EXPECT_EQ(values, sorted);
}

TEST(Words, FillRandomTakesSuccessiveValues) {
    // Reseeding replays the same sequence, so fillRandom must take five successive random() values
    // in order.
    srandom(17);
    std::vector<uint32_t> expected(5);
    for (uint32_t& v : expected) {
        v = static_cast<uint32_t>(random());
    }
    srandom(17);
    std::vector<uint32_t> filled(5);
    fillRandom(filled.data(), 5);
    EXPECT_EQ(filled, expected);
}

TEST(MaskedWords, Examples) {
    const uint32_t dense[] = {7, 9};
    const uint32_t mask[] = {0b101};
    uint32_t full[3] = {1, 1, 1};
    // Mask 0b101 selects words 0 and 2, which take 7 and 9; word 1 is cleared to 0 even though it
    // held 1.
    scatterMaskedWords(3, full, dense, mask);
    EXPECT_EQ(std::vector<uint32_t>(full, full + 3), (std::vector<uint32_t>{7, 0, 9}));

    const uint32_t values[] = {3, 1};
    const uint32_t both[] = {0b11};
    // The low two bits of the selected values, 3 and 1<<2, give 7; shifted by 8 and joined with 6,
    // that is 0x706, or 1798.
    EXPECT_EQ(packMaskedBits(values, 8, 2, 6, both, 1), 1798u);
}

TEST(MaskedWords, PackTakesLowBitsOfSelectedWordsInOrder) {
    // Words 1, 33 and 70 selected across three mask words; high bits are dropped.
    std::vector<uint32_t> full(96, 0xffffffffu);
    full[1] = 0xf5;
    full[33] = 0x12;
    full[70] = 0x7;
    // Bit 1 of mask word 0, bit 1 of word 1 and bit 6 of word 2 select full words 1, 33 and 70.
    const uint32_t mask[] = {1u << 1, 1u << 1, 1u << 6};
    EXPECT_EQ(packMaskedBits(full.data(), 0, 4, 0, mask, 3), 0x5u | 0x2u << 4 | 0x7u << 8);
    // The four-bit fields give 0x725, which is shifted by 20 and joined with the initial 0x1.
    EXPECT_EQ(packMaskedBits(full.data(), 20, 4, 0x1, mask, 3), 0x1u | 0x725u << 20);
}

TEST(MaskedWords, GatherScatterAndCompareAgree) {
    std::mt19937 random(8);
    for (int round = 0; round < 200; ++round) {
        const uint32_t m = 1 + random() % 3;
        // n falls within the last mask word, between 32(m-1)+1 and 32m.
        const uint32_t n = 32 * (m - 1) + 1 + random() % 32;
        std::vector<uint32_t> mask(m);
        for (uint32_t& word : mask) {
            // ANDing two random words sets about a quarter of the bits.
            word = static_cast<uint32_t>(random()) & static_cast<uint32_t>(random());
        }
        // This clears mask bits at or past n; a multiple of 32 keeps the whole word, since 1u <<
        // 32 is undefined.
        mask[m - 1] &= n % 32 == 0 ? 0xffffffffu : (1u << (n % 32)) - 1;
        std::vector<uint32_t> full(n);
        for (uint32_t& word : full) {
            // Values start at 1, so a selected word never looks like a cleared one.
            word = 1 + static_cast<uint32_t>(random() % 1000);
        }
        std::vector<uint32_t> dense(n + 1, 0xabcdu);
        gatherMaskedWords(full.data(), dense.data(), mask.data(), m);

        uint32_t selected = 0;
        std::vector<uint32_t> restored(n, 0xffffu);
        scatterMaskedWords(n, restored.data(), dense.data(), mask.data());
        for (uint32_t i = 0; i < n; ++i) {
            const bool on = (mask[i / 32] >> (i % 32)) & 1u;
            ASSERT_EQ(restored[i], on ? full[i] : 0u) << i;
            selected += on;
        }
        EXPECT_EQ(dense[selected], 0xabcdu); // nothing written past the selected words
        EXPECT_TRUE(equalMaskedWords(full.data(), dense.data(), mask.data(), m));
        if (selected > 0) {
            const uint32_t k = static_cast<uint32_t>(random() % selected);
            // Altering one selected word in the dense form must break the equality.
            dense[k] += 1;
            EXPECT_FALSE(equalMaskedWords(full.data(), dense.data(), mask.data(), m));
        }
    }
}

} // namespace
