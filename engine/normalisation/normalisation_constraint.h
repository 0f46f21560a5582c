#ifndef ENGINE_NORMALISATION_NORMALISATION_CONSTRAINT_H
#define ENGINE_NORMALISATION_NORMALISATION_CONSTRAINT_H

#include "zones/dbm.h"

#include <cstddef>
#include <cstdint>

// Difference constraints x_i - x_j bounded by b as the difference normalisation
// uses them: the side of a constraint a zone lies on, splitting along it and
// putting an extrapolated zone back on its side. Zones are closed, non-empty
// dim x dim matrices; raw bounds are compared as signed numbers.

// The complement {j, i, 1 - b}: the valuations outside c.
inline Constraint complementOf(const Constraint& c) {
    return Constraint{c.j, c.i, negateBound(c.bound)};
}

// c when the zone lies within c or not within its complement, else the complement.
Constraint orientConstraint(const RawBound* dbm, uint32_t dim, const Constraint& c);

// Tightens the zone with c and re-closes it; false when it became empty.
bool applyConstraint(RawBound* dbm, uint32_t dim, const Constraint& c);

// Whether the zone has valuations on both sides of c.
bool zoneStraddles(const RawBound* dbm, uint32_t dim, const Constraint& c);

// Extrapolates the zone by the per-clock maxima (dbmExtrapolateMaxBounds), then
// returns it to the side of every constraint it was on before. oriented is
// scratch of n entries, written here.
void extrapolateKeepingSides(RawBound* dbm, uint32_t dim, const int32_t* maxBounds,
                             const Constraint* constraints, size_t n, Constraint* oriented);

#endif
