#include "foundation/words.h"
#include "zones/bit_matrix.h"
#include "zones/dbm.h"
#include "zones/encoded_format.h"
#include "zones/fatal_error.h"

#include <alloca.h>
#include <bit>
#include <cassert>
#include <cstddef>
#include <optional>

using namespace encoded;

namespace {

const char READ_MESSAGE[] =
    "\x1b[1;31mTIVANE 3.5.5 fatal error: invalid encoded DBM to read\x1b[0;0m\n";
const char COMPARE_MESSAGE[] =
    "\x1b[1;31mTIVANE 3.5.5 fatal error: invalid encoded DBM to compare with\x1b[0;0m\n";
const char RELATION_MESSAGE[] =
    "\x1b[1;31mTIVANE 3.5.5 fatal error: invalid encoded DBM to compute relation with\x1b[0;0m\n";

void refuseInvalidLayout(uint32_t header, const char* message) {
    if (layoutOf(header) == INVALID) {
        dbmFatalError(message);
    }
}

// Bits per pair index; the unused width code 3 is read as the widest.
uint32_t indexBitsOf(uint32_t header) {
    const uint32_t bits = pairIndexBits(header);
    assert(bits <= 16);
    return bits <= 16 ? bits : 16;
}

// Calls visit(bound, i, j) for the stored constraints of a minimal form in stored order until
// visit answers false; answers whether every call answered true. A position outside the matrix
// (only in a damaged zone) ends the walk with false before visit sees it.
template <class Visit>
bool forEachStored(const EncodedDBM* encoded, Visit visit) {
    const uint32_t header = encoded[0];
    const uint32_t dim = dimOf(header);
    const uint32_t count = countOf(encoded);
    const bool int16 = hasInt16(header);
    const uint32_t* bounds = payloadOf(encoded);
    const uint32_t* positions = bounds + boundWords(count, shiftOf(header));
    if (layoutOf(header) == INDEX_PAIRS) {
        const uint32_t indexBits = indexBitsOf(header);
        for (uint32_t k = 0; k < count; ++k) {
            uint32_t i = 0;
            uint32_t j = 0;
            storedPair(positions, indexBits, k, i, j);
            if (i >= dim || j >= dim || !visit(storedBound(bounds, int16, k), i, j)) {
                return false;
            }
        }
        return true;
    }
    const uint32_t words = dbmMinimalGraphWords(dim);
    uint32_t k = 0;
    for (uint32_t w = 0; w < words && k < count; ++w) {
        for (uint32_t rest = positions[w]; rest != 0 && k < count; rest &= rest - 1, ++k) {
            const uint32_t index = 32 * w + static_cast<uint32_t>(std::countr_zero(rest));
            if (index / dim >= dim ||
                !visit(storedBound(bounds, int16, k), index / dim, index % dim)) {
                return false;
            }
        }
    }
    return true;
}

// Calls visit(bound, index) for the off-diagonal entries of a full copy in row-major order
// until visit answers false; answers whether every call answered true.
template <class Visit>
bool forEachCopied(const EncodedDBM* encoded, Visit visit) {
    const uint32_t header = encoded[0];
    const uint32_t dim = dimOf(header);
    const bool int16 = hasInt16(header);
    const uint32_t* bounds = encoded + 1;
    uint32_t k = 0;
    for (uint32_t i = 0; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            if (i != j &&
                !visit(storedBound(bounds, int16, k++), static_cast<size_t>(i) * dim + j)) {
                return false;
            }
        }
    }
    return true;
}

// The closed matrix of a valid encoded zone of dimension 2 or more.
void decode(RawBound* out, const EncodedDBM* encoded) {
    const uint32_t dim = dimOf(encoded[0]);
    if (!isMinimal(encoded[0])) {
        for (uint32_t i = 0; i < dim; ++i) {
            out[static_cast<size_t>(i) * dim + i] = BOUND_LE_ZERO;
        }
        forEachCopied(encoded, [&](RawBound b, size_t index) {
            out[index] = b;
            return true;
        });
        return;
    }
    dbmInitUniverse(out, dim);
    if (countOf(encoded) == 0) {
        return;
    }
    forEachStored(encoded, [&](RawBound b, uint32_t i, uint32_t j) {
        out[static_cast<size_t>(i) * dim + j] = b;
        return true;
    });
    dbmComputeClosure(out, dim);
}

