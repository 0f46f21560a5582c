/*
 * Decides by splitting whether a zone lies within the union of other zones. A stack holds the
 * pieces still open, each tagged with the first zone left to try. The work ends when every piece
 * lies inside some zone, when one piece escapes all of them, or when the piece budget is spent.
 */
#include "engine/deadlock/deadlock_cover.h"

#include <algorithm>

bool zoneIncludes(const RawBound* wide, const RawBound* narrow, uint32_t dim) {
    const size_t entries = static_cast<size_t>(dim) * dim;
    for (size_t k = 0; k < entries; ++k) {
        // An entry-wise comparison suffices because both matrices are closed.
        if (narrow[k] > wide[k]) {
            return false;
        }
    }
    return true;
}

void ZoneUnionCover::push(const RawBound* matrix, size_t next) {
    // Piece n is stored at n * entries, and the vector grows only past its largest use so far.
    const size_t at = nextZone.size() * entries;
    if (matrices.size() < at + entries) {
        matrices.resize(at + entries);
    }
    std::copy(matrix, matrix + entries, matrices.begin() + static_cast<std::ptrdiff_t>(at));
    nextZone.push_back(next);
}

ZoneUnionCover::Answer ZoneUnionCover::test(const RawBound* zone, const RawBound* zones,
                                            size_t count, uint32_t dim) {
    entries = static_cast<size_t>(dim) * dim;
    nextZone.clear();
    if (scratch.size() < 2 * entries) {
        scratch.resize(2 * entries);
    }
    RawBound* piece = scratch.data();
    RawBound* outside = scratch.data() + entries;
    // The whole zone counts as the first piece.
    size_t made = 1;
    push(zone, 0);
    while (!nextZone.empty()) {
        size_t k = nextZone.back();
        nextZone.pop_back();
        std::copy(matrices.begin() + static_cast<std::ptrdiff_t>(nextZone.size() * entries),
                  matrices.begin() + static_cast<std::ptrdiff_t>((nextZone.size() + 1) * entries),
                  piece);
        bool covered = false;
        for (; k < count && !covered; ++k) {
            const RawBound* other = zones + k * entries;
            if (zoneIncludes(other, piece, dim)) {
                covered = true;
                break;
            }
            std::copy(piece, piece + entries, outside);
            // This is only a disjointness test; outside is overwritten below.
            if (!dbmIntersectWith(outside, other, dim)) {
                continue; // disjoint: the next zone may cover the piece
            }
            // Cut piece by each bound of other that it exceeds: the part
            // beyond the bound goes on to the later zones, the rest stays
            // and ends inside other.
            for (uint32_t i = 0; i < dim; ++i) {
                for (uint32_t j = 0; j < dim; ++j) {
                    const RawBound b = other[i * dim + j];
                    if (i == j || !boundIsFinite(b) || piece[i * dim + j] <= b) {
                        continue;
                    }
                    std::copy(piece, piece + entries, outside);
                    // With dim 2, a piece 0 <= x <= 10 and another zone x <= 5: the part x > 5
                    // goes on to the later zones, and the piece shrinks to x <= 5.
                    if (dbmConstrainAndClose(outside, dim, j, i, negateBound(b))) {
                        if (++made > PIECE_BUDGET) {
                            return Answer::undecided;
                        }
                        push(outside, k + 1);
                    }
                    // The piece meets other, so each tightening keeps that common part, and the
                    // piece never turns empty here.
                    dbmConstrainAndClose(piece, dim, i, j, b);
                }
            }
            covered = true;
        }
        if (!covered) {
            // A piece that no remaining zone covers holds valuations outside the union.
            return Answer::notCovered;
        }
    }
    return Answer::covered;
}
