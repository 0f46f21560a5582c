/*
 * Exercises the compact encoding of closed zones. Each zone is written through a recording
 * allocator, read back, and compared using the equality, relation and union functions that work
 * directly on the stored form. The header word holds the clock count in bits 0-15, a 16-bit-bound
 * flag in bit 16 and the layout in bits 17-18 (0 full copy, 2 bit matrix, 3 index pairs). It also
 * holds a pair index width in bits 19-20 and the constraint count either in bits 22 and up or,
 * when bit 21 is set, in word one. checkEncoding is the shared check: it recomputes each layout's
 * size from the minimal graph and requires the writer to pick the smallest. Fixed encodings,
 * invalid layouts and out-of-range positions are covered by separate tests.
 */
#include "tests/support/zone_oracle.h"
#include "zones/dbm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using oracle::at;
using oracle::le;
using oracle::lt;
using oracle::Matrix;

// Fill pattern for fresh blocks; header words reserved ahead of an encoding must still hold it
// after writing.
constexpr uint32_t CANARY = 0xa5a5a5a5u;

// Hands out exactly sized heap blocks filled with a canary and remembers their sizes.
struct RecordingAllocator {
    // Owns every block handed out, so encodings stay readable until the allocator is destroyed.
    std::vector<std::unique_ptr<uint32_t[]>> blocks;
    // Size of the latest request; encode reads it right after a write as the allocated size.
    uint32_t lastWords = 0;
    // Counts release calls; RandomZonesRoundTrip expects none.
    int releases = 0;

    // The context pointer is the allocator itself; a zero-word request still gets one element so
    // the pointer is usable, but only words elements are filled.
    static uint32_t* allocate(uint32_t words, void* context) {
        auto* self = static_cast<RecordingAllocator*>(context);
        self->blocks.emplace_back(new uint32_t[words == 0 ? 1 : words]);
        std::fill(self->blocks.back().get(), self->blocks.back().get() + words, CANARY);
        self->lastWords = words;
        return self->blocks.back().get();
    }

    // Counts the call and frees nothing, since blocks keeps ownership.
    static void release(uint32_t*, uint32_t, void* context) {
        ++static_cast<RecordingAllocator*>(context)->releases;
    }
};

// block is the allocated start, zone the encoding after the reserved header words, and words the
// allocated size including those words.
struct Encoded {
    const uint32_t* block;
    const EncodedDBM* zone;
    uint32_t words; // allocated, header words included
};

// Writes zone with headerWords free words before the encoding; words is taken from lastWords, so
// it is the size of the last allocation made during the write.
Encoded encode(RecordingAllocator& allocator, const Matrix& zone, uint32_t dim, bool minimal,
               bool int16, uint32_t headerWords) {
    const uint32_t* block =
        dbmWriteEncoded(zone.data(), dim, minimal, int16, &allocator, RecordingAllocator::allocate,
                        RecordingAllocator::release, headerWords);
    return {block, block + headerWords, allocator.lastWords};
}

Matrix decoded(const EncodedDBM* encoded, uint32_t dim) {
    // One extra entry preset to 77 catches a reader that writes past dim * dim entries; the reader
    // must also return dim.
    Matrix out(static_cast<size_t>(dim) * dim + 1, 77);
    EXPECT_EQ(dbmReadEncoded(out.data(), encoded), dim);
    EXPECT_EQ(out.back(), 77); // nothing beyond the matrix
    out.pop_back();
    return out;
}

// Layout field, bits 17-18: 0 full copy, 2 bit matrix, 3 index pairs.
uint32_t layoutOf(uint32_t header) {
    return (header >> 17) & 3;
}

// Count in word one when bit 21 is set, otherwise in the header from bit 22 up; e.g. 1023 stays in
// the header while 1024 moves to word one.
uint32_t countOf(const EncodedDBM* encoded) {
    return (encoded[0] & (1u << 21)) != 0 ? encoded[1] : encoded[0] >> 22;
}

// Rounds up to whole 32-bit words: 33 bits take 2 words, 0 bits none.
uint32_t wordsFor(uint64_t bits) {
    return static_cast<uint32_t>((bits + 31) / 32);
}

// The sizes of the three layouts from their definitions: header, count word, bounds, positions.
struct Candidates {
    uint32_t fullCopy;
    uint32_t bitMatrix;
    uint32_t pairs;
};

