#include "zones/dbm.h"

#include <cstddef>

namespace {

// One bit per entry of row i but the diagonal, from bit position pos on (mod 64).
uint64_t rowBits(const RawBound* row, uint32_t dim, uint32_t i, uint32_t pos) {
    // Row 0 holds the negated lower bounds, never above "<= 0": its bit says the bound
    // is "<= 0" itself. Elsewhere the bit says the entry is above "<= 0".
    const RawBound threshold = i == 0 ? BOUND_LE_ZERO - 1 : BOUND_LE_ZERO;
    uint64_t bits = 0;
    for (uint32_t j = 0; j < dim; ++j) {
        if (j == i) {
            continue;
        }
        if (row[j] > threshold) {
            bits |= uint64_t{1} << (pos % 64);
        }
        ++pos;
    }
    return bits;
}

} // namespace

uint64_t dbmInclusionSignature(const RawBound* dbm, uint32_t dim) {
    uint64_t signature = 0;
    for (uint32_t i = 0; i < dim; ++i) {
        signature |= rowBits(dbm + static_cast<size_t>(i) * dim, dim, i, i * (dim - 1));
    }
    return signature;
}
