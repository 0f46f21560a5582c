#include "diagrams/operation_frame.h"
#include "diagrams/path_graph.h"

namespace cdd {

namespace {

class InfeasiblePathRemover {
  public:
    explicit InfeasiblePathRemover(int clocks) : graph_(clocks) {}

    CddRef reduce(CddRef r) {
        if (cddIsTerminal(r)) {
            return r;
        }
        CddNode* node = nodeAt(r);
        uint32_t level = levelOf(node);
        if (isBoolLevel(level)) {
            return reduceBoolean(node, level, r & 1u);
        }
        return reduceDifference(r, node, level);
    }

  private:
    CddRef reduceBoolean(CddNode* node, uint32_t level, uint32_t bit) {
        const CddRef* children = boolChildrenOf(node);
        CddRef high = children[1] ^ bit;
        HeldRef low(reduce(children[0] ^ bit));
        CddRef reducedHigh = reduce(high);
        CddRef result = cddMakeBoolNode(static_cast<int>(level), low.get(), reducedHigh);
        low.drop();
        return result;
    }

    // To add upper u is the edge i -> j of weight u; to add lower after g is
    // the edge j -> i of weight 1 - g.
    bool addUpper(int i, int j, RawBound u) {
        graph_.addEdge(i, j, u);
        return graph_.propagate();
    }
    bool addLower(int i, int j, RawBound g) {
        graph_.addEdge(j, i, negateBound(g));
        return graph_.propagate();
    }

    CddRef reduceDifference(CddRef r, CddNode* node, uint32_t level) {
        const CddLevel& record = package.levels[level];
        int i = record.i;
        int j = record.j;
        uint32_t bit = r & 1u;
        const CddPair* pairs = pairsOf(node);
        int n = intervalCountOf(node);
        bool changed = false;
        // The first interval that a satisfiable path reaches.
        int k = 0;
        while (!addUpper(i, j, pairs[k].upper)) {
            graph_.removeLastEdge(i);
            changed = true;
            if (++k == n - 1) {
                return reduce(pairs[k].child ^ bit);
            }
        }
        ChildList list;
        // An exception leaves edges behind; the graph dies with the call.
        CddRef first = reduce(pairs[k].child ^ bit);
        graph_.removeLastEdge(i);
        uint32_t firstBit = first & 1u;
        list.push(first ^ firstBit, BOUND_INFINITY);
        changed = changed || first != (pairs[k].child ^ bit);
        CddRef previous = first;
        for (++k; k < n; ++k) {
            RawBound g = pairs[k - 1].upper;
            if (!addLower(i, j, g)) {
                graph_.removeLastEdge(j);
                changed = true;
                break; // the last kept interval reaches to infinity
            }
            CddRef child = pairs[k].child ^ bit;
            CddRef m;
            if (pairs[k].upper != BOUND_INFINITY) {
                // No propagation here: the path's values for x_i - x_j form
                // one interval that already reaches below g, so u cannot
                // contradict it.
                graph_.addEdge(i, j, pairs[k].upper);
                m = reduce(child);
                graph_.removeLastEdge(i);
            } else {
                m = reduce(child);
            }
            changed = changed || m != child;
            if (m != previous) {
                list.setLastUpper(g);
                list.push(m ^ firstBit, BOUND_INFINITY);
                previous = m;
            }
            graph_.removeLastEdge(j);
        }
        CddRef result = changed ? makeIntervalFrom(static_cast<int>(level), list) ^ firstBit : r;
        list.finish();
        return result;
    }

    PathGraph graph_;
};

} // namespace

CddRef cddRemoveInfeasiblePaths(CddRef cdd) {
    assert(package.initialised && cdd != cddNull);
    StackTopGuard guard;
    InfeasiblePathRemover remover(package.clockCount);
    return remover.reduce(cdd);
}

} // namespace cdd
