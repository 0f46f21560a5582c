/*
 * Implements the difference-constraint helpers over a flat, row-major zone matrix. The side a zone
 * lies on comes from two entries, (i, j) and (j, i), compared with the bound and with its
 * negation. Applying a constraint tightens the zone and re-closes it. extrapolateKeepingSides
 * records every side before widening and re-imposes the sides afterwards, so extrapolation never
 * carries a zone across a constraint it lay on one side of.
 */
#include "engine/normalisation/normalisation_constraint.h"

#include <cassert>

namespace {

// Entry (i, j) sits at i * dim + j and holds the zone's bound on x_i - x_j.
RawBound entry(const RawBound* dbm, uint32_t dim, int32_t i, int32_t j) {
    return dbm[static_cast<uint32_t>(i) * dim + static_cast<uint32_t>(j)];
}

} // namespace

Constraint orientConstraint(const RawBound* dbm, uint32_t dim, const Constraint& c) {
    assert(static_cast<uint32_t>(c.i) < dim && static_cast<uint32_t>(c.j) < dim &&
           "constraint clock outside the zone");
    // A straddling zone fails the first test but passes the second, so it is oriented to c itself.
    if (entry(dbm, dim, c.i, c.j) <= c.bound || entry(dbm, dim, c.j, c.i) > negateBound(c.bound)) {
        return c;
    }
    return complementOf(c);
}

bool applyConstraint(RawBound* dbm, uint32_t dim, const Constraint& c) {
    return dbmConstrainAndClose(dbm, dim, static_cast<uint32_t>(c.i), static_cast<uint32_t>(c.j),
                                c.bound);
}

bool zoneStraddles(const RawBound* dbm, uint32_t dim, const Constraint& c) {
    assert(static_cast<uint32_t>(c.i) < dim && static_cast<uint32_t>(c.j) < dim &&
           "constraint clock outside the zone");
    // Both tests must fail: the zone reaches beyond b on x_i - x_j and beyond the complement's
    // bound on x_j - x_i.
    return entry(dbm, dim, c.i, c.j) > c.bound && entry(dbm, dim, c.j, c.i) > negateBound(c.bound);
}

void extrapolateKeepingSides(RawBound* dbm, uint32_t dim, const int32_t* maxBounds,
                             const Constraint* constraints, size_t n, Constraint* oriented) {
    for (size_t k = 0; k < n; ++k) {
        // The sides are read before the widening, because afterwards the zone may reach across
        // constraints it lay on one side of.
        oriented[k] = orientConstraint(dbm, dim, constraints[k]);
    }
    dbmExtrapolateMaxBounds(dbm, dim, maxBounds);
    for (size_t k = 0; k < n; ++k) {
        // The zone met every oriented constraint before it was widened, so it
        // cannot become empty here.
        [[maybe_unused]] const bool nonEmpty = applyConstraint(dbm, dim, oriented[k]);
        assert(nonEmpty && "re-applied side constraint emptied an extrapolated zone");
    }
}
