#ifndef ENGINE_DEADLOCK_DEADLOCK_COVER_H
#define ENGINE_DEADLOCK_DEADLOCK_COVER_H

#include "zones/dbm.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Whether the closed zone wide includes the closed, non-empty zone narrow
// (both of dimension dim): no bound of narrow is looser than wide's.
bool zoneIncludes(const RawBound* wide, const RawBound* narrow, uint32_t dim);

// Decides on zones alone whether a zone lies within the union of other
// zones: the zone is cut, zone by zone, into disjoint pieces outside each
// one (one piece per bound of that zone that cuts), and is covered when no
// piece outlives the list. The work is bounded: past the budget of pieces the
// answer is undecided. The scratch matrices keep their capacity from one
// test to the next.
class ZoneUnionCover {
  public:
    enum class Answer { covered, notCovered, undecided };

    // Every matrix closed and non-empty, of dimension dim; zones holds count
    // matrices one after another.
    Answer test(const RawBound* zone, const RawBound* zones, size_t count, uint32_t dim);

    // The most pieces one test may make.
    static constexpr size_t PIECE_BUDGET = 256;

  private:
    // Pushes a copy of the matrix with the index of the first zone still to
    // be tried on it.
    void push(const RawBound* matrix, size_t next);

    std::vector<RawBound> matrices;
    std::vector<size_t> nextZone;
    std::vector<RawBound> scratch;
    size_t entries = 0;
};

#endif
