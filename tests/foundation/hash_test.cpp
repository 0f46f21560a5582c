/*
 * Checks hashWords, hashBytes and hashHalfwords against a local model. In the model, mix scrambles
 * three words, and hashInGroupOrder adds chosen groups of input words into a, b and c before each
 * mix and returns c. Each test compares the library with a group order written out by hand.
 * Together they fix how input is cut into groups of three, in which order the leftover groups are
 * mixed, how length and seed enter the start state, and how bytes and halfwords are packed into
 * words.
 */
#include "foundation/hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Nine rounds, each updating one word from the other two. All arithmetic wraps modulo 2^32 because
// every operand is uint32_t.
void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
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

// The hash of length units for a given order of mix groups: each group lists word indices,
// the first added to a, the second to b, the third to c.
uint32_t hashInGroupOrder(const std::vector<uint32_t>& words,
                          const std::vector<std::vector<int>>& groups, uint32_t seed,
                          uint32_t length) {
    // The length enters only through b and the seed only through c. With no groups the result is
    // therefore the seed itself, as the empty case in KnownVectors expects.
    uint32_t a = 0x9e3779b9;
    uint32_t b = 0x9e3779b9 + length;
    uint32_t c = seed;
    for (const std::vector<int>& group : groups) {
        uint32_t* targets[] = {&a, &b, &c};
        // A group of two words leaves c untouched before the mix, which is how a short final group
        // is modelled.
        for (size_t i = 0; i < group.size(); ++i) {
            *targets[i] += words[group[i]];
        }
        mix(a, b, c);
    }
    return c;
}

uint32_t hashInGroupOrder(const std::vector<uint32_t>& words,
                          const std::vector<std::vector<int>>& groups, uint32_t seed) {
    // For word input the length is the word count.
    return hashInGroupOrder(words, groups, seed, static_cast<uint32_t>(words.size()));
}

// Yields 1, 2, ..., n. Every word differs, so a misplaced index changes the hash.
std::vector<uint32_t> countingWords(uint32_t n) {
    std::vector<uint32_t> words(n);
    for (uint32_t i = 0; i < n; ++i) {
        words[i] = i + 1;
    }
    return words;
}

TEST(HashWords, KnownVectors) {
    struct Case {
        std::vector<uint32_t> words;
        uint32_t seed;
        uint32_t hash;
    };
    const Case cases[] = {
        {{}, 7, 7},
        {{1}, 0, 0xaf93dea3},
        {{1, 2, 3}, 0, 0x7c2ba399},
        {countingWords(10), 0, 0x2bbf4906},
        {std::vector<uint32_t>(9, 0), 0, 0x9c2cc437},
    };
    // The streamed word count tells the cases apart when one fails.
    for (const Case& c : cases) {
        EXPECT_EQ(hashWords(c.words.data(), static_cast<uint32_t>(c.words.size()), c.seed), c.hash)
            << c.words.size() << " words";
    }
}

TEST(HashWords, RestGroupsAreMixedLastFirst) {
    const std::vector<uint32_t> eight = countingWords(8);
    // Eight words form the groups {0,1,2}, {3,4,5} and {6,7}. The test checks that mixing them
    // front to back gives a different hash and that only the backwards order matches hashWords.
    const uint32_t backwards = hashInGroupOrder(eight, {{6, 7}, {3, 4, 5}, {0, 1, 2}}, 5);
    EXPECT_NE(backwards, hashInGroupOrder(eight, {{0, 1, 2}, {3, 4, 5}, {6, 7}}, 5));
    EXPECT_EQ(hashWords(eight.data(), 8, 5), backwards);

    // Whole blocks of nine go first, in order; then the rest, last group first.
    const std::vector<uint32_t> seventeen = countingWords(17);
    // 17 = 9 + 8: the one whole block keeps its forward order, then the eight words left form
    // 9-11, 12-14 and 15-16, mixed starting from 15-16.
    const std::vector<std::vector<int>> order = {{0, 1, 2}, {3, 4, 5},    {6, 7, 8},
                                                 {15, 16},  {12, 13, 14}, {9, 10, 11}};
    EXPECT_EQ(hashWords(seventeen.data(), 17, 0), hashInGroupOrder(seventeen, order, 0));

    const std::vector<uint32_t> eighteen = countingWords(18);
    // With 18 words both blocks of nine are whole, so no group is mixed out of order.
    EXPECT_EQ(hashWords(eighteen.data(), 18, 3),
              hashInGroupOrder(
                  eighteen,
                  {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}, {12, 13, 14}, {15, 16, 17}}, 3));
}

TEST(HashWords, ChainsThroughTheSeed) {
    const std::vector<uint32_t> words = countingWords(5);
    // Passing the first hash as the seed of the second call equals running the model twice. The
    // seed is thus the only state carried from one call to the next.
    const uint32_t first = hashWords(words.data(), 2, 11);
    EXPECT_EQ(hashWords(words.data() + 2, 3, first),
              hashInGroupOrder({3, 4, 5}, {{0, 1, 2}}, hashInGroupOrder({1, 2}, {{0, 1}}, 11)));
}

// hashBytes and hashHalfwords read each group of twelve bytes as three
// little-endian words; the zero-padded rest is mixed once more.
TEST(HashBytes, GroupsAreLittleEndianWords) {
    const uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const uint16_t halfwords[6] = {0x0201, 0x0403, 0x0605, 0x0807, 0x0a09, 0x0c0b};
    // Twelve bytes fill three words. The three zero words are the extra zero-padded group, which
    // is mixed even though no bytes remain.
    const std::vector<uint32_t> whole = {0x04030201, 0x08070605, 0x0c0b0a09, 0, 0, 0};
    const std::vector<std::vector<int>> twoGroups = {{0, 1, 2}, {3, 4, 5}};
    EXPECT_EQ(hashBytes(bytes, 12, 9), hashInGroupOrder(whole, twoGroups, 9, 12));
    // The length passed is the unit count, 12 for bytes and 6 for halfwords, so the two hashes
    // differ only through b.
    EXPECT_EQ(hashHalfwords(halfwords, 6, 9), hashInGroupOrder(whole, twoGroups, 9, 6));

    // Five bytes: the first four make 0x04030201, the fifth fills the low byte of the second word,
    // and the rest of the group is zero.
    EXPECT_EQ(hashBytes(bytes, 5, 9), hashInGroupOrder({0x04030201, 0x05, 0}, {{0, 1, 2}}, 9, 5));
    EXPECT_EQ(hashHalfwords(halfwords, 3, 9),
              hashInGroupOrder({0x04030201, 0x0605, 0}, {{0, 1, 2}}, 9, 3));
}

} // namespace
