#ifndef DIAGRAMS_PACKAGE_STATE_H
#define DIAGRAMS_PACKAGE_STATE_H

// Internal state of the diagram package: node layout, managers, unique
// tables, caches and the work stack. Only the package and its tests include
// this header.

#include <cassert>
#include <cstdint>
#include <ctime>
#include <vector>

#include "diagrams/cdd.h"
#include "diagrams/node_arena.h"
#include "diagrams/work_stack.h"

namespace cdd {

// A node: a link word (next node of its chain or of the free list), an info
// word, then its children: n {child, upper} pairs of a difference node, or
// {low, high} of a boolean node.
struct CddNode {
    uint32_t link;
    uint32_t info;
};

inline constexpr uint32_t LEVEL_MASK = 0xFFFFFu;
inline constexpr uint32_t TERMINAL_LEVEL = 0xFFFFFu;
inline constexpr int COUNT_SHIFT = 20;
inline constexpr uint32_t COUNT_MASK = 0x3FFu << COUNT_SHIFT;
inline constexpr uint32_t MAX_COUNT = 1023;
inline constexpr uint32_t WALK_MARK = 1u << 30;
// Set while a node is dead (released to count 0 and not yet swept or
// revived); tells dead nodes from new ones, which also have count 0.
inline constexpr uint32_t DEAD_MARK = 1u << 31;

inline constexpr uint32_t BOOL_MANAGER_ID = 0;
inline constexpr uint32_t NO_MANAGER_ID = 0xFFFFFFFFu;
inline constexpr RawBound MINUS_INFINITY = -2147483646;

struct CddLevel {
    int type; // 0 clock difference, 1 boolean variable
    int i;
    int j;
    int pairIndex;
};

struct UniqueTable {
    int level;
    uint32_t deadCount;
    uint32_t keyCount;
    uint32_t capacity;
    int shift;
    uint32_t bucketCount;
    std::vector<uint32_t> buckets; // node offsets; empty buckets hold the sentinel
};

struct NodeManager;
using NodeHash = uint32_t (*)(const NodeManager&, const CddNode*);

struct NodeManager {
    uint32_t nodeSize;
    uint32_t freeCount;
    uint32_t blockCount;
    uint32_t totalNodes;
    uint32_t deadCount;
    uint32_t liveCount;
    uint32_t collectionCount;
    clock_t collectionTime;
    uint32_t freeHead;  // offset of the first free slot, 0 when none
    uint32_t blockList; // offset of the newest block, 0 when none
    uint32_t sentinel;  // offset of the all-zero slot ending every chain
    NodeHash hash;
    std::vector<UniqueTable*> tables; // one per level, null until first use
    uint32_t id;                      // interval count, or BOOL_MANAGER_ID
    uint32_t slotsPerBlock;
};

struct CacheEntry {
    CddRef result;
    CddRef a;
    CddRef b;
    int tag;
};

struct CombineEntry {
    CddRef result;
    CddRef a;
    uint32_t key[5];
};

struct PackageState {
    bool initialised = false;
    int maxChildren = 0;
    int clockCount = 0;
    int levelCount = 0;
    std::vector<CddLevel> levels;
    std::vector<int> clockPairMap;
    std::vector<NodeManager*> managers; // by interval count, 0..maxChildren
    int largestManager = 0;
    NodeManager* boolManager = nullptr;
    uint32_t cacheSize = 0;
    std::vector<CacheEntry> applyCache;
    std::vector<CacheEntry> existsCache;
    std::vector<CacheEntry> replaceCache;
    std::vector<CombineEntry> combineCache;
    WorkStack stack;
    uint32_t collectionCount = 0;
    clock_t collectionTotal = 0;
    uint32_t rehashCount = 0;
    clock_t rehashTotal = 0;
    CddGcReporter gcReporter = nullptr;
    CddRehashReporter rehashReporter = nullptr;
    void (*gcHook)() = nullptr;
};

extern PackageState package;

inline CddNode* nodeAt(uint32_t offset) {
    return static_cast<CddNode*>(arenaAddress(offset & ~1u));
}
inline CddPair* pairsOf(CddNode* node) {
    return reinterpret_cast<CddPair*>(reinterpret_cast<char*>(node) + sizeof(CddNode));
}
inline CddRef* boolChildrenOf(CddNode* node) {
    return reinterpret_cast<CddRef*>(reinterpret_cast<char*>(node) + sizeof(CddNode));
}
inline uint32_t levelOf(const CddNode* node) {
    return node->info & LEVEL_MASK;
}
inline uint32_t countOf(const CddNode* node) {
    return (node->info & COUNT_MASK) >> COUNT_SHIFT;
}
inline void setCount(CddNode* node, uint32_t count) {
    node->info = (node->info & ~COUNT_MASK) | (count << COUNT_SHIFT);
}
inline bool isDead(const CddNode* node) {
    return (node->info & DEAD_MARK) != 0;
}
inline uint32_t levelOfRef(CddRef r) {
    return levelOf(nodeAt(r));
}

// The manager id written in the header of the node's block.
inline uint32_t managerIdOf(const CddNode* node) {
    return blockHeaderAt(node)->managerId;
}
inline NodeManager* managerById(uint32_t id) {
    return id == BOOL_MANAGER_ID ? package.boolManager : package.managers[id];
}
inline NodeManager* managerOf(const CddNode* node) {
    return managerById(managerIdOf(node));
}
// Interval count of a difference node: its manager id.
inline int intervalCountOf(const CddNode* node) {
    return static_cast<int>(managerIdOf(node));
}
inline bool isBoolLevel(uint32_t level) {
    return package.levels[level].type == 1;
}

// Saturating count changes without dead accounting. cddReference also takes
// a dead node back into use before counting it.
void cddReference(CddRef r);
inline void cddDropTemporary(CddRef r) {
    CddNode* node = nodeAt(r);
    uint32_t count = countOf(node);
    assert(count > 0);
    if (count != MAX_COUNT) {
        setCount(node, count - 1);
    }
}

int cddReleaseNode(CddRef r);
void cddReviveNode(CddRef r);
inline void reviveIfDead(CddRef r) {
    if (isDead(nodeAt(r))) {
        cddReviveNode(r);
    }
}

CddRef cddMakeIntervalNode(int level, const CddPair* pairs, int n);
CddRef cddMakeBoolNode(int level, CddRef low, CddRef high);

// Node managers (node_manager.cpp).
NodeManager* createManager(uint32_t nodeSize, uint32_t id, NodeHash hash);
void destroyManager(NodeManager* manager);
NodeManager& intervalManager(int n);
uint32_t allocateSlot(NodeManager& manager);
void sweepManager(NodeManager& manager);
uint32_t boolNodeHash(const NodeManager& manager, const CddNode* node);
uint32_t intervalNodeHash(const NodeManager& manager, const CddNode* node);

// Unique tables (unique_table.cpp).
UniqueTable& tableFor(NodeManager& manager, uint32_t level);
void destroyTable(UniqueTable* table);
void rehashTable(NodeManager& manager, UniqueTable& table);

// Computed caches (computed_cache.cpp).
void createCaches(uint32_t size);
void purgeCaches();
void clearCaches();
void freeCaches();

void defaultGcReporter(const CddGcReport* report);
void defaultRehashReporter(const CddRehashReport* report);

} // namespace cdd

#endif
