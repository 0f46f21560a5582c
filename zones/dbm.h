#ifndef ZONES_DBM_H
#define ZONES_DBM_H

#include "foundation/word_allocator.h"

#include <cstdint>

// Difference bound matrices.
//
// A zone over dim clocks (clock 0 the reference clock, always 0) is a dim x dim row-major array
// of RawBound owned by the caller; entry [i][j] = dbm[i * dim + j] bounds x_i - x_j. Operations
// expect closed (canonical) non-empty input and leave closed output when they report a
// non-empty result. An empty zone has a diagonal entry at or below 0 raw.
//
// Constants must stay far from the 32-bit limits: sums of bounds are computed with wrap-around,
// which is exact as long as every finite constant is well inside +-2^29 (the model compiler
// refuses larger clock constants).

// ---------------------------------------------------------------------------------------------
// Raw bounds

// A bound "<= c" is 2c + 1, a bound "< c" is 2c; a smaller raw value is a tighter bound.
using RawBound = int32_t;

inline constexpr RawBound BOUND_INFINITY = 0x7ffffffe; // no bound (the raw form of < 1073741823)
inline constexpr RawBound BOUND_LE_ZERO = 1;           // <= 0
inline constexpr RawBound BOUND_MAX_FINITE = 0x7ffffffd;

// The raw form of "< constant" (strict) or "<= constant".
constexpr RawBound makeRawBound(int32_t constant, bool strict) {
    return static_cast<RawBound>(2u * static_cast<uint32_t>(constant) + (strict ? 0u : 1u));
}

// The constant of a bound (arithmetic shift right by one).
constexpr int32_t boundConstant(RawBound b) {
    return b >> 1;
}

constexpr bool boundIsStrict(RawBound b) {
    return (b & 1) == 0;
}

constexpr bool boundIsFinite(RawBound b) {
    return b <= BOUND_MAX_FINITE;
}

// The sum of two finite bounds; non-strict only when both are.
constexpr RawBound addBounds(RawBound a, RawBound b) {
    return static_cast<RawBound>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b) -
                                 static_cast<uint32_t>((a | b) & 1));
}

// The complementary constraint: x_i - x_j <= c becomes x_j - x_i < -c and vice versa.
constexpr RawBound negateBound(RawBound b) {
    return static_cast<RawBound>(1u - static_cast<uint32_t>(b));
}

// ---------------------------------------------------------------------------------------------
// Relations between zones

using DBMRelation = int;

inline constexpr DBMRelation DBM_RELATION_DIFFERENT = 0; // neither contains the other
inline constexpr DBMRelation DBM_RELATION_SUPERSET = 1;  // the first contains the second
inline constexpr DBMRelation DBM_RELATION_SUBSET = 2;    // the first lies inside the second
inline constexpr DBMRelation DBM_RELATION_EQUAL = 3;     // SUPERSET | SUBSET

// x_i - x_j bounded by bound; three 32-bit words in this order.
struct Constraint {
    int32_t i;
    int32_t j;
    RawBound bound;
};

// ---------------------------------------------------------------------------------------------
// Single zones

// A touched set is a bit array of dbmTouchedWords(dim) words, bit k marking clock k.
constexpr uint32_t dbmTouchedWords(uint32_t dim) {
    return (dim + 31) / 32;
}

// Row 0 and the diagonal <= 0, every other entry unbounded: every clock >= 0.
void dbmInitUniverse(RawBound* dbm, uint32_t dim);
bool dbmIsUniverse(const RawBound* dbm, uint32_t dim);

// Closure to canonical form; false as soon as the zone is found empty.
bool dbmComputeClosure(RawBound* dbm, uint32_t dim);
// Closure through the touched clocks only; false when empty.
bool dbmCloseTouched(RawBound* dbm, uint32_t dim, const uint32_t* touched);
// One closure step through clock k; false when empty.
bool dbmCloseThroughClock(RawBound* dbm, uint32_t dim, uint32_t k);
// Restores closure after entry [i][j] alone was tightened and the zone stayed non-empty.
void dbmCloseAfterTightening(RawBound* dbm, uint32_t dim, uint32_t i, uint32_t j);

// Sets [i][j] = b when b is tighter and marks i and j in touched; false when the zone becomes
// empty (then nothing else is written). Does not close.
bool dbmTightenBound(RawBound* dbm, uint32_t dim, uint32_t i, uint32_t j, RawBound b,
                     uint32_t* touched);
// Intersects with x_i - x_j bounded by b and re-closes; false (with [i][i] = -1) when empty.
bool dbmConstrainAndClose(RawBound* dbm, uint32_t dim, uint32_t i, uint32_t j, RawBound b);
// Intersects with n constraints and re-closes; false when empty (the matrix is then neither
// closed nor marked). True without touching anything when n = 0.
bool dbmConstrainMany(RawBound* dbm, uint32_t dim, const Constraint* constraints, uint32_t n);
// The same with each constraint's clocks mapped through index[].
bool dbmConstrainManyIndexed(RawBound* dbm, uint32_t dim, const uint32_t* index,
                             const Constraint* constraints, uint32_t n);