// fullCopy is a header plus every off-diagonal bound. The other two layouts share a header, an
// extra count word from 1024 constraints on, and count bounds. They then add either dim * dim bits
// or two 4-, 8- or 16-bit indices per constraint. For dim 3, count 2 and 16-bit bounds, fullCopy =
// 1 + 3, bitMatrix = 2 + 1 and pairs = 2 + 1, a tie that must go to the bit matrix.
Candidates candidates(uint32_t dim, uint32_t count, bool int16) {
    const uint32_t boundBits = int16 ? 16 : 32;
    const uint32_t front = 1 + (count >= 1024 ? 1 : 0) + wordsFor(uint64_t{count} * boundBits);
    const uint32_t indexBits = dim <= 16 ? 4 : (dim <= 256 ? 8 : 16);
    return {1 + wordsFor(uint64_t{dim} * (dim - 1) * boundBits),
            front + wordsFor(uint64_t{dim} * dim),
            front + wordsFor(uint64_t{count} * 2 * indexBits)};
}

// A closed zone around a random valuation with coordinates up to top: tight differences make
// dense minimal graphs, few constraints sparse ones.
Matrix zoneAround(oracle::Random& random, uint32_t dim, uint32_t n, int64_t top) {
    // v is a valuation with clock 0 at 0 that every added constraint keeps inside the zone, so the
    // closure below cannot find the zone empty.
    std::vector<int64_t> v(dim, 0);
    for (uint32_t c = 1; c < dim; ++c) {
        v[c] = oracle::uniform(random, 0, top);
    }
    Matrix m = oracle::universe(dim);
    for (uint32_t k = 0; k < n && dim > 1; ++k) {
        const uint32_t i = static_cast<uint32_t>(oracle::uniform(random, 0, dim - 1));
        const uint32_t j = static_cast<uint32_t>(oracle::uniform(random, 0, dim - 1));
        if (i == j) {
            continue;
        }
        const int64_t slack = oracle::uniform(random, 0, 3);
        const bool strict = slack > 0 && oracle::uniform(random, 0, 1) == 0;
        // The raw bound is 2 * (v[i] - v[j] + slack), plus 1 when non-strict; a strict bound only
        // comes with positive slack, so v still satisfies it. With v[i] = 4, v[j] = 1 and slack 0
        // the entry becomes 7.
        at(m, dim, i, j) = std::min(
            at(m, dim, i, j), static_cast<RawBound>(2 * (v[i] - v[j] + slack) + (strict ? 0 : 1)));
    }
    EXPECT_TRUE(dbmComputeClosure(m.data(), dim));
    return m;
}

Matrix randomEncodingZone(oracle::Random& random, uint32_t dim) {
    // Occasionally coordinates reach 40000, whose differences can exceed the 32766 magnitude limit
    // checked in checkEncoding.
    const int64_t top = oracle::uniform(random, 0, 5) == 0 ? 40000 : 50;
    // Chooses between the universe, a zone with few constraints, and denser ones with 2 * dim or
    // dim * dim random constraints.
    switch (oracle::uniform(random, 0, 3)) {
    case 0:
        return oracle::universe(dim);
    case 1:
        return zoneAround(random, dim, static_cast<uint32_t>(oracle::uniform(random, 0, 4)), top);
    case 2:
        return zoneAround(random, dim, 2 * dim, top);
    default:
        return zoneAround(random, dim, dim * dim, top);
    }
}

// A different zone: one entry tightened by one step and closed again (when that stays non-empty).
bool tightenedCopy(oracle::Random& random, const Matrix& zone, uint32_t dim, Matrix& result) {
    // Lowers one finite off-diagonal raw bound by one step, e.g. le(3) to lt(3), and closes; it
    // tries up to 20 random entries and returns false if none gives a non-empty zone.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const uint32_t i = static_cast<uint32_t>(oracle::uniform(random, 0, dim - 1));
        const uint32_t j = static_cast<uint32_t>(oracle::uniform(random, 0, dim - 1));
        const RawBound b = at(zone, dim, i, j);
        if (i == j || !boundIsFinite(b)) {
            continue;
        }
        result = zone;
        if (dbmConstrainAndClose(result.data(), dim, i, j, b - 1)) {
            return true;
        }
    }
    return false;
}