// The relation of dbm to a full copy, as dbmCompareRelation over the off-diagonal entries.
DBMRelation relationToFullCopy(const RawBound* dbm, const EncodedDBM* encoded) {
    DBMRelation relation = DBM_RELATION_EQUAL;
    const bool consistent = forEachCopied(encoded, [&](RawBound b, size_t index) {
        if (dbm[index] == b) {
            return true;
        }
        const DBMRelation direction = dbm[index] > b ? DBM_RELATION_SUPERSET : DBM_RELATION_SUBSET;
        if (relation != DBM_RELATION_EQUAL && relation != direction) {
            return false;
        }
        relation = direction;
        return true;
    });
    return consistent ? relation : DBM_RELATION_DIFFERENT;
}

bool equalsFullCopy(const RawBound* dbm, const EncodedDBM* encoded) {
    return forEachCopied(encoded, [&](RawBound b, size_t index) { return dbm[index] == b; });
}

// Equality of a minimal form with the zone whose minimal graph (implied lower bounds dropped)
// is bits with count constraints.
bool equalsMinimalForm(const RawBound* dbm, uint32_t dim, const uint32_t* bits, uint32_t count,
                       const EncodedDBM* encoded) {
    if (isUniverseForm(encoded)) {
        return dbmIsUniverse(dbm, dim);
    }
    if (countOf(encoded) != count) {
        return false;
    }
    if (layoutOf(encoded[0]) == BIT_MATRIX) {
        const uint32_t* storedBits = payloadOf(encoded) + boundWords(count, shiftOf(encoded[0]));
        if (!equalWords(storedBits, bits, dbmMinimalGraphWords(dim))) {
            return false;
        }
    }
    return forEachStored(encoded, [&](RawBound b, uint32_t i, uint32_t j) {
        return testBit(bits, i * dim + j) && dbm[static_cast<size_t>(i) * dim + j] == b;
    });
}

// Whether the header matches the one-clock zone dbm of dimension dim.
bool isOneClockMatch(const RawBound* dbm, uint32_t dim) {
    return dim == 1 && dbm[0] == BOUND_LE_ZERO;
}

// The equality answers that need no minimal graph of the matrix: a one-clock
// header, another dimension, or a stored full copy. None for a minimal form.
std::optional<bool> equalsWithoutGraph(const RawBound* dbm, uint32_t dim,
                                       const EncodedDBM* encoded) {
    const uint32_t header = encoded[0];
    if (header == 1) {
        return isOneClockMatch(dbm, dim);
    }
    if (dimOf(header) != dim) {
        return false;
    }
    refuseInvalidLayout(header, COMPARE_MESSAGE);
    if (!isMinimal(header)) {
        return equalsFullCopy(dbm, encoded);
    }
    return std::nullopt;
}

} // namespace

uint32_t dbmReadEncoded(RawBound* out, const EncodedDBM* encoded) {
    const uint32_t header = encoded[0];
    if (header <= 1) {
        if (header == 1) {
            out[0] = BOUND_LE_ZERO;
        }
        return header;
    }
    refuseInvalidLayout(header, READ_MESSAGE);
    const uint32_t dim = dimOf(header);
    if (dim == 1) {
        out[0] = BOUND_LE_ZERO;
    } else if (dim >= 2) {
        decode(out, encoded);
    }
    return dim;
}

bool dbmEqualsEncoded(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded) {
    if (std::optional<bool> answer = equalsWithoutGraph(dbm, dim, encoded)) {
        return *answer;
    }
    if (isUniverseForm(encoded)) {
        return dbmIsUniverse(dbm, dim);
    }
    uint32_t* bits =
        static_cast<uint32_t*>(alloca(sizeof(uint32_t) * (dbmMinimalGraphWords(dim) + 1)));
    uint32_t count = dbmComputeMinimalGraph(dbm, dim, bits);
    count = dbmDropImpliedLowerBounds(dbm, dim, bits, count);
    return equalsMinimalForm(dbm, dim, bits, count, encoded);
}

bool dbmEqualsEncodedMinimal(const RawBound* dbm, uint32_t dim, uint32_t* bits, uint32_t* count,
                             const EncodedDBM* encoded) {
    if (dim > 1) {
        *count = dbmDropImpliedLowerBounds(dbm, dim, bits, *count);
    }
    if (std::optional<bool> answer = equalsWithoutGraph(dbm, dim, encoded)) {
        return *answer;
    }
    return equalsMinimalForm(dbm, dim, bits, *count, encoded);
}