// dst := dst intersected with src, closed; false (with a diagonal entry -1) when empty.
bool dbmIntersectWith(RawBound* dst, const RawBound* src, uint32_t dim);
// A pairwise test of two closed zones (dim >= 2). False means the zones are disjoint; true is
// exact for dim = 2 only: from three clocks on disjoint zones may still answer true.
bool dbmHaveIntersection(const RawBound* a, const RawBound* b, uint32_t dim);
// dst := the smallest zone containing both (entrywise maximum); closed when both were.
void dbmComputeConvexUnion(RawBound* dst, const RawBound* src, uint32_t dim);
// Relation of two closed zones of one dimension.
DBMRelation dbmCompareRelation(const RawBound* a, const RawBound* b, uint32_t dim);
// A 64-bit summary of a closed zone that is monotone under inclusion: a inside b implies
// (signature(a) & ~signature(b)) == 0, so a bit of a missing in b rules out a inside b.
// Off-diagonal entry k (row-major, diagonal skipped) sets bit k mod 64 when x_i - x_j can be
// positive ([i][j] above "<= 0"), or for row 0 when x_j can be 0 ([0][j] at "<= 0"). 0 for
// dim <= 1.
uint64_t dbmInclusionSignature(const RawBound* dbm, uint32_t dim);
// Whether the signatures rule out that one zone lies inside the other: then the zones'
// relation is DBM_RELATION_DIFFERENT.
inline bool dbmSignaturesExcludeInclusion(uint64_t a, uint64_t b) {
    return (a & ~b) != 0 && (b & ~a) != 0;
}

// Delay: every upper bound becomes unbounded.
void dbmLetTimeElapse(RawBound* dbm, uint32_t dim);
// Inverse delay: every valuation from which the zone can be reached by letting time pass.
void dbmComputePast(RawBound* dbm, uint32_t dim);
// x := value (value >= 0).
void dbmResetClock(RawBound* dbm, uint32_t dim, uint32_t x, int32_t value);
// Removes every constraint on x but x >= 0.
void dbmFreeClock(RawBound* dbm, uint32_t dim, uint32_t x);
// Makes every finite upper bound non-strict and re-closes when one changed.
void dbmRelaxUpperBounds(RawBound* dbm, uint32_t dim);
bool dbmHasNoUpperBounds(const RawBound* dbm, uint32_t dim);
bool dbmHasNegativeDiagonal(const RawBound* dbm, uint32_t dim);

// Membership of the valuation point[0..dim-1] (point[0] = 0).
bool dbmContainsIntPoint(const int32_t* point, const RawBound* dbm, uint32_t dim);
// The same for doubles, with a tolerance of 1e-10.
bool dbmContainsRealPoint(const double* point, const RawBound* dbm, uint32_t dim);

// All clocks 0 except x >= 0.
void dbmInitZeroExceptClock(RawBound* dbm, uint32_t dim, uint32_t x);
// Keeps the lower bounds (row 0) and removes every other constraint.
void dbmInitNoBounds(RawBound* dbm, uint32_t dim);
// x loses its lower bounds: column x := column 0.
void dbmFreeLowerBounds(RawBound* dbm, uint32_t dim, uint32_t x);
// x := y; nothing when x = y.
void dbmCopyClock(RawBound* dbm, uint32_t dim, uint32_t x, uint32_t y);
// x := x + value.
void dbmShiftClock(RawBound* dbm, uint32_t dim, uint32_t x, int32_t value);
// x := y + value.
void dbmAssignClockOffset(RawBound* dbm, uint32_t dim, uint32_t x, uint32_t y, int32_t value);

// ---------------------------------------------------------------------------------------------
// Extrapolations
//
// Per-clock constants are arrays of dim integers indexed by clock; entry 0 (the reference clock)
// must be 0. Each function works in place on a closed zone, only enlarges it, re-closes it when
// it widened a bound, and answers whether it did. All do nothing for dim <= 1.

// Marks a clock that is compared with nothing.
inline constexpr int32_t NO_MAX_BOUND = -1073741823; // 0xc0000001

bool dbmExtrapolateMaxBounds(RawBound* dbm, uint32_t dim, const int32_t* max);
bool dbmExtrapolateMaxBoundsDiagonal(RawBound* dbm, uint32_t dim, const int32_t* max);
bool dbmExtrapolateLUBounds(RawBound* dbm, uint32_t dim, const int32_t* lower,
                            const int32_t* upper);
bool dbmExtrapolateLUBoundsDiagonal(RawBound* dbm, uint32_t dim, const int32_t* lower,
                                    const int32_t* upper);

// ---------------------------------------------------------------------------------------------
// Minimal constraint graphs
//
// A graph is a bit matrix of dim * dim bits in dbmMinimalGraphWords(dim) words; bit i * dim + j
// (word (i * dim + j) / 32, bit (i * dim + j) % 32) keeps constraint [i][j].

