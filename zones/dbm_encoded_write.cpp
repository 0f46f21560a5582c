/*
 * Writes a matrix into one block from a caller-supplied word allocator: a header-only word, a
 * compact two-clock form, a full copy of the off-diagonal entries, or a minimal-graph form. The
 * minimal-graph form keeps the bounds of the graph's kept entries plus their positions, either as
 * a bit matrix or as index pairs. layoutSizes prices every candidate layout, chooseLayout picks
 * the smallest, and writeGraphForm or writeFullCopy fills the zone. dbmEncodedSize recomputes the
 * same size from a header.
 */
#include "foundation/words.h"
#include "zones/dbm.h"
#include "zones/encoded_format.h"

#include <alloca.h>
#include <bit>
#include <cassert>
#include <cstddef>
#include <initializer_list>

using namespace encoded;

namespace {

// Where an encoded zone goes: a block of headerWords + size words from the caller's allocator.
struct Destination {
    // Opaque value handed back to allocate on each call.
    void* context;
    WordAllocateFunction allocate;
    // Words the caller reserves in front of the encoded zone; they are allocated but neither
    // cleared nor written here.
    uint32_t headerWords;
};

// Allocates the block for an encoded zone of size words, clears the zone's words and answers
// the block; zone receives where the encoded zone starts.
uint32_t* allocateZone(const Destination& destination, uint32_t size, uint32_t*& zone) {
    uint32_t* block = destination.allocate(destination.headerWords + size, destination.context);
    zone = block + destination.headerWords;
    // Only the zone's words are cleared, so later stores can OR or pack into zeroed words.
    fillWords(zone, size, 0);
    return block;
}

uint32_t* writeHeaderOnly(const Destination& destination, uint32_t header) {
    uint32_t* zone = nullptr;
    uint32_t* block = allocateZone(destination, 1, zone);
    zone[0] = header;
    return block;
}

bool fitsInt16(const RawBound* dbm, uint32_t dim, bool allowInt16) {
    return allowInt16 && dbmMaxBoundMagnitude(dbm, dim) < MAGNITUDE_LIMIT_16;
}

uint32_t* writeFullCopy(const RawBound* dbm, uint32_t dim, bool int16,
                        const Destination& destination) {
    const uint32_t shift = int16 ? 1 : 0;
    // Only the off-diagonal entries are stored; dim = 3 gives six bounds in row-major order.
    const uint32_t values = dim * (dim - 1);
    uint32_t* zone = nullptr;
    uint32_t* block = allocateZone(destination, 1 + boundWords(values, shift), zone);
    // The header carries the dimension and the int16 bit, with no layout bits.
    zone[0] = dim | (int16 ? INT16_BIT : 0);
    uint32_t* bounds = zone + 1;
    uint32_t k = 0;
    for (uint32_t i = 0; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            if (i != j) {
                storeBound(bounds, int16, k++, dbm[static_cast<size_t>(i) * dim + j]);
            }
        }
    }
    return block;
}

// Calls visit(k, index) for the first count set bits of a graph, k counting them in increasing
// order of their index.
template <class Visit>
void forEachKept(const uint32_t* bits, uint32_t dim, uint32_t count, Visit visit) {
    const uint32_t words = dbmMinimalGraphWords(dim);
    uint32_t k = 0;
    for (uint32_t w = 0; w < words && k < count; ++w) {
        for (uint32_t rest = bits[w]; rest != 0 && k < count; rest &= rest - 1, ++k) {
            // Clears the lowest set bit each step, so k numbers the kept entries in increasing
            // index order.
            visit(k, 32 * w + static_cast<uint32_t>(std::countr_zero(rest)));
        }
    }
}

// The candidate sizes of a minimal form, header included.
struct LayoutSizes {
    uint64_t bitMatrix;
    uint64_t fullCopy;
    uint64_t pairs;
    uint32_t pairWidth; // 0, 1 or 2: 4, 8 or 16 bits per index
};