void checkEncoding(oracle::Random& random, RecordingAllocator& allocator, const Matrix& zone,
                   uint32_t dim, bool minimal, bool int16) {
    SCOPED_TRACE(::testing::Message()
                 << "dim " << dim << " minimal " << minimal << " int16 " << int16);
    // Zero to three reserved header words ahead of the encoding; they must still hold the canary.
    const uint32_t headerWords = static_cast<uint32_t>(oracle::uniform(random, 0, 3));
    const Encoded e = encode(allocator, zone, dim, minimal, int16, headerWords);
    const uint32_t header = e.zone[0];
    ASSERT_EQ(header & 0xffff, dim);
    // The allocation must be exactly the encoded size plus the reserved words.
    ASSERT_EQ(dbmEncodedSize(e.zone) + headerWords, e.words);
    for (uint32_t k = 0; k < headerWords; ++k) {
        ASSERT_EQ(e.block[k], CANARY);
    }
    ASSERT_EQ(decoded(e.zone, dim), zone);
    ASSERT_TRUE(dbmEqualsEncoded(zone.data(), dim, e.zone));

    // 16-bit bounds are used only when every bound magnitude is below 32766, whatever int16 asks
    // for.
    const bool fits = dbmMaxBoundMagnitude(zone.data(), dim) < 32766;
    // Layout rules are checked from three clocks up; KnownEncodings shows two-clock headers follow
    // another pattern.
    if (dim >= 3) {
        // The universe form is layout 3 with zero constraints, and its header is exactly dim |
        // 0x60000, i.e. 3 in bits 17-18 and nothing else.
        const bool universe = layoutOf(header) == 3 && countOf(e.zone) == 0;
        if (!universe) {
            ASSERT_EQ((header >> 16) & 1, (int16 && fits) ? 1u : 0u);
        }
        if (!minimal) {
            ASSERT_EQ(layoutOf(header), 0u);
        } else if (universe) {
            ASSERT_EQ(header, dim | 0x60000);
            ASSERT_TRUE(dbmIsUniverse(zone.data(), dim));
        } else {
            // The chosen layout is the smallest; ties never go to the pairs.
            std::vector<uint32_t> bits(dbmMinimalGraphWords(dim));
            uint32_t count = dbmComputeMinimalGraph(zone.data(), dim, bits.data());
            count = dbmDropImpliedLowerBounds(zone.data(), dim, bits.data(), count);
            const Candidates c = candidates(dim, count, int16 && fits);
            const uint32_t smallest = std::min({c.fullCopy, c.bitMatrix, c.pairs});
            ASSERT_EQ(dbmEncodedSize(e.zone), smallest);
            if (layoutOf(header) == 3) {
                // A pair layout must beat both others strictly, with width code 0, 1 or 2 for at
                // most 16, at most 256, or more clocks.
                ASSERT_LT(c.pairs, std::min(c.fullCopy, c.bitMatrix));
                ASSERT_EQ((header >> 19) & 3, dim <= 16 ? 0u : (dim <= 256 ? 1u : 2u));
            } else if (layoutOf(header) == 2) {
                ASSERT_LT(c.bitMatrix, c.fullCopy);
                ASSERT_EQ(countOf(e.zone), count);
            } else {
                ASSERT_EQ(layoutOf(header), 0u);
            }
            ASSERT_TRUE(dbmEqualsEncodedMinimal(zone.data(), dim, bits.data(), &count, e.zone));
        }
    }

    // Relations and unions against the decoded zone.
    Matrix scratch(static_cast<size_t>(dim) * dim + 1, 0);
    // With scratch the relation is exact; without it, even an equal zone is reported only as
    // SUBSET.
    ASSERT_EQ(dbmRelationToEncoded(zone.data(), dim, e.zone, scratch.data()), DBM_RELATION_EQUAL);
    ASSERT_EQ(dbmRelationToEncoded(zone.data(), dim, e.zone, nullptr), DBM_RELATION_SUBSET);
    if (dim < 2) {
        return;
    }
    const Matrix other = randomEncodingZone(random, dim);
    const DBMRelation exact = dbmCompareRelation(other.data(), zone.data(), dim);
    ASSERT_EQ(dbmRelationToEncoded(other.data(), dim, e.zone, scratch.data()), exact);
    // The scratch-free relation can only confirm a subset, and anything else comes back as
    // DIFFERENT.
    ASSERT_EQ(dbmRelationToEncoded(other.data(), dim, e.zone, nullptr),
              (exact & DBM_RELATION_SUBSET) != 0 ? DBM_RELATION_SUBSET : DBM_RELATION_DIFFERENT);
    ASSERT_EQ(dbmEqualsEncoded(other.data(), dim, e.zone), exact == DBM_RELATION_EQUAL);
    Matrix united = other;
    // Union with the stored zone must equal the convex union with the original matrix.
    dbmUnionWithEncoded(united.data(), dim, e.zone, scratch.data());
    Matrix expected = other;
    dbmComputeConvexUnion(expected.data(), zone.data(), dim);
    ASSERT_EQ(united, expected);

    Matrix smaller;
    // smaller is a strict subset of zone, so the exact relation is SUBSET one way and SUPERSET the
    // other, where the scratch-free check can only say DIFFERENT.
    if (tightenedCopy(random, zone, dim, smaller)) {
        ASSERT_FALSE(dbmEqualsEncoded(smaller.data(), dim, e.zone));
        ASSERT_EQ(dbmRelationToEncoded(smaller.data(), dim, e.zone, scratch.data()),
                  DBM_RELATION_SUBSET);
        ASSERT_EQ(dbmRelationToEncoded(smaller.data(), dim, e.zone, nullptr), DBM_RELATION_SUBSET);
        const Encoded s = encode(allocator, smaller, dim, minimal, int16, 0);
        ASSERT_FALSE(dbmEqualsEncoded(zone.data(), dim, s.zone));
        ASSERT_EQ(dbmRelationToEncoded(zone.data(), dim, s.zone, scratch.data()),
                  DBM_RELATION_SUPERSET);
        ASSERT_EQ(dbmRelationToEncoded(zone.data(), dim, s.zone, nullptr), DBM_RELATION_DIFFERENT);
    }
    if (!minimal && dim >= 2) {
        // A full copy differs from a matrix with one entry changed.
        Matrix changed = zone;
        // changed[1] is entry [0][1]: infinity becomes 0 and any other raw bound grows by one.
        changed[1] = changed[1] == BOUND_INFINITY ? 0 : changed[1] + 1;
        ASSERT_FALSE(dbmEqualsEncoded(changed.data(), dim, e.zone));
    }
}

