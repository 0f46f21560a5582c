#ifndef ZONES_CLOSURE_KERNEL_H
#define ZONES_CLOSURE_KERNEL_H

#include "zones/dbm.h"

#include <cstdint>

// The inner step of every closure: row[j] := min(row[j], throughPivot + pivotRow[j]) for every
// column j whose pivotRow[j] is finite. throughPivot is the row's finite entry in the pivot
// column; row and pivotRow are different rows. Written without branches so that it vectorises.
//
// A sum of bounds loses one when either bound is non-strict (odd). With the first bound fixed that
// is (a - 1) + b for an odd a and a + (b without its low bit) for an even a: one mask and one
// addition per entry, in wrapping unsigned arithmetic.
inline void relaxRowThroughPivot(RawBound* __restrict row, const RawBound* __restrict pivotRow,
                                 RawBound throughPivot, uint32_t dim) {
    const uint32_t odd = static_cast<uint32_t>(throughPivot) & 1u;
    const uint32_t offset = static_cast<uint32_t>(throughPivot) - odd;
    const uint32_t mask = odd != 0 ? ~0u : ~1u;
    for (uint32_t j = 0; j < dim; ++j) {
        const RawBound pivotEntry = pivotRow[j];
        const RawBound sum =
            static_cast<RawBound>(offset + (static_cast<uint32_t>(pivotEntry) & mask));
        const RawBound candidate = pivotEntry <= BOUND_MAX_FINITE ? sum : BOUND_INFINITY;
        row[j] = candidate < row[j] ? candidate : row[j];
    }
}

#endif