constexpr uint32_t dbmMinimalGraphWords(uint32_t dim) {
    return static_cast<uint32_t>((static_cast<uint64_t>(dim) * dim + 31) / 32);
}

// Clears bits and marks the minimal constraints of the closed zone; answers their number.
uint32_t dbmComputeMinimalGraph(const RawBound* dbm, uint32_t dim, uint32_t* bits);
// Clears the lower bounds x_i >= 0 (implied by the clock domain); answers the new count.
uint32_t dbmDropImpliedLowerBounds(const RawBound* dbm, uint32_t dim, uint32_t* bits,
                                   uint32_t count);
// OR over the finite entries of b (b >= 0) or -b - 1 (b < 0); below 32766 every entry fits the
// 16-bit form.
int32_t dbmMaxBoundMagnitude(const RawBound* dbm, uint32_t dim);

// ---------------------------------------------------------------------------------------------
// Encoded zones
//
// The compact stored form of a zone: a header word (bits 0-15 dim, bit 16 16-bit bounds,
// bits 17-18 layout, bits 19-20 pair index width, bit 21 count in word 1, bits 22-31 count),
// then the bounds and their positions. An encoded zone is passed as a pointer to its header.
//
// The writers take headerWords + size words from allocate(words, context) and return that block;
// the encoded zone starts headerWords into it, the words before it are left to the caller. The
// release function is passed along but not called. They keep the minimal graph on the stack
// (dim * dim / 8 bytes).

using EncodedDBM = uint32_t;

// Encodes the closed zone: the smallest minimal layout when minimal is set, else a full copy;
// 16-bit bounds when allowed and every bound fits.
uint32_t* dbmWriteEncoded(const RawBound* dbm, uint32_t dim, bool minimal, bool allowInt16,
                          void* context, WordAllocateFunction allocate, WordReleaseFunction release,
                          uint32_t headerWords);
// The minimal form from a graph the caller computed; drops the implied lower bounds in bits.
uint32_t* dbmWriteEncodedFromGraph(const RawBound* dbm, uint32_t dim, uint32_t* bits,
                                   uint32_t count, bool allowInt16, void* context,
                                   WordAllocateFunction allocate, WordReleaseFunction release,
                                   uint32_t headerWords);
// Writes the graph in the smallest layout (dim >= 3, count >= 1).
uint32_t* dbmWriteMinimalForm(const RawBound* dbm, uint32_t dim, const uint32_t* bits,
                              uint32_t count, bool int16, void* context,
                              WordAllocateFunction allocate, WordReleaseFunction release,
                              uint32_t headerWords);
// Encodes zones of dimension 0, 1 and 2.
uint32_t* dbmWriteSmallEncoded(const RawBound* dbm, uint32_t dim, void* context,
                               WordAllocateFunction allocate, WordReleaseFunction release,
                               uint32_t headerWords);

// Size in words, header included.
uint32_t dbmEncodedSize(const EncodedDBM* encoded);
// Writes the closed dim x dim matrix into out and answers dim.
uint32_t dbmReadEncoded(RawBound* out, const EncodedDBM* encoded);
// Whether the stored zone equals the closed zone (dimensions compared).
bool dbmEqualsEncoded(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded);
// The same with the caller's minimal graph of dbm, whose implied lower bounds are dropped in
// place (and *count updated).
bool dbmEqualsEncodedMinimal(const RawBound* dbm, uint32_t dim, uint32_t* bits, uint32_t* count,
                             const EncodedDBM* encoded);
// Exact relation of dbm to the stored zone when scratch (dim * dim bounds) is given; without it
// only DBM_RELATION_SUBSET (dbm lies inside the stored zone) or DBM_RELATION_DIFFERENT.
DBMRelation dbmRelationToEncoded(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded,
                                 RawBound* scratch);
// dbm := the convex union of dbm and the stored zone; scratch (dim * dim bounds) is needed for
// minimal forms.
void dbmUnionWithEncoded(RawBound* dbm, uint32_t dim, const EncodedDBM* encoded, RawBound* scratch);

// A code of the stored form: 0 for the one-clock header, 1 to 3 for 32-bit full copy, bit
// matrix and pairs, 4 to 6 for their 16-bit kinds, 7 for an invalid form.
uint32_t dbmEncodedFormCode(const EncodedDBM* encoded);
// Equality that decodes minimal forms into scratch and compares all dim * dim words.
bool dbmEqualsEncodedDecoded(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded,
                             RawBound* scratch);
// The cheap relation first; decodes only for a minimal form when scratch is given and the cheap
// answer is not DBM_RELATION_SUBSET.
DBMRelation dbmRelationToEncodedCheapFirst(const RawBound* dbm, uint32_t dim,
                                           const EncodedDBM* encoded, RawBound* scratch);

#endif