TEST(DbmEncoded, RandomZonesRoundTrip) {
    oracle::Random random(41);
    RecordingAllocator allocator;
    int layouts[4] = {0, 0, 0, 0};
    // Dimensions 0 to 40 with all four flag combinations; one more minimal 16-bit encoding per
    // zone tallies the chosen layout.
    for (uint32_t dim = 0; dim <= 40; ++dim) {
        const int rounds = dim <= 12 ? 60 : 12;
        for (int round = 0; round < rounds; ++round) {
            const Matrix zone = randomEncodingZone(random, dim);
            for (bool minimal : {false, true}) {
                for (bool int16 : {false, true}) {
                    checkEncoding(random, allocator, zone, dim, minimal, int16);
                    // A fatal assertion inside checkEncoding only returns from the helper, so the
                    // test stops here itself.
                    if (HasFatalFailure()) {
                        return;
                    }
                }
            }
            const Encoded e = encode(allocator, zone, dim, true, true, 0);
            ++layouts[layoutOf(e.zone[0])];
        }
    }
    // No write in this test calls release.
    EXPECT_EQ(allocator.releases, 0);
    EXPECT_GT(layouts[0], 50); // full copies
    EXPECT_GT(layouts[2], 50); // bit matrices
    EXPECT_GT(layouts[3], 50); // index pairs
}

TEST(DbmEncoded, WidePairIndices) {
    oracle::Random random(42);
    RecordingAllocator allocator;
    // 300 clocks is past 256, so pair indices take 16 bits; 40 random constraints keep the graph
    // sparse enough for the pair layout.
    const uint32_t dim = 300;
    const Matrix zone = zoneAround(random, dim, 40, 50);
    for (bool int16 : {false, true}) {
        checkEncoding(random, allocator, zone, dim, true, int16);
        const Encoded e = encode(allocator, zone, dim, true, int16, 0);
        EXPECT_EQ(layoutOf(e.zone[0]), 3u);
        EXPECT_EQ((e.zone[0] >> 19) & 3, 2u); // 16-bit indices, one pair per word
    }
}

