/*
 * Implements the zone block operations over the zone library. Blocks are allocated on the heap or
 * laid out in caller memory, copied entry by entry, compared through the library's relation codes,
 * then constrained or intersected with emptiness marked in entry (0, 0). They are also converted
 * to diagrams and to the encoded form. Every operation reads the dim * dim entries after the
 * dimension word.
 */
#include "runtime/state/region.h"

#include "foundation/words.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/exceptions.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

size_t entryCount(uint32_t dim) {
    // The product is taken in size_t, so large dimensions do not overflow 32 bits.
    return static_cast<size_t>(dim) * dim;
}

int checkedRelation(int code) {
    // Codes 0 to 3 are the only ones region::relation documents; any other is raised as a Bug.
    if (code < 0 || code > 3) {
        throw Bug("This should be unreachable");
    }
    return code;
}

void checkEncodedDim(const region* block, const EncodedDBM* encoded) {
    // The dimension sits in bits 0-15 of the header word.
    const uint32_t dim = encoded[0] & 0xffffu;
    if (dim != block->dim) {
        throw Bug("Encoded zone of dimension %u for a block of dimension %u", dim, block->dim);
    }
}

// Marks an emptied zone the way dbmHasNegativeDiagonal recognises.
void markEmpty(region* block) {
    // A zone of dimension 0 has no entry to mark.
    if (block->dim > 0) {
        block->at(0, 0) = 0;
    }
}

} // namespace

uint32_t region::wordCount(uint32_t dim) {
    return static_cast<uint32_t>(entryCount(dim) + 1);
}

region* region::create(uint32_t dim, bool init) {
    // One word for dim plus dim * dim entries, counted in uint32_t words as wordCount does.
    void* memory = std::malloc((entryCount(dim) + 1) * sizeof(uint32_t));
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return createAt(dim, init, memory);
}

region* region::createAt(uint32_t dim, bool init, void* memory) {
    if (memory == nullptr) {
        return nullptr;
    }
    region* block = static_cast<region*>(memory);
    initialise(block, dim, init);
    return block;
}

void region::initialise(region* block, uint32_t dim, bool init) {
    block->dim = dim;
    // Without init the matrix keeps whatever the memory held; clone overwrites it right away.
    if (init && dim > 0) {
        dbmInitUniverse(block->matrix(), dim);
    }
}

void region::destroy(region* block) {
    std::free(block);
}

region* region::clone(const region* block) {
    region* copy = create(block->dim, false);
    copyTo(block, copy);
    return copy;
}

void region::copyTo(const region* source, region* target) {
    const size_t n = entryCount(source->dim);
    // Matrices under 200 entries (dim up to 14) go through copyWords, larger ones through memcpy;
    // both copy the same n entries.
    if (n < 200) {
        copyWords(reinterpret_cast<uint32_t*>(target->matrix()),
                  reinterpret_cast<const uint32_t*>(source->matrix()), static_cast<uint32_t>(n));
    } else {
        std::memcpy(target->matrix(), source->matrix(), n * sizeof(RawBound));
    }
}

region* region::assign(region* target, const region* source) {
    copyTo(source, target);
    return target;
}

int region::relation(const region* a, const region* b) {
    return checkedRelation(dbmCompareRelation(a->matrix(), b->matrix(), a->dim));
}

bool region::equals(const region* a, const region* b) {
    // The dimensions are checked first, so memcmp never reads past a smaller b.
    return a->dim == b->dim &&
           std::memcmp(a->matrix(), b->matrix(), entryCount(a->dim) * sizeof(RawBound)) == 0;
}

bool region::isEmpty(const region* block) {
    return dbmHasNegativeDiagonal(block->matrix(), block->dim);
}

bool region::intersect(region* a, const region* b) {
    // Both inputs are tested first, so an empty b also marks a empty.
    if (isEmpty(a) || isEmpty(b)) {
        markEmpty(a);
        return false;
    }
    if (!dbmIntersectWith(a->matrix(), b->matrix(), a->dim)) {
        markEmpty(a);
        return false;
    }
    return true;
}

bool region::constrainEqual(region* block, uint32_t clock, int32_t value) {
    // x_clock - x_0 <= value and x_0 - x_clock <= -value together pin the clock: for value 5 the
    // pair is x <= 5 and -x <= -5, both non-strict.
    const Constraint pair[2] = {{static_cast<int32_t>(clock), 0, makeRawBound(value, false)},
                                {0, static_cast<int32_t>(clock), makeRawBound(-value, false)}};
    return constrain(block, pair, 2);
}

bool region::constrain(region* block, const Constraint* constraints, uint32_t n) {
    // An empty zone is left untouched and answers false.
    if (isEmpty(block)) {
        return false;
    }
    if (n == 1) {
        // Marks (i, i) itself when the zone becomes empty.
        return dbmConstrainAndClose(block->matrix(), block->dim,
                                    static_cast<uint32_t>(constraints[0].i),
                                    static_cast<uint32_t>(constraints[0].j), constraints[0].bound);
    }
    // n == 0 also reaches this call.
    if (!dbmConstrainMany(block->matrix(), block->dim, constraints, n)) {
        markEmpty(block);
        return false;
    }
    return true;
}

region* region::cloneWithWeakUpperBounds(const region* block) {
    region* copy = clone(block);
    dbmRelaxUpperBounds(copy->matrix(), copy->dim);
    return copy;
}

void region::setInitial(region* block) {
    const uint32_t dim = block->dim;
    // tauClockIndex is read at each call, so a reset of the process tables changes later initial
    // zones.
    const int tau = tauClockIndex;
    for (uint32_t i = 0; i < dim; ++i) {
        const bool tauRow = tau >= 0 && i == static_cast<uint32_t>(tau);
        for (uint32_t j = 0; j < dim; ++j) {
            // Every entry is <= 0, pinning each clock to 0, except the off-diagonal entries of the
            // tau row: x_tau - x_j is unbounded, so tau may exceed the others.
            block->at(i, j) = (tauRow && i != j) ? BOUND_INFINITY : BOUND_LE_ZERO;
        }
    }
}

cdd::CddHandle region::toCDD(const region* block) {
    if (isEmpty(block)) {
        // An empty zone becomes the false diagram, so a matrix with a negative diagonal never
        // reaches the diagram constructor.
        return cdd::CddHandle(cdd::cddFalse);
    }
    return cdd::CddHandle(block->matrix(), static_cast<int>(block->dim));
}

uint32_t* region::pack(const region* block, bool minimal, bool allowInt16, void* context,
                       WordAllocateFunction allocate, WordReleaseFunction release,
                       uint32_t headerWords) {
    return dbmWriteEncoded(block->matrix(), block->dim, minimal, allowInt16, context, allocate,
                           release, headerWords);
}

void region::unpack(region* block, const EncodedDBM* encoded) {
    // The dimension is checked before reading, so an encoded zone of another size cannot write
    // past the matrix.
    checkEncodedDim(block, encoded);
    dbmReadEncoded(block->matrix(), encoded);
}

int region::relationToPacked(const region* block, const EncodedDBM* encoded, RawBound* scratch) {
    checkEncodedDim(block, encoded);
    return checkedRelation(dbmRelationToEncoded(block->matrix(), block->dim, encoded, scratch));
}