namespace {

// The exact relation of a closed zone to a stored minimal form where one pass over the stored
// constraints decides it, else nothing. The stored bounds are entries of the closed stored zone,
// so an entry of dbm above one shows that dbm is not inside it, and one below shows that it is
// not inside dbm; dbm within every stored bound lies inside the stored zone.
std::optional<DBMRelation> relationFromStoredBounds(const RawBound* dbm, uint32_t dim,
                                                    const EncodedDBM* encoded) {
    bool looser = false;
    bool tighter = false;
    const bool walked = forEachStored(encoded, [&](RawBound b, uint32_t i, uint32_t j) {
        const RawBound d = dbm[static_cast<size_t>(i) * dim + j];
        looser = looser || d > b;
        tighter = tighter || d < b;
        return !(looser && tighter);
    });
    if (looser && tighter) {
        return DBM_RELATION_DIFFERENT;
    }
    if (walked && tighter) {
        return DBM_RELATION_SUBSET;
    }
    return std::nullopt;
}

} // namespace

DBMRelation dbmRelationToEncoded(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded,
                                 RawBound* scratch) {
    const uint32_t header = encoded[0];
    if (header == 1 || dimOf(header) != dim) {
        if (header == 1 && isOneClockMatch(dbm, dim)) {
            return scratch != nullptr ? DBM_RELATION_EQUAL : DBM_RELATION_SUBSET;
        }
        return DBM_RELATION_DIFFERENT;
    }
    refuseInvalidLayout(header, RELATION_MESSAGE);
    if (!isMinimal(header)) {
        const DBMRelation relation = relationToFullCopy(dbm, encoded);
        if (scratch != nullptr) {
            return relation;
        }
        return (relation & DBM_RELATION_SUBSET) != 0 ? DBM_RELATION_SUBSET : DBM_RELATION_DIFFERENT;
    }
    if (scratch != nullptr) {
        if (std::optional<DBMRelation> answer = relationFromStoredBounds(dbm, dim, encoded)) {
            return *answer;
        }
        decode(scratch, encoded);
        return dbmCompareRelation(dbm, scratch, dim);
    }
    if (isUniverseForm(encoded)) {
        return DBM_RELATION_SUBSET;
    }
    const bool inside = forEachStored(encoded, [&](RawBound b, uint32_t i, uint32_t j) {
        return b >= dbm[static_cast<size_t>(i) * dim + j];
    });
    return inside ? DBM_RELATION_SUBSET : DBM_RELATION_DIFFERENT;
}

void dbmUnionWithEncoded(RawBound* dbm, uint32_t dim, const EncodedDBM* encoded,
                         RawBound* scratch) {
    if (dim < 2) {
        return;
    }
    assert(dimOf(encoded[0]) == dim);
    if (!isMinimal(encoded[0])) {
        forEachCopied(encoded, [&](RawBound b, size_t index) {
            if (b > dbm[index]) {
                dbm[index] = b;
            }
            return true;
        });
        return;
    }
    if (countOf(encoded) == 0) {
        dbmInitUniverse(dbm, dim);
        return;
    }
    assert(scratch != nullptr);
    decode(scratch, encoded);
    dbmComputeConvexUnion(dbm, scratch, dim);
}

uint32_t dbmEncodedFormCode(const EncodedDBM* encoded) {
    static constexpr uint32_t codes[8] = {1, 4, 7, 7, 2, 5, 3, 6};
    return encoded[0] == 1 ? 0 : codes[(encoded[0] >> 16) & 7];
}

bool dbmEqualsEncodedDecoded(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded,
                             RawBound* scratch) {
    const uint32_t header = encoded[0];
    if (header == 1) {
        return isOneClockMatch(dbm, dim);
    }
    if (dimOf(header) != dim) {
        return false;
    }
    refuseInvalidLayout(header, COMPARE_MESSAGE);
    if (!isMinimal(header)) {
        return equalsFullCopy(dbm, encoded);
    }
    if (dim < 2) {
        return dim == 0 || isOneClockMatch(dbm, dim);
    }
    assert(scratch != nullptr);
    decode(scratch, encoded);
    const size_t words = static_cast<size_t>(dim) * dim;
    return equalWords(reinterpret_cast<const uint32_t*>(dbm),
                      reinterpret_cast<const uint32_t*>(scratch), static_cast<uint32_t>(words));
}

DBMRelation dbmRelationToEncodedCheapFirst(const RawBound* dbm, uint32_t dim,
                                           const EncodedDBM* encoded, RawBound* scratch) {
    const DBMRelation cheap = dbmRelationToEncoded(dbm, dim, encoded, nullptr);
    if (scratch == nullptr || encoded[0] == 1 || !isMinimal(encoded[0]) ||
        cheap == DBM_RELATION_SUBSET) {
        return cheap;
    }
    return dbmRelationToEncoded(dbm, dim, encoded, scratch);
}