TEST(DbmEncoded, GraphWriterMatchesWriter) {
    oracle::Random random(43);
    RecordingAllocator allocator;
    for (uint32_t dim = 0; dim <= 20; ++dim) {
        for (int round = 0; round < 20; ++round) {
            const Matrix zone = randomEncodingZone(random, dim);
            // The caller's graph bitmask, with one spare word; the graph writer may clear bits in
            // it.
            std::vector<uint32_t> bits(dbmMinimalGraphWords(dim) + 1);
            const uint32_t count = dbmComputeMinimalGraph(zone.data(), dim, bits.data());
            const uint32_t* fromGraph = dbmWriteEncodedFromGraph(
                zone.data(), dim, bits.data(), count, true, &allocator,
                RecordingAllocator::allocate, RecordingAllocator::release, 2);
            const uint32_t graphWords = allocator.lastWords;
            // The caller's graph has lost its implied lower bounds.
            for (uint32_t i = 1; i < dim; ++i) {
                // Bit i of the graph is entry [0][i]; it must be clear wherever that entry equals
                // BOUND_LE_ZERO.
                ASSERT_FALSE(at(zone, dim, 0, i) == BOUND_LE_ZERO &&
                             (bits[i / 32] >> (i % 32)) & 1);
            }
            const Encoded direct = encode(allocator, zone, dim, true, true, 2);
            // Below two clocks the graph writer stores the universe form, whereas the direct
            // writer stores a bare dim header, as KnownEncodings shows, so only decoding and
            // equality are checked.
            const bool universeOfSmallDim = dim < 2;
            if (universeOfSmallDim) {
                EXPECT_EQ(fromGraph[2], dim | 0x60000);
                EXPECT_EQ(decoded(fromGraph + 2, dim), zone);
                EXPECT_TRUE(dbmEqualsEncoded(zone.data(), dim, fromGraph + 2));
                continue;
            }
            // From two clocks on, both writers must allocate the same size and write the same
            // words after the two reserved ones.
            ASSERT_EQ(graphWords, direct.words);
            ASSERT_EQ(std::vector<uint32_t>(fromGraph + 2, fromGraph + graphWords),
                      std::vector<uint32_t>(direct.zone, direct.zone + graphWords - 2));
        }
    }
}

TEST(DbmEncoded, KnownEncodings) {
    RecordingAllocator allocator;
    const Matrix universe3 = oracle::universe(3);
    const Encoded u = encode(allocator, universe3, 3, true, true, 0);
    EXPECT_EQ(u.words, 1u);
    EXPECT_EQ(u.zone[0], 3u | 0x60000u);

    Matrix interval = oracle::universe(2); // 0 <= x <= 5
    interval[2] = le(5);
    // Two clocks give header 0x10002 and one word holding the raw bounds 1 for [0][1] and 11 for
    // [1][0] in its two halves, minimal or not.
    for (bool minimal : {false, true}) {
        const Encoded e = encode(allocator, interval, 2, minimal, false, 0);
        ASSERT_EQ(e.words, 2u);
        EXPECT_EQ(e.zone[0], 0x10002u);
        EXPECT_EQ(e.zone[1], 1u | (11u << 16));
    }
    interval[2] = le(20000); // raw 40001
    const Encoded wide = encode(allocator, interval, 2, true, true, 0);
    // With a raw bound of 40001 the header is just the dim and the encoding grows to three words.
    EXPECT_EQ(wide.zone[0], 2u);
    EXPECT_EQ(wide.words, 3u);

    Matrix big = oracle::universe(4);
    // Raw 40000 is too large for 16-bit bounds, so bit 16 stays clear although int16 is requested.
    at(big, 4, 1, 0) = 40000; // x1 < 20000
    at(big, 4, 2, 3) = le(3);
    ASSERT_TRUE(dbmComputeClosure(big.data(), 4));
    for (bool minimal : {false, true}) {
        const Encoded e = encode(allocator, big, 4, minimal, true, 0);
        EXPECT_EQ(e.zone[0] & 0x10000u, 0u);
        EXPECT_EQ(decoded(e.zone, 4), big);
    }

    // One clock gives header 1 alone; zero clocks give header 0, and reading that writes nothing
    // and returns 0.
    const Matrix one = {BOUND_LE_ZERO};
    const Encoded single = encode(allocator, one, 1, true, true, 0);
    EXPECT_EQ(single.zone[0], 1u);
    EXPECT_EQ(decoded(single.zone, 1), one);
    EXPECT_TRUE(dbmEqualsEncoded(one.data(), 1, single.zone));
    const Matrix none;
    const Encoded empty = encode(allocator, none, 0, true, true, 0);
    EXPECT_EQ(empty.zone[0], 0u);
    RawBound untouched = 99;
    EXPECT_EQ(dbmReadEncoded(&untouched, empty.zone), 0u);
    EXPECT_EQ(untouched, 99);
}