LayoutSizes layoutSizes(uint32_t dim, uint32_t count, uint32_t shift) {
    const uint64_t squared = static_cast<uint64_t>(dim) * dim;
    const uint64_t common = 1 + (count >= WIDE_COUNT ? 1 : 0) + boundWords(count, shift);
    LayoutSizes sizes{};
    sizes.bitMatrix = common + (squared + 31) / 32;
    // Off-diagonal entries rounded up to whole words: dim = 4 gives 13 words with 32-bit bounds,
    // and 1 + ((1 + 12) >> 1) = 7 with 16-bit bounds.
    sizes.fullCopy = 1 + ((shift + squared - dim) >> shift);
    if (dim <= 16) {
        // Index width follows dim: 4-bit indices pack four pairs into a word, 8-bit indices two,
        // and 16-bit indices one.
        sizes.pairWidth = 0;
        sizes.pairs = common + (count + 3) / 4;
    } else if (dim <= 256) {
        sizes.pairWidth = 1;
        sizes.pairs = common + (count + 1) / 2;
    } else {
        sizes.pairWidth = 2;
        sizes.pairs = common + count;
    }
    return sizes;
}

// Ties go to the bit matrix or the full copy, never to the pairs.
Layout chooseLayout(const LayoutSizes& sizes) {
    if (sizes.bitMatrix < sizes.fullCopy) {
        // For dim = 4 and count = 5, the bit matrix costs common + 1 words and the pairs common +
        // 2. The bit matrix is then chosen whenever common + 1 is below 13.
        return sizes.pairs < sizes.bitMatrix ? INDEX_PAIRS : BIT_MATRIX;
    }
    return sizes.pairs < sizes.fullCopy ? INDEX_PAIRS : FULL_COPY;
}

uint32_t* writeGraphForm(const RawBound* dbm, uint32_t dim, const uint32_t* bits, uint32_t count,
                         bool int16, Layout layout, const LayoutSizes& sizes,
                         const Destination& destination) {
    const uint32_t shift = int16 ? 1 : 0;
    const uint64_t size = layout == BIT_MATRIX ? sizes.bitMatrix : sizes.pairs;
    uint32_t* zone = nullptr;
    uint32_t* block = allocateZone(destination, static_cast<uint32_t>(size), zone);
    // The pair width is stored only for the index-pair layout, and countField packs the count into
    // the header.
    zone[0] = dim | (int16 ? INT16_BIT : 0) | (static_cast<uint32_t>(layout) << LAYOUT_SHIFT) |
              (layout == INDEX_PAIRS ? sizes.pairWidth << WIDTH_SHIFT : 0) | countField(count);
    // A count at or above WIDE_COUNT takes a second word, which moves the bounds one word further.
    if (count >= WIDE_COUNT) {
        zone[1] = count;
    }
    uint32_t* bounds = zone + (count >= WIDE_COUNT ? 2 : 1);
    uint32_t* positions = bounds + boundWords(count, shift);
    // Pair width 0, 1 or 2 gives 4, 8 or 16 bits per index.
    const uint32_t indexBits = 4u << sizes.pairWidth;
    forEachKept(bits, dim, count, [&](uint32_t k, uint32_t index) {
        storeBound(bounds, int16, k, dbm[index]);
        if (layout == INDEX_PAIRS) {
            storePair(positions, indexBits, k, index / dim, index % dim);
        }
    });
    if (layout == BIT_MATRIX) {
        // The bit matrix is copied as is, so the caller's bits must hold exactly the count kept
        // entries.
        copyWords(positions, bits, dbmMinimalGraphWords(dim));
    }
    return block;
}

} // namespace

uint32_t* dbmWriteSmallEncoded(const RawBound* dbm, uint32_t dim, void* context,
                               WordAllocateFunction allocate, WordReleaseFunction /*release*/,
                               uint32_t headerWords) {
    assert(dim <= 2);
    const Destination destination{context, allocate, headerWords};
    if (dim < 2) {
        return writeHeaderOnly(destination, dim);
    }
    // For dim = 2, these are entries [0][1] and [1][0].
    const RawBound lower = dbm[1];
    const RawBound upper = dbm[2];
    if (lower == BOUND_LE_ZERO && upper == BOUND_INFINITY) {
        return writeHeaderOnly(destination, dim | UNIVERSE_FORM);
    }
    int32_t magnitude = 0;
    for (RawBound b : {lower, upper}) {
        if (boundIsFinite(b)) {
            // ORing the magnitudes gives a value no smaller than either one, and a negative bound
            // contributes ~b = -b - 1. The test against MAGNITUDE_LIMIT_16 therefore covers both
            // bounds.
            magnitude |= b >= 0 ? b : ~b;
        }
    }
    uint32_t* zone = nullptr;
    if (magnitude < MAGNITUDE_LIMIT_16) {
        uint32_t* block = allocateZone(destination, 2, zone);
        zone[0] = dim | INT16_BIT;
        // The lower bound takes the low half of the word and the upper bound the high half.
        zone[1] = encode16(lower) | (encode16(upper) << 16);
        return block;
    }
    uint32_t* block = allocateZone(destination, 3, zone);
    zone[0] = dim;
    zone[1] = static_cast<uint32_t>(lower);
    zone[2] = static_cast<uint32_t>(upper);
    return block;
}

