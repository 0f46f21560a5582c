/*
 * Closes and tightens difference-bound matrices stored row-major as dim × dim RawBound arrays,
 * where entry [i][j] sits at i * dim + j. Every closure is built from closeThroughPivot, which
 * runs one pivot step and fails as soon as a diagonal entry drops below BOUND_LE_ZERO. Batch
 * constraint functions first tighten single entries and mark both clocks of each change in a bit
 * set on the stack. They then close only through the marked pivots, while dbmConstrainAndClose
 * repairs one tightened entry directly. A false answer leaves the matrix partly updated.
 */
#include "foundation/words.h"
#include "zones/bit_matrix.h"
#include "zones/closure_kernel.h"
#include "zones/dbm.h"

#include <alloca.h>
#include <cassert>
#include <cstddef>

namespace {

RawBound* rowOf(RawBound* dbm, uint32_t dim, uint32_t i) {
    return dbm + static_cast<size_t>(i) * dim;
}

// One closure step with pivot k over every other row, in increasing order; false as soon as a
// diagonal entry drops below <= 0 (the matrix is then left as it is).
bool closeThroughPivot(RawBound* dbm, uint32_t dim, uint32_t k) {
    // The pivot row is read while other rows are rewritten; row k itself is skipped, so the pivot
    // row stays fixed during the pass.
    const RawBound* pivotRow = rowOf(dbm, dim, k);
    for (uint32_t i = 0; i < dim; ++i) {
        if (i == k) {
            continue;
        }
        RawBound* row = rowOf(dbm, dim, i);
        const RawBound throughPivot = row[k];
        // A row with an infinite entry to the pivot has no path through it, so only its diagonal
        // is checked.
        if (boundIsFinite(throughPivot)) {
            relaxRowThroughPivot(row, pivotRow, throughPivot, dim);
        }
        if (row[i] < BOUND_LE_ZERO) {
            return false;
        }
    }
    return true;
}

// Touched sets live on the caller's stack: alloca(touchedBytes(dim)), then cleared.
size_t touchedBytes(uint32_t dim) {
    // One word more than dbmTouchedWords(dim) is reserved, but clearedTouchedSet clears only the
    // first dbmTouchedWords(dim) words.
    return sizeof(uint32_t) * (dbmTouchedWords(dim) + 1);
}

uint32_t* clearedTouchedSet(void* memory, uint32_t dim) {
    uint32_t* touched = static_cast<uint32_t*>(memory);
    fillWords(touched, dbmTouchedWords(dim), 0);
    return touched;
}

} // namespace

bool dbmComputeClosure(RawBound* dbm, uint32_t dim) {
    if (dim <= 1) {
        return true;
    }
    // Runs a pivot step for every clock in increasing order; the first empty diagonal stops the
    // loop.
    for (uint32_t k = 0; k < dim; ++k) {
        if (!closeThroughPivot(dbm, dim, k)) {
            return false;
        }
    }
    return true;
}

bool dbmCloseTouched(RawBound* dbm, uint32_t dim, const uint32_t* touched) {
    if (dim <= 1) {
        return true;
    }
    for (uint32_t k = 0; k < dim; ++k) {
        // Pivots whose bit is clear are skipped, so only clocks marked by dbmTightenBound or
        // dbmIntersectWith are closed through.
        if (testBit(touched, k) && !closeThroughPivot(dbm, dim, k)) {
            return false;
        }
    }
    return true;
}

bool dbmCloseThroughClock(RawBound* dbm, uint32_t dim, uint32_t k) {
    assert(k < dim);
    return closeThroughPivot(dbm, dim, k);
}

void dbmCloseAfterTightening(RawBound* dbm, uint32_t dim, uint32_t i, uint32_t j) {
    // With fewer than three clocks there is no third clock k for a path i -> j -> k, so nothing is
    // relaxed.
    if (dim < 3) {
        return;
    }
    assert(i != j && i < dim && j < dim);
    // Read after the caller has written the new bound, so [i][j] must already hold the tightened
    // value.
    const RawBound tightened = dbm[static_cast<size_t>(i) * dim + j];
    const RawBound* rowJ = rowOf(dbm, dim, j);
    // Paths i -> j -> k.
    relaxRowThroughPivot(rowOf(dbm, dim, i), rowJ, tightened, dim);
    // Paths s -> i -> j, and then s -> i -> j -> k for the rows that improved.
    for (uint32_t s = 0; s < dim; ++s) {
        RawBound* row = rowOf(dbm, dim, s);
        // A row that cannot reach i gains nothing from the new edge.
        if (!boundIsFinite(row[i])) {
            continue;
        }
        const RawBound throughJ = addBounds(row[i], tightened);
        // The s != j test keeps the diagonal [j][j] from being overwritten by the cycle j -> i ->
        // j.
        if (throughJ < row[j] && s != j) {
            row[j] = throughJ;
            relaxRowThroughPivot(row, rowJ, throughJ, dim);
        }
    }
}