// 32 clocks with all pairwise differences tight keep 32 * 31 + 32 = 1024 constraints.
Matrix denseZone(uint32_t dim, uint32_t dense, bool allUpperBounds) {
    Matrix m = oracle::universe(dim);
    for (uint32_t i = 1; i <= dense; ++i) {
        for (uint32_t j = 1; j <= dense; ++j) {
            if (i != j) {
                at(m, dim, i, j) = le(2);
            }
        }
        if (allUpperBounds || i > 1) {
            at(m, dim, i, 0) = le(10);
        }
    }
    EXPECT_TRUE(dbmComputeClosure(m.data(), dim));
    return m;
}

TEST(DbmEncoded, WideCountGoesToWordOne) {
    RecordingAllocator allocator;
    const uint32_t dim = 40;
    // 32 dense clocks give 1024 constraints, which do not fit the header field: bit 21 is set, the
    // field is 0 and word one holds 1024.
    const Matrix full = denseZone(dim, 32, true);
    const Encoded e = encode(allocator, full, dim, true, false, 0);
    EXPECT_EQ(layoutOf(e.zone[0]), 2u);
    EXPECT_NE(e.zone[0] & (1u << 21), 0u);
    EXPECT_EQ(e.zone[0] >> 22, 0u);
    EXPECT_EQ(e.zone[1], 1024u);
    EXPECT_EQ(decoded(e.zone, dim), full);
    EXPECT_TRUE(dbmEqualsEncoded(full.data(), dim, e.zone));

    // Without clock 1's upper bound the count is 1023, which stays in the header.
    const Matrix fewer = denseZone(dim, 32, false);
    const Encoded f = encode(allocator, fewer, dim, true, false, 0);
    EXPECT_EQ(f.zone[0] & (1u << 21), 0u);
    EXPECT_EQ(f.zone[0] >> 22, 1023u);
    EXPECT_EQ(decoded(f.zone, dim), fewer);
    EXPECT_FALSE(dbmEqualsEncoded(full.data(), dim, f.zone));
}

TEST(DbmEncoded, EightBitPairIndicesFromSeventeenClocks) {
    RecordingAllocator allocator;
    for (uint32_t dim : {16u, 17u}) {
        Matrix zone = oracle::universe(dim);
        // One upper bound on the last clock gives a one-constraint pair encoding; 16 clocks still
        // use width code 0 and 17 need code 1.
        at(zone, dim, dim - 1, 0) = le(3);
        ASSERT_TRUE(dbmComputeClosure(zone.data(), dim));
        const Encoded e = encode(allocator, zone, dim, true, true, 0);
        EXPECT_EQ(layoutOf(e.zone[0]), 3u);
        EXPECT_EQ((e.zone[0] >> 19) & 3, dim == 16 ? 0u : 1u);
        EXPECT_EQ(decoded(e.zone, dim), zone);
    }
}

TEST(DbmEncoded, MismatchedDimensions) {
    RecordingAllocator allocator;
    const Matrix three = oracle::universe(3);
    const Matrix four = oracle::universe(4);
    Matrix scratch(16);
    for (bool minimal : {false, true}) {
        // A stored zone never equals, or relates to, a matrix of another size; relation 0 carries
        // no relation bits.
        const Encoded e = encode(allocator, three, 3, minimal, true, 0);
        EXPECT_FALSE(dbmEqualsEncoded(four.data(), 4, e.zone));
        EXPECT_EQ(dbmRelationToEncoded(four.data(), 4, e.zone, scratch.data()), 0);
        EXPECT_EQ(dbmRelationToEncoded(four.data(), 4, e.zone, nullptr), 0);
    }
    const Matrix one = {BOUND_LE_ZERO};
    const Encoded single = encode(allocator, one, 1, true, true, 0);
    EXPECT_FALSE(dbmEqualsEncoded(three.data(), 3, single.zone));
    EXPECT_EQ(dbmRelationToEncoded(three.data(), 3, single.zone, scratch.data()), 0);
}

