/*
 * Computes the AND or XOR of two diagrams by recursive descent through their levels, with results
 * memoised in the package's apply cache. applyRec settles constant and identical-operand cases
 * directly, puts the operands in a fixed order, consults the cache and then splits on the topmost
 * level of the two. A boolean level is split into its low and high branches. A difference level is
 * handled by merging the two operands' interval lists. Complement bits on references let OR and
 * minus be built from AND. The public entry point holds a StackTopGuard for the whole recursion.
 */
#include <algorithm>
#include <utility>

#include "diagrams/operation_frame.h"

namespace cdd {

namespace {

// Settles the cases that need no descent. For AND: a&a and a&true give a; false or a complemented
// pair gives false; true&b gives b. For XOR: equal operands give false, complemented ones give
// true, false is the identity, and true negates the other operand.
bool terminalCase(CddRef a, CddRef b, int op, CddRef& result) {
    if (op == CDD_AND) {
        if (a == b || b == cddTrue) {
            result = a;
        } else if (a == cddFalse || b == cddFalse || a == cddNegate(b)) {
            result = cddFalse;
        } else if (a == cddTrue) {
            result = b;
        } else {
            return false;
        }
        return true;
    }
    if (a == b) {
        result = cddFalse;
    } else if (a == cddNegate(b)) {
        result = cddTrue;
    } else if (a == cddFalse) {
        result = b;
    } else if (b == cddFalse) {
        result = a;
    } else if (a == cddTrue) {
        result = cddNegate(b);
    } else if (b == cddTrue) {
        result = cddNegate(a);
    } else {
        return false;
    }
    return true;
}

uint32_t cacheIndex(CddRef a, CddRef b, int op) {
    // The remainder keeps the index within 0..cacheSize-1. applyRec swaps the operands before this
    // call, so (a, b) and (b, a) share one slot.
    uint32_t h = ((a + static_cast<uint32_t>(op)) * 0xc00005u + b) * 4256249u;
    return h % package.cacheSize;
}

// The interval list of an operand at the top level: its own pairs, or the
// single interval {itself, infinity} when it lies below that level.
struct Intervals {
    const CddPair* pairs;
    uint32_t bit; // complement applied to the children read
    CddPair single;

    // An operand whose node lies below top acts as a single interval, reaching to infinity, whose
    // child is the operand itself. Its bit is 0 because r already carries its own complement.
    Intervals(CddRef r, uint32_t top) {
        CddNode* node = nodeAt(r);
        if (levelOf(node) == top) {
            pairs = pairsOf(node);
            bit = r & 1u;
        } else {
            single = CddPair{r, BOUND_INFINITY};
            pairs = &single;
            bit = 0;
        }
    }
    Intervals(const Intervals&) = delete;
    Intervals& operator=(const Intervals&) = delete;
    // Reading a child through a complemented reference complements that child.
    CddRef child(int k) const { return pairs[k].child ^ bit; }
    RawBound upper(int k) const { return pairs[k].upper; }
};

CddRef applyRec(CddRef a, CddRef b, int op);

CddRef applyDifference(CddRef a, CddRef b, int op, uint32_t top) {
    Intervals x(a, top);
    Intervals y(b, top);
    ChildList list;
    CddRef first = applyRec(x.child(0), y.child(0), op);
    // The first child's complement bit is factored out of every child pushed and put back on the
    // finished node, so the stored node's first child is never complemented. For example, if first
    // is 13, then 12 is pushed, a later child 20 is pushed as 21, and the node is returned with
    // its bit set.
    uint32_t bit = first & 1u;
    list.push(first ^ bit, BOUND_INFINITY);
    CddRef previous = first;
    int ia = 0;
    int ib = 0;
    // bound is the smallest upper bound not yet passed. Each step advances whichever operand's
    // interval ends at bound, or both on a tie. For example, with x uppers {3, inf} and y uppers
    // {5, inf}, it combines x0&y0 up to 3, then x1&y0 up to 5, then x1&y1. The loop stops at
    // BOUND_INFINITY, which ends both lists.
    RawBound bound = std::min(x.upper(0), y.upper(0));
    while (bound < BOUND_INFINITY) {
        if (x.upper(ia) == bound) {
            ++ia;
        }
        if (y.upper(ib) == bound) {
            ++ib;
        }
        CddRef c = applyRec(x.child(ia), y.child(ib), op);
        // A new interval is opened only when the combined child changes; otherwise the previous
        // interval simply extends past bound.
        if (c != previous) {
            list.setLastUpper(bound);
            list.push(c ^ bit, BOUND_INFINITY);
            previous = c;
        }
        bound = std::min(x.upper(ia), y.upper(ib));
    }
    CddRef result = makeIntervalFrom(static_cast<int>(top), list) ^ bit;
    list.finish();
    return result;
}

CddRef applyBoolean(CddRef a, CddRef b, int op, uint32_t top) {
    auto children = [top](CddRef r, CddRef& low, CddRef& high) {
        CddNode* node = nodeAt(r);
        if (levelOf(node) == top) {
            low = boolChildrenOf(node)[0] ^ (r & 1u);
            high = boolChildrenOf(node)[1] ^ (r & 1u);
        } else {
            low = high = r;
        }
    };
    CddRef aLow, aHigh, bLow, bHigh;
    children(a, aLow, aHigh);
    children(b, bLow, bHigh);
    // The low result stays held while the high branch is computed, because that recursion may
    // collect garbage. It is dropped once the node has been made.
    HeldRef low(applyRec(aLow, bLow, op));
    CddRef high = applyRec(aHigh, bHigh, op);
    CddRef result = cddMakeBoolNode(static_cast<int>(top), low.get(), high);
    low.drop();
    return result;
}

CddRef applyRec(CddRef a, CddRef b, int op) {
    CddRef result;
    if (terminalCase(a, b, op, result)) {
        return result;
    }
    if (a > b) {
        std::swap(a, b);
    }
    uint32_t index = cacheIndex(a, b, op);
    {
        const CacheEntry& entry = package.applyCache[index];
        if (entry.a == a && entry.b == b && entry.tag == op) {
            // The cached node may have lost its references since it was stored. Reviving it makes
            // the caller receive a live diagram.
            reviveIfDead(entry.result);
            return entry.result;
        }
    }
    uint32_t top = std::min(levelOfRef(a), levelOfRef(b));
    result = isBoolLevel(top) ? applyBoolean(a, b, op, top) : applyDifference(a, b, op, top);
    package.applyCache[index] = CacheEntry{result, a, b, op};
    return result;
}

} // namespace

CddRef cddApplyOperation(CddRef a, CddRef b, int op) {
    assert(package.initialised && a != cddNull && b != cddNull && (op == CDD_AND || op == CDD_XOR));
    StackTopGuard guard;
    return applyRec(a, b, op);
}

} // namespace cdd