bool dbmTightenBound(RawBound* dbm, uint32_t dim, uint32_t i, uint32_t j, RawBound b,
                     uint32_t* touched) {
    assert(i < dim && j < dim);
    RawBound& entry = dbm[static_cast<size_t>(i) * dim + j];
    // A bound that is not tighter is ignored, so duplicate or looser constraints cost nothing and
    // mark nothing.
    if (b >= entry) {
        return true;
    }
    entry = b;
    // On failure the tightened entry stays written and neither clock is marked.
    if (dbm[static_cast<size_t>(j) * dim + i] <= negateBound(b)) {
        return false;
    }
    setBit(touched, i);
    setBit(touched, j);
    return true;
}

bool dbmConstrainAndClose(RawBound* dbm, uint32_t dim, uint32_t i, uint32_t j, RawBound b) {
    assert(i < dim && j < dim);
    RawBound& entry = dbm[static_cast<size_t>(i) * dim + j];
    if (b >= entry) {
        return true;
    }
    entry = b;
    if (dbm[static_cast<size_t>(j) * dim + i] <= negateBound(b)) {
        // Leaves -1 on the diagonal [i][i] before answering false.
        dbm[static_cast<size_t>(i) * dim + i] = -1;
        return false;
    }
    dbmCloseAfterTightening(dbm, dim, i, j);
    return true;
}

bool dbmConstrainMany(RawBound* dbm, uint32_t dim, const Constraint* constraints, uint32_t n) {
    if (n == 0) {
        return true;
    }
    // The touched set lives in this frame and is released on return.
    uint32_t* touched = clearedTouchedSet(alloca(touchedBytes(dim)), dim);
    for (uint32_t c = 0; c < n; ++c) {
        const Constraint& constraint = constraints[c];
        if (!dbmTightenBound(dbm, dim, static_cast<uint32_t>(constraint.i),
                             static_cast<uint32_t>(constraint.j), constraint.bound, touched)) {
            return false;
        }
    }
    return dbmCloseTouched(dbm, dim, touched);
}

bool dbmConstrainManyIndexed(RawBound* dbm, uint32_t dim, const uint32_t* index,
                             const Constraint* constraints, uint32_t n) {
    if (n == 0) {
        return true;
    }
    uint32_t* touched = clearedTouchedSet(alloca(touchedBytes(dim)), dim);
    for (uint32_t c = 0; c < n; ++c) {
        const Constraint& constraint = constraints[c];
        // Constraint indices are mapped through index[] first, so index must cover every
        // constraint.i and constraint.j.
        if (!dbmTightenBound(dbm, dim, index[constraint.i], index[constraint.j], constraint.bound,
                             touched)) {
            return false;
        }
    }
    return dbmCloseTouched(dbm, dim, touched);
}

bool dbmIntersectWith(RawBound* dst, const RawBound* src, uint32_t dim) {
    if (dim <= 1) {
        return true;
    }
    uint32_t* touched = clearedTouchedSet(alloca(touchedBytes(dim)), dim);
    bool tightened = false;
    for (uint32_t i = 0; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            const size_t ij = static_cast<size_t>(i) * dim + j;
            const RawBound b = src[ij];
            // This keeps the pointwise minimum of the two matrices, changing only the entries
            // where src is tighter.
            if (b >= dst[ij]) {
                continue;
            }
            dst[ij] = b;
            if (dst[static_cast<size_t>(j) * dim + i] <= negateBound(b)) {
                dst[static_cast<size_t>(i) * dim + i] = -1;
                return false;
            }
            setBit(touched, i);
            setBit(touched, j);
            tightened = true;
        }
    }
    // Closure runs only when at least one entry changed, and then only through the marked clocks.
    return !tightened || dbmCloseTouched(dst, dim, touched);
}

bool dbmHaveIntersection(const RawBound* a, const RawBound* b, uint32_t dim) {
    assert(dim >= 2);
    for (uint32_t i = 1; i < dim; ++i) {
        for (uint32_t j = 0; j < i; ++j) {
            const size_t ij = static_cast<size_t>(i) * dim + j;
            const size_t ji = static_cast<size_t>(j) * dim + i;
            // For each pair of clocks, both directions are checked. A finite entry of one matrix,
            // set against the reverse entry of the other at or below its negation, answers false.
            if (boundIsFinite(b[ij]) && a[ji] <= negateBound(b[ij])) {
                return false;
            }
            if (boundIsFinite(a[ij]) && b[ji] <= negateBound(a[ij])) {
                return false;
            }
        }
    }
    return true;
}