TEST(DbmEncoded, EqualityWithCallersGraphDropsImpliedLowerBounds) {
    RecordingAllocator allocator;
    const uint32_t dim = 4;
    Matrix zone = oracle::universe(dim);
    at(zone, dim, 1, 2) = le(-1);
    at(zone, dim, 3, 0) = le(6);
    ASSERT_TRUE(dbmComputeClosure(zone.data(), dim));
    const Encoded e = encode(allocator, zone, dim, true, true, 0);
    std::vector<uint32_t> bits(dbmMinimalGraphWords(dim));
    uint32_t count = dbmComputeMinimalGraph(zone.data(), dim, bits.data());
    const uint32_t before = count;
    // The call writes a reduced count back through count after dropping implied lower bounds from
    // the caller's graph, leaving exactly the stored count.
    EXPECT_TRUE(dbmEqualsEncodedMinimal(zone.data(), dim, bits.data(), &count, e.zone));
    EXPECT_LT(count, before);
    EXPECT_EQ(count, countOf(e.zone));
}

TEST(DbmEncoded, UnconstrainedStoredZoneMakesUnionUnconstrained) {
    RecordingAllocator allocator;
    const uint32_t dim = 3;
    const Encoded u = encode(allocator, oracle::universe(dim), dim, true, false, 0);
    Matrix zone = oracle::universe(dim);
    at(zone, dim, 0, 1) = le(-2);
    at(zone, dim, 2, 0) = le(2);
    ASSERT_TRUE(dbmComputeClosure(zone.data(), dim));
    // A stored universe makes the convex union the universe whatever the matrix held.
    dbmUnionWithEncoded(zone.data(), dim, u.zone, nullptr);
    EXPECT_EQ(zone, oracle::universe(dim));
}

TEST(DbmEncoded, UncalledHelpers) {
    const uint32_t one = 1;
    // A one-clock header maps to code 0; for three clocks every value of bits 16-18 maps through
    // the table, forms 2 and 3 both to 7.
    EXPECT_EQ(dbmEncodedFormCode(&one), 0u);
    const uint32_t expected[8] = {1, 4, 7, 7, 2, 5, 3, 6};
    for (uint32_t form = 0; form < 8; ++form) {
        const uint32_t header = 3 | (form << 16);
        EXPECT_EQ(dbmEncodedFormCode(&header), expected[form]);
    }

    oracle::Random random(44);
    RecordingAllocator allocator;
    for (int round = 0; round < 200; ++round) {
        const uint32_t dim = static_cast<uint32_t>(oracle::uniform(random, 2, 8));
        const Matrix a = randomEncodingZone(random, dim);
        const Matrix b = round % 3 == 0 ? a : randomEncodingZone(random, dim);
        // Every third round b equals a, and minimal and full encodings alternate.
        const Encoded e = encode(allocator, a, dim, round % 2 == 0, true, 0);
        Matrix scratch(static_cast<size_t>(dim) * dim);
        // Decoding into scratch and comparing must agree with plain matrix equality.
        EXPECT_EQ(dbmEqualsEncodedDecoded(b.data(), dim, e.zone, scratch.data()), a == b);
        const DBMRelation cheap = dbmRelationToEncoded(b.data(), dim, e.zone, nullptr);
        const DBMRelation exact = dbmCompareRelation(b.data(), a.data(), dim);
        // With scratch, the cheap-first relation decodes only for stored forms with bit 18 set
        // (layouts 2 and 3) and only when the cheap check did not already give SUBSET; otherwise,
        // and always without scratch, the cheap answer stands.
        const bool decodes = (e.zone[0] & (1u << 18)) != 0 && cheap != DBM_RELATION_SUBSET;
        EXPECT_EQ(dbmRelationToEncodedCheapFirst(b.data(), dim, e.zone, scratch.data()),
                  decodes ? exact : cheap);
        EXPECT_EQ(dbmRelationToEncodedCheapFirst(b.data(), dim, e.zone, nullptr), cheap);
    }
}

// Exact text expected on standard error when an encoded zone cannot be read, compared or related.
const std::string READ_MESSAGE =
    "\x1b[1;31mTIVANE 3.5.5 fatal error: invalid encoded DBM to read\x1b[0;0m\n";
const std::string COMPARE_MESSAGE =
    "\x1b[1;31mTIVANE 3.5.5 fatal error: invalid encoded DBM to compare with\x1b[0;0m\n";
