/*
 * Supplies the diagram tests with zone helpers over the oracle, random closed zones, an evaluator
 * that walks a diagram at one scaled point, a grid of such points, a collector of path constraints
 * and a census of the package's internal state. The evaluator, the path collector and the census
 * read the global package directly, so they need a started package, which PackageFixture gives
 * each test and shuts down in TearDown. Both walkers keep a complement parity: the low bit of
 * every reference met on the way down is XORed in, and the terminal reached is read through it.
 */
#ifndef TESTS_DIAGRAMS_CDD_TEST_SUPPORT_H
#define TESTS_DIAGRAMS_CDD_TEST_SUPPORT_H

// Shared helpers of the diagram tests: a package fixture, the zone oracle's
// closure and point membership under the names these tests use, random
// zones, a diagram evaluator on scaled integer points, a path enumerator
// and a walker over the package's internal state that checks its invariants.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "diagrams/cdd.h"
#include "diagrams/cdd_handle.h"
#include "diagrams/package_state.h"
#include "tests/support/zone_oracle.h"

namespace cddtest {

using namespace cdd;

// The bound that the census expects as the last interval's upper bound.
constexpr RawBound INF = BOUND_INFINITY;

using oracle::le;
using oracle::lt;
using oracle::satisfies;

// ---------------------------------------------------------------------------
// Zones, from the zone oracle (independent of the zone library).

using Zone = std::vector<RawBound>;

inline Zone universe(int dim) {
    return oracle::universe(static_cast<uint32_t>(dim));
}

// Floyd-Warshall; false when the zone is empty.
inline bool closeZone(Zone& z, int dim) {
    return oracle::close(z, static_cast<uint32_t>(dim));
}

// point[0] is the reference clock and must be 0; values are scaled.
inline bool zoneContains(const Zone& z, int dim, const std::vector<long>& point, long scale) {
    return oracle::containsPoint(z.data(), static_cast<uint32_t>(dim), point, scale);
}

// A random closed non-empty zone with constants in 0..maxConstant.
inline Zone randomZone(std::mt19937& rng, int dim, int maxConstant) {
    std::uniform_int_distribution<int> clock(0, dim - 1);
    std::uniform_int_distribution<int> constant(0, maxConstant);
    std::uniform_int_distribution<int> coin(0, 1);
    // Each attempt starts from the universe; an attempt whose closure is empty is dropped and
    // drawn again, so the loop ends only with a non-empty zone.
    for (;;) {
        Zone z = universe(dim);
        // With dim 3 this makes 1 to 4 draws, and a draw with i == j adds nothing, so a zone may
        // keep the universe's bounds.
        int constraints = 1 + static_cast<int>(rng() % static_cast<unsigned>(dim + 1));
        for (int k = 0; k < constraints; ++k) {
            int i = clock(rng);
            int j = clock(rng);
            if (i == j) {
                continue;
            }
            int c = constant(rng);
            // Lower bounds and differences may be negative constants.
            if (i == 0 || (j != 0 && coin(rng) != 0)) {
                c = -c;
            }
            RawBound b = coin(rng) != 0 ? le(c) : lt(c);
            // The tighter of the old and new bound is kept, so repeated draws on one entry only
            // narrow it.
            z[i * dim + j] = std::min(z[i * dim + j], b);
        }
        if (closeZone(z, dim)) {
            return z;
        }
    }
}

// ---------------------------------------------------------------------------
// Diagrams.

// Follows the intervals that the point's clock differences fall into.
inline bool evaluate(CddRef r, const std::vector<long>& point, long scale,
                     const std::vector<bool>& booleans = {}) {
    uint32_t bit = 0;
    while (!cddIsTerminal(r)) {
        // The reference's own complement bit is collected before the node is entered, since
        // children read from the node are stored uncomplemented relative to it.
        bit ^= r & 1u;
        CddNode* node = nodeAt(r);
        const CddLevel& level = package.levels[levelOf(node)];
        // Type 1 marks a boolean level; its value is looked up by the level number itself, so
        // booleans must reach that index or at() throws.
        if (level.type == 1) {
            bool value = booleans.at(levelOf(node));
            r = boolChildrenOf(node)[value ? 1 : 0];
            continue;
        }
        // The scaled difference of the level's two clocks; point[0] is 0, so for a level with j 0
        // this is the clock's own value.
        long v = point[level.i] - point[level.j];
        const CddPair* pairs = pairsOf(node);
        int k = 0;
        // A linear scan for the first interval whose upper bound v meets; it stops because the
        // last upper bound is infinity, as the census requires.
        while (!satisfies(pairs[k].upper, v, scale)) {
            ++k;
        }
        r = pairs[k].child;
    }
    // A terminal is read through the accumulated parity, so an odd number of complemented
    // references turns false into true.
    return (r ^ bit) == cddTrue;
}

// Every point of a grid of step 1/scale over the clock values -1/scale to
// limit (inclusive), or a random sample of it when the grid is larger.
inline std::vector<std::vector<long>> gridPoints(int dim, long scale, int limit, std::mt19937& rng,
                                                 size_t maxPoints = 40000) {
    // Starting at -1 puts one point just below 0 on each clock; with scale 2 and limit 3, high is
    // 6 and each clock takes 8 values, 64 points for dim 3.
    long low = -1;
    long high = scale * limit;
    long side = high - low + 1;
    // The size is counted in double so that a large dim cannot overflow before it is compared with
    // maxPoints.
    double total = 1;
    for (int k = 1; k < dim; ++k) {
        total *= static_cast<double>(side);
    }
    std::vector<std::vector<long>> points;
    if (total <= static_cast<double>(maxPoints)) {
        // p[0] stays 0 as the reference clock in both branches.
        std::vector<long> p(static_cast<size_t>(dim), 0);
        for (int k = 1; k < dim; ++k) {
            p[k] = low;
        }
        for (;;) {
            points.push_back(p);
            // An odometer step: clocks at high wrap to low and carry into the next clock; a carry
            // past the last clock means every combination was pushed.
            int k = 1;
            while (k < dim && p[k] == high) {
                p[k] = low;
                ++k;
            }
            if (k == dim) {
                break;
            }
            ++p[k];
        }
    } else {
        // Each sampled point is drawn independently, so the sample may hold duplicates; it always
        // has exactly maxPoints points.
        std::uniform_int_distribution<long> value(low, high);
        for (size_t n = 0; n < maxPoints; ++n) {
            std::vector<long> p(static_cast<size_t>(dim), 0);
            for (int k = 1; k < dim; ++k) {
                p[k] = value(rng);
            }
            points.push_back(p);
        }
    }
    return points;
}

// The constraints of every path from r to cddTrue (or to cddFalse), as
// unclosed zones that start with no constraint at all.
inline void collectPaths(CddRef r, int dim, bool toTrue, uint32_t bit, Zone& current,
                         std::vector<Zone>& paths) {
    if (cddIsTerminal(r)) {
        if (((r ^ bit) == cddTrue) == toTrue) {
            paths.push_back(current);
        }
        return;
    }
    // The parity is updated before descending, as in evaluate, so the terminal test sees the
    // complement bits of the whole path.
    bit ^= r & 1u;
    CddNode* node = nodeAt(r);
    const CddLevel& level = package.levels[levelOf(node)];
    const CddPair* pairs = pairsOf(node);
    int n = intervalCountOf(node);
    for (int k = 0; k < n; ++k) {
        // The entries touched for interval k are restored after its recursion, so sibling
        // intervals start from the same constraints.
        Zone saved = current;
        RawBound& upper = current[level.i * dim + level.j];
        upper = std::min(upper, pairs[k].upper);
        // The first interval has only an upper bound; a later one also gets the opposite of the
        // previous interval's upper bound as a bound on x_j - x_i, which keeps its path apart from
        // the earlier intervals.
        if (k > 0) {
            RawBound& lower = current[level.j * dim + level.i];
            lower = std::min(lower, 1 - pairs[k - 1].upper);
        }
        collectPaths(pairs[k].child, dim, toTrue, bit, current, paths);
        current = saved;
    }
}

inline std::vector<Zone> pathsOf(CddRef r, int dim, bool toTrue) {
    // Every entry is infinity except the diagonal, which is le(0).
    Zone none(static_cast<size_t>(dim * dim), INF);
    for (int k = 0; k < dim; ++k) {
        none[k * dim + k] = le(0);
    }
    std::vector<Zone> paths;
    collectPaths(r, dim, toTrue, 0, none, paths);
    return paths;
}

// ---------------------------------------------------------------------------
// The invariant walker.

struct PackageCensus {
    // Filled by census, which keeps at most the first 20 problems.
    std::vector<std::string> problems;
    size_t nodes = 0;        // nodes in the unique tables
    size_t dead = 0;         // of these, dead
    size_t unreferenced = 0; // new nodes (count 0, not dead) that nobody holds
    size_t referenced = 0;   // nodes with count > 0
};

// Orders keys as the unique tables chain them: boolean nodes by low then high child, interval
// nodes by memcmp over the whole pair array, whose byte length is 8 times the manager id.
inline int compareKeys(NodeManager& manager, CddNode* a, CddNode* b) {
    if (manager.id == BOOL_MANAGER_ID) {
        const CddRef* x = boolChildrenOf(a);
        const CddRef* y = boolChildrenOf(b);
        if (x[0] != y[0]) {
            return x[0] < y[0] ? -1 : 1;
        }
        return x[1] == y[1] ? 0 : (x[1] < y[1] ? -1 : 1);
    }
    return std::memcmp(pairsOf(a), pairsOf(b), 8 * manager.id);
}

// An interval manager's id is its nodes' interval count, so it gives both the loop bound and the
// number of children.
inline std::vector<CddRef> childrenOf(NodeManager& manager, CddNode* node) {
    std::vector<CddRef> children;
    if (manager.id == BOOL_MANAGER_ID) {
        children = {boolChildrenOf(node)[0], boolChildrenOf(node)[1]};
    } else {
        for (uint32_t k = 0; k < manager.id; ++k) {
            children.push_back(pairsOf(node)[k].child);
        }
    }
    return children;
}

// Checks the managers, tables, canonical form, reference counts (against the
// parents' links and the given handles), caches and the work stack.
inline PackageCensus census(const std::vector<CddRef>& handles) {
    PackageCensus result;
    // Stops recording after 20 problems so that one broken chain cannot flood the report.
    auto problem = [&](const std::string& text) {
        if (result.problems.size() < 20) {
            result.problems.push_back(text);
        }
    };
    std::vector<NodeManager*> managers{package.boolManager};
    for (NodeManager* m : package.managers) {
        if (m != nullptr) {
            managers.push_back(m);
        }
    }
    // Every slot found in a unique table, keyed by offset; later passes take only these as nodes
    // in use.
    std::map<uint32_t, NodeManager*> nodes; // offset -> manager
    for (NodeManager* m : managers) {
        uint32_t blocks = 0;
        for (uint32_t b = m->blockList; b != 0; b = blockHeaderOf(b)->next) {
            ++blocks;
            if (blockHeaderOf(b)->managerId != m->id) {
                problem("block of another manager in a block list");
            }
        }
        // A manager's total must be whole blocks: blocks * slotsPerBlock.
        if (blocks != m->blockCount || m->totalNodes != blocks * m->slotsPerBlock) {
            problem("block count of manager " + std::to_string(m->id));
        }
        uint32_t free = 0;
        for (uint32_t s = m->freeHead; s != 0; s = nodeAt(s)->link) {
            ++free;
            // Stopping after totalNodes links keeps a cyclic free list from looping forever; the
            // count then disagrees and is reported.
            if (free > m->totalNodes) {
                break;
            }
        }
        if (free != m->freeCount) {
            problem("free list of manager " + std::to_string(m->id) + " holds " +
                    std::to_string(free) + ", count says " + std::to_string(m->freeCount));
        }
        // Every slot is free, live or dead, so the three counts must add up to the total.
        if (m->freeCount + m->liveCount + m->deadCount != m->totalNodes) {
            problem("slot accounting of manager " + std::to_string(m->id));
        }
        uint32_t deadInTables = 0;
        for (size_t level = 0; level < m->tables.size(); ++level) {
            UniqueTable* t = m->tables[level];
            if (t == nullptr) {
                continue;
            }
            // bucketCount must be 2^(32 - shift), so hash >> shift picks a bucket: shift 23 gives
            // 512 buckets, and capacity is then 2048.
            if (t->level != static_cast<int>(level) || t->buckets.size() != t->bucketCount ||
                t->capacity != 4 * t->bucketCount ||
                (uint64_t{1} << (32 - t->shift)) != t->bucketCount) {
                problem("table shape at level " + std::to_string(level));
            }
            uint32_t keys = 0;
            uint32_t dead = 0;
            for (uint32_t bucket = 0; bucket < t->bucketCount; ++bucket) {
                CddNode* previous = nullptr;
                // Chains end at the manager's sentinel slot, not at 0.
                for (uint32_t s = t->buckets[bucket]; s != m->sentinel; s = nodeAt(s)->link) {
                    CddNode* node = nodeAt(s);
                    ++keys;
                    nodes[s] = m;
                    if (isDead(node)) {
                        ++dead;
                    }
                    if (levelOf(node) != level) {
                        problem("node in the table of another level");
                    }
                    if ((m->hash(*m, node) >> t->shift) != bucket) {
                        problem("node in the wrong bucket");
                    }
                    // Strictly descending order also reports two equal keys in one chain.
                    if (previous != nullptr && compareKeys(*m, previous, node) <= 0) {
                        problem("chain not in descending key order");
                    }
                    previous = node;
                    // A cycle in a chain is cut off once keys runs a million past the table's
                    // count.
                    if (keys > t->keyCount + 1000000) {
                        break;
                    }
                }
            }
            if (keys != t->keyCount) {
                problem("key count at level " + std::to_string(level));
            }
            if (dead != t->deadCount) {
                problem("dead count at level " + std::to_string(level));
            }
            deadInTables += dead;
        }
        if (deadInTables != m->deadCount) {
            problem("dead count of manager " + std::to_string(m->id));
        }
    }
    std::map<uint32_t, uint32_t> expected; // offset -> parent links + handles
    for (auto [offset, m] : nodes) {
        CddNode* node = nodeAt(offset);
        std::vector<CddRef> children = childrenOf(*m, node);
        // Canonical form stores the first child uncomplemented; a complement belongs on the
        // reference to the node.
        if ((children[0] & 1u) != 0) {
            problem("first child complemented");
        }
        for (size_t k = 0; k < children.size(); ++k) {
            CddRef c = children[k];
            // A dead node's children may be collected before it (they can
            // live in another manager); it is found again only through a key
            // that names live nodes.
            if (isDead(node)) {
                continue;
            }
            // The complement bit is stripped to get the child's slot offset.
            if (!cddIsTerminal(c) && nodes.count(c & ~1u) == 0) {
                problem("child is not a node in use");
                continue;
            }
            if (levelOfRef(c) <= levelOf(node)) {
                problem("child not below its parent");
            }
            // Two neighbouring intervals with the same child would form one interval in canonical
            // form.
            if (k > 0 && m->id != BOOL_MANAGER_ID && c == children[k - 1]) {
                problem("neighbouring intervals with the same child");
            }
            // Each parent link counts once, so a child named by two non-neighbouring intervals is
            // expected to hold 2.
            expected[c & ~1u] += 1;
        }
        if (m->id == BOOL_MANAGER_ID) {
            if (children[0] == children[1]) {
                problem("boolean node with equal children");
            }
        } else {
            const CddPair* pairs = pairsOf(node);
            for (uint32_t k = 1; k < m->id; ++k) {
                if (pairs[k].upper <= pairs[k - 1].upper) {
                    problem("upper bounds not increasing");
                }
            }
            if (pairs[m->id - 1].upper != INF) {
                problem("last upper bound not infinity");
            }
        }
    }
    for (CddRef h : handles) {
        // Each handle adds one holder, so a reference listed twice, as in {child, below, below},
        // expects two.
        expected[h & ~1u] += 1;
    }
    for (auto [offset, m] : nodes) {
        CddNode* node = nodeAt(offset);
        uint32_t count = countOf(node);
        uint32_t want = expected.count(offset) != 0 ? expected[offset] : 0;
        ++result.nodes;
        if (isDead(node)) {
            ++result.dead;
            if (count != 0 || want != 0) {
                problem("dead node with count or holders");
            }
        } else if (count == 0) {
            if (want != 0) {
                problem("count 0 node with holders");
            } else {
                ++result.unreferenced;
            }
        } else {
            ++result.referenced;
            // A count that reached MAX_COUNT stays there, so only smaller counts must match the
            // holders.
            if (count != MAX_COUNT && count != want) {
                problem("count " + std::to_string(count) + " but " + std::to_string(want) +
                        " holders");
            }
        }
    }
    auto inUse = [&](CddRef r) { return cddIsTerminal(r) || nodes.count(r & ~1u) != 0; };
    for (const CacheEntry& e : package.applyCache) {
        // An entry whose a is 0 counts as empty, and b is checked only when non-zero; the first
        // bad entry ends the scan.
        if (e.a != 0 && (!inUse(e.a) || !inUse(e.result) || (e.b != 0 && !inUse(e.b)))) {
            problem("cache entry names a freed slot");
            break;
        }
    }
    // Every operation must leave the work stack empty when it returns.
    if (package.stack.top() != 0) {
        problem("work stack not empty");
    }
    return result;
}

inline std::string describe(const PackageCensus& c) {
    std::string text;
    for (const std::string& p : c.problems) {
        text += p + "\n";
    }
    return text;
}

inline std::vector<CddRef> refsOf(const std::vector<CddHandle>& handles) {
    std::vector<CddRef> refs;
    for (const CddHandle& h : handles) {
        refs.push_back(h.ref());
    }
    return refs;
}

// The package as the verifier starts it, with dim clocks (the reference
// clock counted) and the reporters silenced.
class PackageFixture : public ::testing::Test {
  protected:
    void startPackage(int clocks) {
        // A test that shuts the package down itself still gets TearDown's shutdown, which the
        // kernel tests show does nothing when no package is running.
        ASSERT_EQ(cddInitPackage(64, 10000, 10000), 0);
        cddSetGcReporter(nullptr);
        cddSetRehashReporter(nullptr);
        cddAddClocks(clocks);
    }
    void TearDown() override { cddShutdownPackage(); }
};

} // namespace cddtest

#endif
