/*
 * Builds diagrams from zones. makeConstraintNode makes one difference-level node that bounds a
 * pair of clocks. cddMakeFromDbm stacks such nodes from the last level up to level 0, one for each
 * clock pair whose upper or lower bound is kept in the zone's minimal graph. Each new node is
 * built on top of the diagram made so far. That diagram holds a reference while the node is made
 * and drops it once the node is referenced.
 */
#include <vector>

#include "diagrams/interval_constraint.h"
#include "diagrams/operation_frame.h"
#include "zones/bit_matrix.h"

namespace cdd {

CddRef makeConstraintNode(int level, bool hasLower, RawBound lower, RawBound upper, CddRef below) {
    ChildList list;
    uint32_t bit = 0;
    // With a lower bound, the node has false up to lower, then below up to upper, then false above
    // upper. The third interval is left out when upper is infinite.
    if (hasLower) {
        list.push(cddFalse, lower);
        list.push(below, upper);
        if (upper != BOUND_INFINITY) {
            list.push(cddFalse, BOUND_INFINITY);
        }
    } else {
        // Without a lower bound, below's complement bit is factored out and put back on the
        // result, so the node's first child is stored uncomplemented.
        bit = below & 1u;
        list.push(below ^ bit, upper);
        list.push(cddFalse ^ bit, BOUND_INFINITY);
    }
    CddRef result = makeIntervalFrom(level, list) ^ bit;
    list.finish();
    return result;
}

CddRef cddMakeFromDbm(const RawBound* dbm, int dim) {
    assert(package.initialised && dim >= 1);
    StackTopGuard guard;
    uint32_t d = static_cast<uint32_t>(dim);
    // Only edges of the minimal graph become nodes; the other bounds follow from these in the
    // closed zone.
    std::vector<uint32_t> bits(dbmMinimalGraphWords(d));
    dbmComputeMinimalGraph(dbm, d, bits.data());
    CddRef result = cddTrue;
    for (int level = package.levelCount - 1; level >= 0; --level) {
        const CddLevel& record = package.levels[static_cast<size_t>(level)];
        // Skips non-difference levels and clock pairs that lie outside this zone's dim.
        if (record.type != 0 || record.i >= dim || record.j >= dim) {
            continue;
        }
        uint32_t i = static_cast<uint32_t>(record.i);
        uint32_t j = static_cast<uint32_t>(record.j);
        // The entry at (j, i) bounds x_j - x_i, so its negation is the lower bound on x_i - x_j.
        // An infinite (j, i) becomes MINUS_INFINITY.
        bool lowerKept = testBit(bits.data(), j * d + i);
        bool upperKept = testBit(bits.data(), i * d + j);
        if (!lowerKept && !upperKept) {
            continue;
        }
        RawBound upper = upperKept ? dbm[i * d + j] : BOUND_INFINITY;
        RawBound lowerEntry = dbm[j * d + i];
        RawBound lower = lowerEntry == BOUND_INFINITY ? MINUS_INFINITY : negateBound(lowerEntry);
        // result holds one reference from here on: it guards the diagram
        // built so far while the next node is made on top of it.
        CddRef node;
        try {
            node = makeConstraintNode(level, lowerKept, lower, upper, result);
        } catch (...) {
            // On failure, the reference held by result is released before rethrowing, so the
            // partly built diagram is not kept alive.
            cddReleaseNode(result);
            throw;
        }
        // The new node is referenced before the previous diagram's reference is dropped, so the
        // diagram below stays held.
        cddReference(node);
        cddDropTemporary(result);
        result = node;
    }
    // The final reference is dropped back to a temporary, so, like any operation's result, the
    // caller must hold it before the next operation.
    cddDropTemporary(result);
    return result;
}

} // namespace cdd