const std::string RELATION_MESSAGE =
    "\x1b[1;31mTIVANE 3.5.5 fatal error: invalid encoded DBM to compute relation with\x1b[0;0m\n";

TEST(DbmEncodedDeathTest, InvalidFormsEndTheProcess) {
    // The lengths pin each expected message to its exact byte count.
    EXPECT_EQ(READ_MESSAGE.size(), 67u);
    EXPECT_EQ(COMPARE_MESSAGE.size(), 75u);
    EXPECT_EQ(RELATION_MESSAGE.size(), 84u);
    const Matrix zone = oracle::universe(3);
    Matrix out(9);
    // Forms 2 and 3 put 1 in the layout field, with and without the 16-bit flag; every reading
    // entry point must exit with code 2 and print its message.
    for (uint32_t form : {2u, 3u}) {
        const uint32_t invalid[8] = {3 | (form << 16), 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EXIT(dbmReadEncoded(out.data(), invalid), ::testing::ExitedWithCode(2),
                    ::testing::Eq(READ_MESSAGE));
        EXPECT_EXIT(dbmEqualsEncoded(zone.data(), 3, invalid), ::testing::ExitedWithCode(2),
                    ::testing::Eq(COMPARE_MESSAGE));
        EXPECT_EXIT(dbmRelationToEncoded(zone.data(), 3, invalid, out.data()),
                    ::testing::ExitedWithCode(2), ::testing::Eq(RELATION_MESSAGE));
        EXPECT_EXIT(dbmRelationToEncoded(zone.data(), 3, invalid, nullptr),
                    ::testing::ExitedWithCode(2), ::testing::Eq(RELATION_MESSAGE));
    }
}

// The union reads the invalid forms as full copies.
TEST(DbmEncoded, UnionReadsInvalidFormsAsFullCopies) {
    const uint32_t dim = 3;
    Matrix zone = oracle::universe(dim);
    // Zone x1 <= 1, x2 <= 1, stored against form 2 followed by six 32-bit bounds read in row order
    // without the diagonal.
    at(zone, dim, 1, 0) = le(1);
    at(zone, dim, 2, 0) = le(1);
    ASSERT_TRUE(dbmComputeClosure(zone.data(), dim));
    const uint32_t invalid[7] = {3 | (2u << 16), 1, 1, 7, 5, 7, 5};
    Matrix united = zone;
    dbmUnionWithEncoded(united.data(), dim, invalid, nullptr);
    // Each result entry is the larger raw bound: [1][0] = max(3, 7) = 7, [1][2] = max(3, 5) = 5,
    // and the diagonal stays 1.
    EXPECT_EQ(united, (Matrix{1, 1, 1, 7, 1, 5, 7, 5, 1}));
}

// A stored position outside the matrix (a pair index of dim or more, a bit beyond dim * dim) is
// never followed: nothing is read or written out of bounds and the stored zone matches nothing.
TEST(DbmEncoded, PositionsOutsideTheMatrixAreNotFollowed) {
    const uint32_t dim = 3;
    Matrix zone = oracle::universe(dim);
    at(zone, dim, 1, 0) = le(2);
    ASSERT_TRUE(dbmComputeClosure(zone.data(), dim));
    // A count of one in the header's count field.
    const uint32_t count1 = 1u << 22;
    // Pair layout with one bound, followed by a position word whose indices reach past the three
    // clocks.
    const uint32_t pairs[3] = {dim | (3u << 17) | count1, static_cast<uint32_t>(le(2)), 5u};
    // Bit-matrix layout with bit 9 set, beyond positions 0-8 of a 3 x 3 matrix.
    const uint32_t matrix[3] = {dim | (2u << 17) | count1, static_cast<uint32_t>(le(2)), 1u << 9};
    for (const uint32_t* encoded : {pairs, matrix}) {
        Matrix out(static_cast<size_t>(dim) * dim);
        EXPECT_EQ(dbmReadEncoded(out.data(), encoded), dim);
        EXPECT_FALSE(dbmEqualsEncoded(zone.data(), dim, encoded));
        EXPECT_EQ(dbmRelationToEncoded(zone.data(), dim, encoded, nullptr), 0);
        Matrix scratch(static_cast<size_t>(dim) * dim);
        // The result is not checked; this call only has to stay inside the matrix and the scratch
        // buffer.
        dbmRelationToEncoded(zone.data(), dim, encoded, scratch.data());
    }
}

} // namespace
