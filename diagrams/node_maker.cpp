/*
 * Finds or creates the unique node for a list of intervals or for a Boolean choice, so that each
 * key has one node per level. A key is hashed to a bucket whose chain is sorted by descending key
 * and ends at the manager's sentinel. A search can therefore stop early, and the link where it
 * stops is where a new node is spliced in. A new node first references its children and then takes
 * a slot. Taking the slot may trigger a sweep, and after one the chain is searched again because
 * the saved link may be stale.
 */
#include <cstring>

#include "diagrams/cdd_error.h"
#include "diagrams/package_state.h"
#include "foundation/hash.h"

namespace cdd {

namespace {

#ifndef NDEBUG
bool canonicalPairs(const CddPair* pairs, int n) {
    // Canonical means the first child carries no complement bit, the last upper bound is infinity,
    // neighbouring children differ, and the upper bounds strictly rise.
    if ((pairs[0].child & 1u) != 0 || pairs[n - 1].upper != BOUND_INFINITY) {
        return false;
    }
    for (int k = 1; k < n; ++k) {
        if (pairs[k].child == pairs[k - 1].child || pairs[k].upper <= pairs[k - 1].upper) {
            return false;
        }
    }
    return true;
}
#endif

// Chains are sorted by descending key: the search stops at the first node
// whose key is not greater than the sought one. Answers the link that points
// at that node.
uint32_t* findInterval(const NodeManager& manager, UniqueTable& table, const CddPair* pairs,
                       uint32_t hash, bool& found) {
    // For interval managers, id equals n, so all n pairs are compared byte by byte. The resulting
    // order is that of memcmp, not of bound values.
    size_t bytes = sizeof(CddPair) * manager.id;
    uint32_t* link = &table.buckets[hash >> table.shift];
    for (;;) {
        CddNode* node = nodeAt(*link);
        int order = std::memcmp(pairs, pairsOf(node), bytes);
        if (order < 0) {
            link = &node->link;
            continue;
        }
        // A stop at the sentinel never counts as found.
        found = order == 0 && *link != manager.sentinel;
        return link;
    }
}

uint32_t* findBool(const NodeManager& manager, UniqueTable& table, CddRef low, CddRef high,
                   uint32_t hash, bool& found) {
    uint32_t* link = &table.buckets[hash >> table.shift];
    for (;;) {
        CddNode* node = nodeAt(*link);
        const CddRef* children = boolChildrenOf(node);
        // Keys are ordered by low, then by high, in descending order along the chain.
        if (low < children[0] || (low == children[0] && high < children[1])) {
            link = &node->link;
            continue;
        }
        found = low == children[0] && high == children[1] && *link != manager.sentinel;
        return link;
    }
}

// Takes a slot for a node whose children are already counted; undoes the
// counts when no slot can be had.
template <typename Children>
uint32_t allocateFor(NodeManager& manager, Children&& dropChildren, bool& collected) {
    // A change in the package-wide collection count shows that allocateSlot swept, which may have
    // unlinked nodes from this chain.
    uint32_t collections = package.collectionCount;
    try {
        uint32_t slot = allocateSlot(manager);
        collected = collections != package.collectionCount;
        return slot;
    } catch (...) {
        // Releases the children the caller referenced, then lets the exception go on.
        dropChildren();
        throw;
    }
}

void linkNode(UniqueTable& table, uint32_t* link, uint32_t slot, uint32_t level) {
    CddNode* node = nodeAt(slot);
    node->link = *link;
    *link = slot;
    // Sets the level and clears everything in the slot's old info except WALK_MARK.
    node->info = level | (node->info & WALK_MARK);
    table.keyCount += 1;
}

} // namespace

CddRef cddMakeIntervalNode(int level, const CddPair* pairs, int n) {
    // Too many intervals is reported and answered with cddNull, not raised.
    if (n > package.maxChildren) {
        cddReportError(CDD_ERROR_TOO_MANY_INTERVALS);
        return cddNull;
    }
    // A single interval covers every value, so the node is simply its child.
    if (n == 1) {
        return pairs[0].child;
    }
    assert(n >= 2 && canonicalPairs(pairs, n));
    NodeManager& manager = intervalManager(n);
    UniqueTable& table = tableFor(manager, static_cast<uint32_t>(level));
    // Hashes the 2n 32-bit words of the pairs; intervalNodeHash must give the same value from a
    // stored node.
    uint32_t hash = hashWords(reinterpret_cast<const uint32_t*>(pairs),
                              2 * static_cast<uint32_t>(n), static_cast<uint32_t>(n));
    bool found = false;
    uint32_t* link = findInterval(manager, table, pairs, hash, found);
    if (found) {
        CddRef existing = *link;
        // The found node may be dead; reviveIfDead is applied before the node is answered.
        reviveIfDead(existing);
        return existing;
    }
    // The pairs may live on the work stack: copy them before anything can
    // push onto it.
    CddPair copy[128];
    CddPair* key = copy;
    std::vector<CddPair> large;
    // Keys of up to 128 pairs use the local array, and larger keys use a vector.
    if (n > 128) {
        large.assign(pairs, pairs + n);
        key = large.data();
    } else {
        std::memcpy(copy, pairs, sizeof(CddPair) * static_cast<size_t>(n));
    }
    for (int k = 0; k < n; ++k) {
        // Children are referenced before allocation, so that a sweep inside it cannot free them.
        cddReference(key[k].child);
    }
    bool collected = false;
    uint32_t slot = allocateFor(
        manager,
        [&] {
            for (int k = 0; k < n; ++k) {
                cddDropTemporary(key[k].child);
            }
        },
        collected);
    if (collected) {
        link = findInterval(manager, table, key, hash, found);
        // A sweep frees only dead nodes, so a key that was absent before is still absent.
        assert(!found);
    }
    linkNode(table, link, slot, static_cast<uint32_t>(level));
    std::memcpy(pairsOf(nodeAt(slot)), key, sizeof(CddPair) * static_cast<size_t>(n));
    // The table is rehashed only after the new node is linked, once keyCount exceeds capacity.
    if (table.keyCount > table.capacity) {
        rehashTable(manager, table);
    }
    return slot;
}

CddRef cddMakeBoolNode(int level, CddRef low, CddRef high) {
    // When both branches are equal the test decides nothing, so no node is made.
    if (low == high) {
        return high;
    }
    // Normalises the pair so that low has no complement bit. With low 5 and high 8 the bit is 1,
    // the stored children are 4 and 9, and the answer is the node's slot with bit 1 set.
    uint32_t bit = low & 1u;
    low ^= bit;
    high ^= bit;
    NodeManager& manager = *package.boolManager;
    UniqueTable& table = tableFor(manager, static_cast<uint32_t>(level));
    // Must match boolNodeHash, the Boolean manager's hash of stored children.
    uint32_t hash = (low * 0xc00005u + high) * 4256249u;
    bool found = false;
    uint32_t* link = findBool(manager, table, low, high, hash, found);
    if (found) {
        CddRef existing = *link;
        reviveIfDead(existing);
        return existing ^ bit;
    }
    cddReference(low);
    cddReference(high);
    bool collected = false;
    uint32_t slot = allocateFor(
        manager,
        [&] {
            cddDropTemporary(low);
            cddDropTemporary(high);
        },
        collected);
    if (collected) {
        link = findBool(manager, table, low, high, hash, found);
        assert(!found);
    }
    linkNode(table, link, slot, static_cast<uint32_t>(level));
    CddRef* children = boolChildrenOf(nodeAt(slot));
    children[0] = low;
    children[1] = high;
    if (table.keyCount > table.capacity) {
        rehashTable(manager, table);
    }
    return slot ^ bit;
}

} // namespace cdd
