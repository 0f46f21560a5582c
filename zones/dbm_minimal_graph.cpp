/*
 * Builds the minimal constraint graph of a closed zone's matrix as a bit matrix, where bit i*dim+j
 * stands for entry [i][j], and returns the number of set bits. Clocks whose mutual bounds form a
 * zero cycle are grouped into classes. Between class representatives, an entry is kept unless a
 * path through a third representative implies it. Each class of several clocks is kept as one
 * cycle through its members. Two further helpers follow: one clears row-0 bits whose raw entry is
 * above 0, and one gives a magnitude mask of the finite entries.
 */
#include "foundation/words.h"
#include "zones/bit_matrix.h"
#include "zones/dbm.h"

#include <alloca.h>
#include <bit>
#include <cstddef>

namespace {

// Marks a clock with no class yet, or the last member of a class.
constexpr uint32_t NO_CLOCK = 0xffffffffu;

RawBound entry(const RawBound* dbm, uint32_t dim, uint32_t i, uint32_t j) {
    return dbm[static_cast<size_t>(i) * dim + j];
}

uint32_t bitIndex(uint32_t dim, uint32_t i, uint32_t j) {
    return i * dim + j;
}

// Clocks joined by zero cycles (x_i - x_p = c and x_p - x_i = -c) form classes. representative
// receives the class representative of every clock (its lowest member), next the following
// member of its class (NO_CLOCK after the last).
void findZeroCycleClasses(const RawBound* dbm, uint32_t dim, uint32_t* representative,
                          uint32_t* next) {
    for (uint32_t i = 0; i < dim; ++i) {
        representative[i] = NO_CLOCK;
        next[i] = NO_CLOCK;
    }
    for (uint32_t p = 0; p < dim; ++p) {
        if (representative[p] != NO_CLOCK) {
            continue;
        }
        representative[p] = p;
        uint32_t last = p;
        for (uint32_t i = p + 1; i < dim; ++i) {
            // Only clocks not yet in a class can join, and only the constants of the two entries
            // are compared: with [p][i] at 3 and [i][p] at -3, i joins p's class.
            if (representative[i] == NO_CLOCK &&
                boundConstant(entry(dbm, dim, i, p)) == -boundConstant(entry(dbm, dim, p, i))) {
                representative[i] = p;
                // Appends i after the last member, so each chain stays in ascending clock order.
                next[last] = i;
                last = i;
            }
        }
    }
}

// Whether [a][b] is implied by a path a -> k -> b through another representative.
bool isRedundant(const RawBound* dbm, uint32_t dim, const uint32_t* representatives, uint32_t count,
                 uint32_t a, uint32_t b) {
    const RawBound direct = entry(dbm, dim, a, b);
    for (uint32_t r = 0; r < count; ++r) {
        const uint32_t k = representatives[r];
        // A path through an endpoint of the edge is not an alternative route.
        if (k == a || k == b) {
            continue;
        }
        const RawBound first = entry(dbm, dim, a, k);
        const RawBound second = entry(dbm, dim, k, b);
        // An infinite leg implies nothing; when the direct entry is at least the sum of the two
        // legs, the path already implies it.
        if (boundIsFinite(first) && boundIsFinite(second) && direct >= addBounds(first, second)) {
            return true;
        }
    }
    return false;
}

uint32_t countBits(const uint32_t* bits, uint32_t words) {
    uint32_t count = 0;
    for (uint32_t w = 0; w < words; ++w) {
        count += static_cast<uint32_t>(std::popcount(bits[w]));
    }
    return count;
}

} // namespace

uint32_t dbmComputeMinimalGraph(const RawBound* dbm, uint32_t dim, uint32_t* bits) {
    fillWords(bits, dbmMinimalGraphWords(dim), 0);
    // With fewer than two clocks, the graph is empty.
    if (dim < 2) {
        return 0;
    }
    // With two clocks, the class and redundancy tests are skipped: [0][1] is always kept and
    // [1][0] only when finite, so the result is 1 or 2.
    if (dim == 2) {
        setBit(bits, bitIndex(dim, 0, 1));
        if (!boundIsFinite(entry(dbm, dim, 1, 0))) {
            return 1;
        }
        setBit(bits, bitIndex(dim, 1, 0));
        return 2;
    }
    // One stack block of 3*dim words is split into the per-clock representative and next arrays
    // and the list of representatives.
    uint32_t* representative = static_cast<uint32_t*>(alloca(sizeof(uint32_t) * 3 * dim));
    uint32_t* next = representative + dim;
    uint32_t* representatives = next + dim;
    findZeroCycleClasses(dbm, dim, representative, next);
    uint32_t classes = 0;
    // Representatives are collected in ascending order, and classes ends up as their number.
    for (uint32_t i = 0; i < dim; ++i) {
        if (representative[i] == i) {
            representatives[classes++] = i;
        }
    }
    for (uint32_t ra = 0; ra < classes; ++ra) {
        const uint32_t a = representatives[ra];
        for (uint32_t rb = 0; rb < classes; ++rb) {
            const uint32_t b = representatives[rb];
            // Keeps only finite entries between distinct representatives that no path through
            // another representative implies.
            if (a != b && boundIsFinite(entry(dbm, dim, a, b)) &&
                !isRedundant(dbm, dim, representatives, classes, a, b)) {
                setBit(bits, bitIndex(dim, a, b));
            }
        }
    }
    // Each class of several clocks is kept as the cycle representative -> members -> back.
    for (uint32_t r = 0; r < classes; ++r) {
        const uint32_t a = representatives[r];
        if (next[a] == NO_CLOCK) {
            continue;
        }
        uint32_t from = a;
        // Links each member to the next, then closes the cycle back to the representative: class
        // {1,4,6} gives edges 1->4, 4->6 and 6->1.
        for (uint32_t to = next[a]; to != NO_CLOCK; to = next[to]) {
            setBit(bits, bitIndex(dim, from, to));
            from = to;
        }
        setBit(bits, bitIndex(dim, from, a));
    }
    // Recounts the set bits rather than tracking each addition.
    return countBits(bits, dbmMinimalGraphWords(dim));
}

uint32_t dbmDropImpliedLowerBounds(const RawBound* dbm, uint32_t dim, uint32_t* bits,
                                   uint32_t count) {
    // Starts at 1 so the diagonal bit is untouched; count drops by one per cleared bit, so it
    // stays equal to the set bits if it was on entry.
    for (uint32_t i = 1; i < dim; ++i) {
        if (entry(dbm, dim, 0, i) > 0 && testBit(bits, bitIndex(dim, 0, i))) {
            clearBit(bits, bitIndex(dim, 0, i));
            --count;
        }
    }
    return count;
}

int32_t dbmMaxBoundMagnitude(const RawBound* dbm, uint32_t dim) {
    int32_t magnitude = 0;
    const size_t n = static_cast<size_t>(dim) * dim;
    for (size_t k = 0; k < n; ++k) {
        const RawBound b = dbm[k];
        if (boundIsFinite(b)) {
            // Each finite entry is ORed in, a negative one as its complement, giving a mask at
            // least as large as every magnitude: entries 5, 2 and -3 give 5|2|2 = 7.
            magnitude |= b >= 0 ? b : ~b;
        }
    }
    return magnitude;
}