uint32_t* dbmWriteMinimalForm(const RawBound* dbm, uint32_t dim, const uint32_t* bits,
                              uint32_t count, bool int16, void* context,
                              WordAllocateFunction allocate, WordReleaseFunction /*release*/,
                              uint32_t headerWords) {
    assert(dim >= 3 && dim <= DIM_MASK && count >= 1);
    const Destination destination{context, allocate, headerWords};
    const LayoutSizes sizes = layoutSizes(dim, count, int16 ? 1 : 0);
    const Layout layout = chooseLayout(sizes);
    if (layout == FULL_COPY) {
        return writeFullCopy(dbm, dim, int16, destination);
    }
    return writeGraphForm(dbm, dim, bits, count, int16, layout, sizes, destination);
}

uint32_t* dbmWriteEncodedFromGraph(const RawBound* dbm, uint32_t dim, uint32_t* bits,
                                   uint32_t count, bool allowInt16, void* context,
                                   WordAllocateFunction allocate, WordReleaseFunction release,
                                   uint32_t headerWords) {
    if (dim > 1) {
        // Trims the caller's bits in place; the local count then counts only the remaining
        // entries.
        count = dbmDropImpliedLowerBounds(dbm, dim, bits, count);
    }
    if (count == 0) {
        return writeHeaderOnly(Destination{context, allocate, headerWords}, dim | UNIVERSE_FORM);
    }
    if (dim < 3) {
        // The two-clock writer reads the matrix directly and ignores bits.
        return dbmWriteSmallEncoded(dbm, dim, context, allocate, release, headerWords);
    }
    return dbmWriteMinimalForm(dbm, dim, bits, count, fitsInt16(dbm, dim, allowInt16), context,
                               allocate, release, headerWords);
}

uint32_t* dbmWriteEncoded(const RawBound* dbm, uint32_t dim, bool minimal, bool allowInt16,
                          void* context, WordAllocateFunction allocate, WordReleaseFunction release,
                          uint32_t headerWords) {
    assert(dim <= DIM_MASK);
    if (dim < 3) {
        return dbmWriteSmallEncoded(dbm, dim, context, allocate, release, headerWords);
    }
    if (!minimal) {
        return writeFullCopy(dbm, dim, fitsInt16(dbm, dim, allowInt16),
                             Destination{context, allocate, headerWords});
    }
    uint32_t* bits =
        static_cast<uint32_t*>(alloca(sizeof(uint32_t) * (dbmMinimalGraphWords(dim) + 1)));
    uint32_t count = dbmComputeMinimalGraph(dbm, dim, bits);
    count = dbmDropImpliedLowerBounds(dbm, dim, bits, count);
    if (count == 0) {
        return writeHeaderOnly(Destination{context, allocate, headerWords}, dim | UNIVERSE_FORM);
    }
    return dbmWriteMinimalForm(dbm, dim, bits, count, fitsInt16(dbm, dim, allowInt16), context,
                               allocate, release, headerWords);
}

uint32_t dbmEncodedSize(const EncodedDBM* encoded) {
    const uint32_t header = encoded[0];
    const uint64_t dim = dimOf(header);
    const uint32_t shift = shiftOf(header);
    if (layoutOf(header) == FULL_COPY) {
        return static_cast<uint32_t>(((shift + dim * dim - dim) >> shift) + 1);
    }
    const uint64_t count = countOf(encoded);
    const uint64_t positionBits =
        layoutOf(header) == INDEX_PAIRS ? count << (((header >> WIDTH_SHIFT) & 3u) + 3) : dim * dim;
    // The size excludes the caller's headerWords, so it covers the zone alone.
    return static_cast<uint32_t>((positionBits + 31) / 32 + ((shift + count) >> shift) +
                                 (hasWideCount(header) ? 1 : 0) + 1);
}
