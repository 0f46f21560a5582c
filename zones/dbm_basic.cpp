/*
 * Whole-matrix routines on a row-major dim x dim array: building and recognising the universe,
 * ranking two zones by one scan, widening one zone by another entrywise, spotting emptiness,
 * testing a point, and two initialisers. None of them closes the result.
 */
#include "zones/dbm.h"

#include <cassert>
#include <cstddef>

namespace {

// Widened to size_t before multiplying, so dim * dim cannot wrap in 32 bits.
size_t entries(uint32_t dim) {
    return static_cast<size_t>(dim) * dim;
}

} // namespace

void dbmInitUniverse(RawBound* dbm, uint32_t dim) {
    for (uint32_t i = 0; i < dim; ++i) {
        RawBound* row = dbm + static_cast<size_t>(i) * dim;
        for (uint32_t j = 0; j < dim; ++j) {
            row[j] = (i == 0 || i == j) ? BOUND_LE_ZERO : BOUND_INFINITY;
        }
    }
}

bool dbmIsUniverse(const RawBound* dbm, uint32_t dim) {
    for (uint32_t i = 0; i < dim; ++i) {
        const RawBound* row = dbm + static_cast<size_t>(i) * dim;
        for (uint32_t j = 0; j < dim; ++j) {
            if (row[j] != ((i == 0 || i == j) ? BOUND_LE_ZERO : BOUND_INFINITY)) {
                return false;
            }
        }
    }
    return true;
}

// A smaller raw value is a tighter bound, so one scan settles the relation: the first differing
// entry fixes the only possible direction, and any later entry pointing the other way gives
// DBM_RELATION_DIFFERENT.
DBMRelation dbmCompareRelation(const RawBound* a, const RawBound* b, uint32_t dim) {
    if (dim < 2) {
        return DBM_RELATION_EQUAL;
    }
    // The first and the last diagonal entries are left out.
    const size_t end = entries(dim) - 1;
    size_t k = 1;
    while (k < end && a[k] == b[k]) {
        ++k;
    }
    if (k == end) {
        return DBM_RELATION_EQUAL;
    }
    // a is looser here (say a[k] = 9 for "<= 4", b[k] = 7 for "<= 3"), so a can only contain b.
    if (a[k] > b[k]) {
        for (++k; k < end; ++k) {
            if (a[k] < b[k]) {
                return DBM_RELATION_DIFFERENT;
            }
        }
        return DBM_RELATION_SUPERSET;
    }
    for (++k; k < end; ++k) {
        if (a[k] > b[k]) {
            return DBM_RELATION_DIFFERENT;
        }
    }
    return DBM_RELATION_SUBSET;
}

// The raw maximum is the looser of two bounds; the first and last diagonal entries are skipped as
// in dbmCompareRelation.
void dbmComputeConvexUnion(RawBound* dst, const RawBound* src, uint32_t dim) {
    if (dim <= 1) {
        return;
    }
    const size_t end = entries(dim) - 1;
    for (size_t k = 1; k < end; ++k) {
        if (src[k] > dst[k]) {
            dst[k] = src[k];
        }
    }
}

// Column 0 holds the upper bounds x_i - x_0.
bool dbmHasNoUpperBounds(const RawBound* dbm, uint32_t dim) {
    for (uint32_t i = 1; i < dim; ++i) {
        if (dbm[static_cast<size_t>(i) * dim] != BOUND_INFINITY) {
            return false;
        }
    }
    return true;
}

bool dbmHasNegativeDiagonal(const RawBound* dbm, uint32_t dim) {
    for (uint32_t i = 0; i < dim; ++i) {
        // A raw value of 0 or less is "< 0" or tighter on x_i - x_i, which no valuation meets.
        if (dbm[static_cast<size_t>(i) * dim + i] <= 0) {
            return true;
        }
    }
    return false;
}

bool dbmContainsIntPoint(const int32_t* point, const RawBound* dbm, uint32_t dim) {
    for (uint32_t i = 0; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            const int64_t difference = static_cast<int64_t>(point[i]) - point[j];
            // 2 * difference + 1 is the raw form of "<= difference". With "< 3" (raw 6), a
            // difference of 3 gives 7 > 6 and fails, while 2 gives 5 and passes; int64_t keeps the
            // doubling from overflowing.
            if (dbm[static_cast<size_t>(i) * dim + j] < 2 * difference + 1) {
                return false;
            }
        }
    }
    return true;
}

bool dbmContainsRealPoint(const double* point, const RawBound* dbm, uint32_t dim) {
    constexpr double tolerance = 1e-10;
    for (uint32_t i = 0; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            const RawBound b = dbm[static_cast<size_t>(i) * dim + j];
            const double excess = (point[i] - point[j]) - boundConstant(b);
            // A strict bound needs the difference at least the tolerance below the constant; a
            // non-strict one allows it the tolerance above.
            if (excess > (boundIsStrict(b) ? -tolerance : tolerance)) {
                return false;
            }
        }
    }
    return true;
}

void dbmInitZeroExceptClock(RawBound* dbm, uint32_t dim, uint32_t x) {
    assert(x < dim);
    for (uint32_t i = 0; i < dim; ++i) {
        RawBound* row = dbm + static_cast<size_t>(i) * dim;
        for (uint32_t j = 0; j < dim; ++j) {
            // Row x is unbounded except its diagonal; every other entry is "<= 0".
            row[j] = (i == x && j != x) ? BOUND_INFINITY : BOUND_LE_ZERO;
        }
    }
}

void dbmInitNoBounds(RawBound* dbm, uint32_t dim) {
    // Row 0 is left as it was.
    for (uint32_t i = 1; i < dim; ++i) {
        RawBound* row = dbm + static_cast<size_t>(i) * dim;
        for (uint32_t j = 0; j < dim; ++j) {
            row[j] = i == j ? BOUND_LE_ZERO : BOUND_INFINITY;
        }
    }
}
