#include "foundation/words.h"
#include "zones/bit_matrix.h"
#include "zones/dbm.h"

#include <alloca.h>
#include <cassert>
#include <cstddef>

// The max-bound variants are the lower/upper ones with one array for both: every step of them
// reads the same constant where the lower/upper variants read lower[] or upper[].

namespace {

RawBound& at(RawBound* dbm, uint32_t dim, uint32_t i, uint32_t j) {
    return dbm[static_cast<size_t>(i) * dim + j];
}

// A constant at or above -1073741822 stands for a clock that is compared with something.
bool isActive(int32_t constant) {
    return constant > NO_MAX_BOUND;
}

// The raw bound "< -constant".
RawBound strictlyBelowNegated(int32_t constant) {
    return static_cast<RawBound>(0u - 2u * static_cast<uint32_t>(constant));
}

// The lower-bound entry [0][i] for x_i > constant; x_i >= 0 for a negative constant.
RawBound above(int32_t constant) {
    return constant < 0 ? BOUND_LE_ZERO : strictlyBelowNegated(constant);
}

// c(b) < -constant, computed without overflow.
bool constantBelowNegated(RawBound b, int32_t constant) {
    return static_cast<int64_t>(boundConstant(b)) < -static_cast<int64_t>(constant);
}

bool constantAbove(RawBound b, int32_t constant) {
    return boundConstant(b) > constant;
}

void assertReferenceConstants(uint32_t dim, const int32_t* lower, const int32_t* upper) {
    (void)dim;
    (void)lower;
    (void)upper;
    assert(dim <= 1 || (lower[0] == 0 && upper[0] == 0));
}

// Lower bounds above upper[i] become x_i > upper[i]; entries whose constant lies above lower[i]
// are dropped, those below -upper[j] become < -upper[j]; clocks without constants lose every
// constraint but x >= 0.
bool extrapolateLowerUpper(RawBound* dbm, uint32_t dim, const int32_t* lower,
                           const int32_t* upper) {
    if (dim <= 1) {
        return false;
    }
    assertReferenceConstants(dim, lower, upper);
    bool changed = false;
    for (uint32_t i = 1; i < dim; ++i) {
        RawBound& lowerBound = at(dbm, dim, 0, i);
        if (constantBelowNegated(lowerBound, upper[i])) {
            lowerBound = above(upper[i]);
            changed |= isActive(upper[i]);
        }
    }
    for (uint32_t i = 1; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            if (j == i) {
                continue;
            }
            RawBound& entry = at(dbm, dim, i, j);
            if (upper[j] == NO_MAX_BOUND) {
                entry = at(dbm, dim, i, 0);
            } else if (boundIsFinite(entry) && constantAbove(entry, lower[i])) {
                entry = BOUND_INFINITY;
                changed |= isActive(lower[i]);
            } else if (constantBelowNegated(entry, upper[j])) {
                entry = strictlyBelowNegated(upper[j]);
                changed = true;
            }
        }
    }
    if (changed) {
        dbmComputeClosure(dbm, dim);
    }
    return changed;
}

// Clock i is cut loose from the others when its lower bound exceeds lower[i] (its row) or
// upper[i] (its column, and the lower bound becomes x_i > upper[i]); in the rows of the clocks
// that keep their row, entries whose constant lies above lower[j] are dropped.
bool extrapolateLowerUpperDiagonal(RawBound* dbm, uint32_t dim, const int32_t* lower,
                                   const int32_t* upper) {
    if (dim <= 1) {
        return false;
    }
    assertReferenceConstants(dim, lower, upper);
    uint32_t* cut = static_cast<uint32_t*>(alloca(sizeof(uint32_t) * (dbmTouchedWords(dim) + 1)));
    fillWords(cut, dbmTouchedWords(dim), 0);
    bool changed = false;
    for (uint32_t i = 1; i < dim; ++i) {
        const RawBound lowerBound = at(dbm, dim, 0, i);
        if (constantBelowNegated(lowerBound, lower[i])) {
            setBit(cut, i);
            for (uint32_t k = 0; k < dim; ++k) {
                at(dbm, dim, i, k) = BOUND_INFINITY;
            }
            at(dbm, dim, i, i) = BOUND_LE_ZERO;
            changed = true;
        }
        if (constantBelowNegated(lowerBound, upper[i])) {
            at(dbm, dim, 0, i) = above(upper[i]);
            for (uint32_t k = 1; k < dim; ++k) {
                at(dbm, dim, k, i) = BOUND_INFINITY;
            }
            at(dbm, dim, i, i) = BOUND_LE_ZERO;
            changed = true;
        }
    }
    for (uint32_t j = 1; j < dim; ++j) {
        if (testBit(cut, j)) {
            continue;
        }
        for (uint32_t k = 0; k < dim; ++k) {
            RawBound& entry = at(dbm, dim, j, k);
            if (k != j && boundIsFinite(entry) && constantAbove(entry, lower[j])) {
                entry = BOUND_INFINITY;
                changed = true;
            }
        }
    }
    if (changed) {
        dbmComputeClosure(dbm, dim);
    }
    return changed;
}

} // namespace

bool dbmExtrapolateMaxBounds(RawBound* dbm, uint32_t dim, const int32_t* max) {
    return extrapolateLowerUpper(dbm, dim, max, max);
}

bool dbmExtrapolateMaxBoundsDiagonal(RawBound* dbm, uint32_t dim, const int32_t* max) {
    return extrapolateLowerUpperDiagonal(dbm, dim, max, max);
}

bool dbmExtrapolateLUBounds(RawBound* dbm, uint32_t dim, const int32_t* lower,
                            const int32_t* upper) {
    return extrapolateLowerUpper(dbm, dim, lower, upper);
}

bool dbmExtrapolateLUBoundsDiagonal(RawBound* dbm, uint32_t dim, const int32_t* lower,
                                    const int32_t* upper) {
    return extrapolateLowerUpperDiagonal(dbm, dim, lower, upper);
}
