#include <vector>

#include "diagrams/interval_constraint.h"
#include "diagrams/operation_frame.h"

namespace cdd {

namespace {

// One step of the path taken: the level and the interval, or the branch of a
// boolean level.
struct PathStep {
    int level;
    bool hasLower;
    RawBound lower; // complement of the previous upper bound
    RawBound upper;
    bool high; // boolean levels: the branch taken
};

// Walks the first path to cddTrue, tightening the zone along it; answers
// whether the zone stayed non-empty.
bool walkFirstPath(CddRef cdd, RawBound* dbm, uint32_t dim, std::vector<PathStep>& path) {
    std::vector<uint32_t> touched(dbmTouchedWords(dim), 0);
    bool feasible = true;
    CddRef r = cdd;
    while (!cddIsTerminal(r)) {
        CddNode* node = nodeAt(r);
        uint32_t level = levelOf(node);
        uint32_t bit = r & 1u;
        if (isBoolLevel(level)) {
            const CddRef* children = boolChildrenOf(node);
            bool high = (children[0] ^ bit) == cddFalse;
            path.push_back(PathStep{static_cast<int>(level), false, 0, 0, high});
            r = children[high ? 1 : 0] ^ bit;
            continue;
        }
        const CddLevel& record = package.levels[level];
        assert(static_cast<uint32_t>(record.i) < dim && static_cast<uint32_t>(record.j) < dim);
        uint32_t i = static_cast<uint32_t>(record.i);
        uint32_t j = static_cast<uint32_t>(record.j);
        const CddPair* pairs = pairsOf(node);
        PathStep step{static_cast<int>(level), false, 0, pairs[0].upper, false};
        int taken = 0;
        if ((pairs[0].child ^ bit) == cddFalse) {
            taken = 1;
            step = PathStep{static_cast<int>(level), true, pairs[0].upper, pairs[1].upper, false};
            feasible =
                dbmTightenBound(dbm, dim, j, i, negateBound(pairs[0].upper), touched.data()) &&
                feasible;
        }
        feasible = dbmTightenBound(dbm, dim, i, j, pairs[taken].upper, touched.data()) && feasible;
        path.push_back(step);
        r = pairs[taken].child ^ bit;
    }
    assert(r == cddTrue);
    return dbmCloseTouched(dbm, dim, touched.data()) && feasible;
}

// The diagram of the path itself, built from its deepest step up.
CddRef makePathDiagram(const std::vector<PathStep>& path) {
    CddRef result = cddTrue;
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
        CddRef node;
        try {
            if (isBoolLevel(static_cast<uint32_t>(step->level))) {
                node = step->high ? cddMakeBoolNode(step->level, cddFalse, result)
                                  : cddMakeBoolNode(step->level, result, cddFalse);
            } else {
                // The step's lower is the previous upper bound; the node wants
                // it as written for its first interval.
                node = makeConstraintNode(step->level, step->hasLower, step->lower, step->upper,
                                          result);
            }
        } catch (...) {
            cddReleaseNode(result);
            throw;
        }
        cddReference(node);
        cddDropTemporary(result);
        result = node;
    }
    cddDropTemporary(result);
    return result;
}

} // namespace

CddRef cddExtractDbm(CddRef cdd, RawBound* dbm, int dim) {
    assert(package.initialised && cdd != cddNull && dim >= 1);
    StackTopGuard guard;
    uint32_t d = static_cast<uint32_t>(dim);
    dbmInitUniverse(dbm, d);
    // True has the universe as its first zone and loses it like any other
    // diagram; only false has nothing to take away.
    if (cdd == cddFalse) {
        return cdd;
    }
    std::vector<PathStep> path;
    CddRef zone;
    if (walkFirstPath(cdd, dbm, d, path)) {
        zone = cddMakeFromDbm(dbm, dim);
    } else {
        // An infeasible path describes no zone: mark the matrix empty and
        // take the path itself out, so that repeated extraction still ends.
        dbm[0] = -1;
        zone = makePathDiagram(path);
    }
    HeldRef held(zone);
    CddRef result = cddApplyOperation(cdd, cddNegate(zone), CDD_AND);
    // The zone's diagram belongs to nobody once the difference is made.
    held.release();
    // The remainder may have been the zone's complement itself.
    reviveIfDead(result);
    return result;
}

} // namespace cdd
