#ifndef RUNTIME_STATE_REGION_H
#define RUNTIME_STATE_REGION_H

#include "diagrams/cdd_handle.h"
#include "foundation/word_allocator.h"
#include "zones/dbm.h"

#include <cstddef>
#include <cstdint>

// The zone block of a symbolic state: the dimension (the number of clocks, the
// reference clock included) followed by the dim x dim row-major matrix, in one
// block of dim * dim + 1 words. The matrix is kept closed. An empty zone has a
// negative diagonal entry (dbmHasNegativeDiagonal); the operations below that
// empty a zone leave it so marked, and answer false on an empty zone without
// touching it.
struct region {
    uint32_t dim;

    RawBound* matrix() { return reinterpret_cast<RawBound*>(this + 1); }
    const RawBound* matrix() const { return reinterpret_cast<const RawBound*>(this + 1); }
    RawBound& at(uint32_t i, uint32_t j) { return matrix()[static_cast<size_t>(i) * dim + j]; }
    RawBound at(uint32_t i, uint32_t j) const { return matrix()[static_cast<size_t>(i) * dim + j]; }

    // dim * dim + 1.
    static uint32_t wordCount(uint32_t dim);
    // A heap block laid out by initialise; freed by destroy. Throws bad_alloc.
    static region* create(uint32_t dim, bool init);
    // The same inside memory of wordCount(dim) words; null memory gives null.
    static region* createAt(uint32_t dim, bool init, void* memory);
    // Stores dim; with init, the matrix becomes the universe (every clock >= 0).
    static void initialise(region* block, uint32_t dim, bool init);
    // Frees a block of create or clone; null is allowed.
    static void destroy(region* block);
    // A heap block of the same dimension holding a copy of the entries.
    static region* clone(const region* block);
    // Copies the entries of source over those of target (same dimension).
    static void copyTo(const region* source, region* target);
    // copyTo(source, target); answers target.
    static region* assign(region* target, const region* source);

    // The zone library's relation code (0 differ, 1 a contains b, 2 b contains
    // a, 3 equal). Raises Bug "This should be unreachable" for another code.
    static int relation(const region* a, const region* b);
    // Same dimension and all entries equal.
    static bool equals(const region* a, const region* b);
    // Whether the zone is marked empty.
    static bool isEmpty(const region* block);

    // a := a intersected with b; false (entry (0, 0) written 0) when empty.
    static bool intersect(region* a, const region* b);
    // x_clock = value; false (marked empty) when the zone becomes empty.
    static bool constrainEqual(region* block, uint32_t clock, int32_t value);
    // Applies n constraints (one with dbmConstrainAndClose, several with
    // dbmConstrainMany); false (marked empty) when the zone becomes empty.
    static bool constrain(region* block, const Constraint* constraints, uint32_t n);

    // A heap clone whose finite strict upper bounds x_i < c became x_i <= c.
    static region* cloneWithWeakUpperBounds(const region* block);
    // All clocks 0, except that row tauClockIndex (when not -1) is unbounded
    // off the diagonal. Dimension 0 is left as it is.
    static void setInitial(region* block);
    // The zone as a diagram; cdd::cddFalse for an empty zone.
    static cdd::CddHandle toCDD(const region* block);

    // The zone in the zone library's encoded form (dbmWriteEncoded, arguments
    // passed through).
    static uint32_t* pack(const region* block, bool minimal, bool allowInt16, void* context,
                          WordAllocateFunction allocate, WordReleaseFunction release,
                          uint32_t headerWords);
    // Rebuilds the matrix from an encoded zone; raises Bug when the encoded
    // dimension is not the block's.
    static void unpack(region* block, const EncodedDBM* encoded);
    // Relation code of the zone to the encoded zone (exact with scratch of
    // dim * dim bounds). Raises Bug when the encoded dimension is not the
    // block's or for a code outside 0 to 3.
    static int relationToPacked(const region* block, const EncodedDBM* encoded, RawBound* scratch);
};

#endif
