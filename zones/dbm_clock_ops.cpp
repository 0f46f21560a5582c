/*
 * Clock updates on a zone, done by rewriting the rows and columns of the clock concerned in raw
 * units. Copy, shift and offset assignment all go through one helper that rebuilds clock x from a
 * source clock moved by twice the value. Only dbmRelaxUpperBounds re-closes afterwards.
 */
#include "zones/dbm.h"

#include <cassert>
#include <cstddef>

namespace {

RawBound& at(RawBound* dbm, uint32_t dim, uint32_t i, uint32_t j) {
    return dbm[static_cast<size_t>(i) * dim + j];
}

// A finite bound moved by delta (raw, wrapping); the unbounded entry stays unbounded.
RawBound shifted(RawBound b, uint32_t delta) {
    // The finiteness check keeps BOUND_INFINITY from being shifted into a finite value.
    return boundIsFinite(b) ? static_cast<RawBound>(static_cast<uint32_t>(b) + delta)
                            : BOUND_INFINITY;
}

// Adding c to a constant adds 2c to its raw form, since raw = 2c + strictness bit.
uint32_t twice(int32_t value) {
    return 2u * static_cast<uint32_t>(value);
}

// Row and column x rewritten from row and column source for x := source + value.
void rewriteClock(RawBound* dbm, uint32_t dim, uint32_t x, uint32_t source, int32_t value) {
    assert(x < dim && source < dim);
    const uint32_t delta = twice(value);
    for (uint32_t k = 0; k < dim; ++k) {
        if (k != x) {
            at(dbm, dim, x, k) = shifted(at(dbm, dim, source, k), delta);
        }
    }
    for (uint32_t k = 0; k < dim; ++k) {
        if (k != x) {
            at(dbm, dim, k, x) = shifted(at(dbm, dim, k, source), 0u - delta);
        }
    }
    // The loops skip k = x, so the diagonal is set here.
    at(dbm, dim, x, x) = BOUND_LE_ZERO;
}

} // namespace

void dbmLetTimeElapse(RawBound* dbm, uint32_t dim) {
    for (uint32_t i = 1; i < dim; ++i) {
        at(dbm, dim, i, 0) = BOUND_INFINITY;
    }
}

void dbmComputePast(RawBound* dbm, uint32_t dim) {
    for (uint32_t i = 1; i < dim; ++i) {
        // Only clocks with a positive lower bound ("<= 0" or looser is left) are changed.
        if (at(dbm, dim, 0, i) >= BOUND_LE_ZERO) {
            continue;
        }
        // The new [0][i] is the tightest of "<= 0" and every [j][i], so it never exceeds "<= 0".
        RawBound lowest = BOUND_LE_ZERO;
        for (uint32_t j = 1; j < dim; ++j) {
            if (at(dbm, dim, j, i) < lowest) {
                lowest = at(dbm, dim, j, i);
            }
        }
        at(dbm, dim, 0, i) = lowest;
    }
}

void dbmResetClock(RawBound* dbm, uint32_t dim, uint32_t x, int32_t value) {
    assert(x > 0 && x < dim && value >= 0);
    const uint32_t delta = twice(value);
    // Both entries are written before the loop because it reads them at k = x: [x][x] becomes 1 -
    // delta + delta = 1, "<= 0". With value 2, [x][0] is 5 and [0][x] is -3.
    at(dbm, dim, x, 0) = static_cast<RawBound>(delta + 1u);
    at(dbm, dim, 0, x) = static_cast<RawBound>(1u - delta);
    for (uint32_t k = 1; k < dim; ++k) {
        at(dbm, dim, x, k) = shifted(at(dbm, dim, 0, k), delta);
        at(dbm, dim, k, x) = shifted(at(dbm, dim, k, 0), 0u - delta);
    }
}

void dbmFreeClock(RawBound* dbm, uint32_t dim, uint32_t x) {
    assert(x < dim);
    for (uint32_t k = 0; k < dim; ++k) {
        at(dbm, dim, x, k) = BOUND_INFINITY;
    }
    for (uint32_t k = 0; k < dim; ++k) {
        // k - x <= k - 0 once x only keeps x >= 0; for k = 0 this copies "<= 0".
        at(dbm, dim, k, x) = at(dbm, dim, k, 0);
    }
    at(dbm, dim, x, x) = BOUND_LE_ZERO;
}

void dbmRelaxUpperBounds(RawBound* dbm, uint32_t dim) {
    bool changed = false;
    for (uint32_t i = 1; i < dim; ++i) {
        RawBound& upper = at(dbm, dim, i, 0);
        if (boundIsFinite(upper)) {
            changed |= boundIsStrict(upper);
            // Setting the low bit turns "< c" (2c) into "<= c" (2c + 1), for example raw 10 into
            // 11.
            upper |= 1;
        }
    }
    if (changed) {
        dbmComputeClosure(dbm, dim);
    }
}

void dbmFreeLowerBounds(RawBound* dbm, uint32_t dim, uint32_t x) {
    assert(x < dim);
    for (uint32_t k = 0; k < dim; ++k) {
        at(dbm, dim, k, x) = at(dbm, dim, k, 0);
    }
    // The loop copied [x][0] onto the diagonal, so it is restored.
    at(dbm, dim, x, x) = BOUND_LE_ZERO;
}

void dbmCopyClock(RawBound* dbm, uint32_t dim, uint32_t x, uint32_t y) {
    if (x != y) {
        rewriteClock(dbm, dim, x, y, 0);
    }
}

void dbmShiftClock(RawBound* dbm, uint32_t dim, uint32_t x, int32_t value) {
    rewriteClock(dbm, dim, x, x, value);
}

void dbmAssignClockOffset(RawBound* dbm, uint32_t dim, uint32_t x, uint32_t y, int32_t value) {
    rewriteClock(dbm, dim, x, y, value);
}
