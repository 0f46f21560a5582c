/*
 * Hands out node slots of one size per manager from arena blocks and collects dead nodes. Each
 * manager threads its free slots into a list through the nodes' link field, keeps one unique table
 * per level, and counts total, free, live and dead slots. allocateSlot pops the free list. When
 * the list is empty, it first purges the caches and sweeps if more than a fifth of all slots are
 * dead, and it adds a block if the list is still empty. A sweep unlinks the dead, unreferenced
 * nodes from every table's chains, returns their slots and reports the collection.
 */
#include <cstring>
#include <new>

#include "diagrams/package_state.h"
#include "foundation/hash.h"

namespace cdd {

uint32_t boolNodeHash(const NodeManager&, const CddNode* node) {
    const CddRef* children = boolChildrenOf(const_cast<CddNode*>(node));
    // Computes the same value as cddMakeBoolNode does from the children it stores.
    return (children[0] * 0xc00005u + children[1]) * 4256249u;
}

uint32_t intervalNodeHash(const NodeManager& manager, const CddNode* node) {
    const CddPair* pairs = pairsOf(const_cast<CddNode*>(node));
    // manager.id is the interval count n, so 2 * n words cover all the pairs.
    return hashWords(reinterpret_cast<const uint32_t*>(pairs), 2 * manager.id, manager.id);
}

namespace {

void addBlock(NodeManager& manager) {
    // If this raises bad_alloc, the manager is left unchanged.
    uint32_t block = arenaAllocateBlock();
    BlockHeader* header = blockHeaderOf(block);
    header->next = manager.blockList;
    header->managerId = manager.id;
    manager.blockList = block;
    // Thread the slots in address order in front of the current free list.
    uint32_t first = block + BLOCK_HEADER_SIZE;
    uint32_t slot = first;
    // Links each slot to the next; the last slot, after the loop, takes the old free head. With a
    // nodeSize of 24 there are (65536 - 8) / 24 = 2730 slots, the first at block offset 8.
    for (uint32_t k = 0; k + 1 < manager.slotsPerBlock; ++k) {
        nodeAt(slot)->link = slot + manager.nodeSize;
        slot += manager.nodeSize;
    }
    nodeAt(slot)->link = manager.freeHead;
    manager.freeHead = first;
    manager.blockCount += 1;
    manager.freeCount += manager.slotsPerBlock;
    manager.totalNodes += manager.slotsPerBlock;
}

// Slots of a collected node go back to the free list with a clear dead mark.
void freeSlot(NodeManager& manager, uint32_t slot) {
    CddNode* node = nodeAt(slot);
    // Clears the dead mark, so the slot is unmarked when it is taken again.
    node->info &= ~DEAD_MARK;
    node->link = manager.freeHead;
    manager.freeHead = slot;
}

// Removes the dead nodes of one table from its chains.
uint32_t sweepTable(NodeManager& manager, UniqueTable& table) {
    uint32_t freed = 0;
    for (uint32_t& bucket : table.buckets) {
        uint32_t* link = &bucket;
        while (*link != manager.sentinel) {
            uint32_t slot = *link;
            CddNode* node = nodeAt(slot);
            // A dead node that has a count again stays in its chain.
            if (countOf(node) == 0 && isDead(node)) {
                *link = node->link;
                freeSlot(manager, slot);
                ++freed;
            } else {
                link = &node->link;
            }
        }
    }
    assert(freed == table.deadCount);
    // keyCount drops by deadCount, which the assertion ties to the number of nodes freed.
    table.keyCount -= table.deadCount;
    table.deadCount = 0;
    return freed;
}

} // namespace

NodeManager* createManager(uint32_t nodeSize, uint32_t id, NodeHash hash) {
    auto* manager = new NodeManager{};
    manager->nodeSize = nodeSize;
    manager->id = id;
    manager->hash = hash;
    // Whole slots after the 8-byte header. For example, 16-byte Boolean nodes give 65528 / 16 =
    // 4095 slots.
    manager->slotsPerBlock = (BLOCK_SIZE - BLOCK_HEADER_SIZE) / nodeSize;
    try {
        manager->tables.assign(static_cast<size_t>(package.levelCount), nullptr);
        // The sentinel is the manager's first slot. It is zeroed and stays allocated for as long
        // as the manager lives.
        uint32_t sentinel = allocateSlot(*manager);
        std::memset(nodeAt(sentinel), 0, nodeSize);
        manager->sentinel = sentinel;
    } catch (...) {
        delete manager;
        throw;
    }
    return manager;
}

void destroyManager(NodeManager* manager) {
    if (manager == nullptr) {
        return;
    }
    for (UniqueTable* table : manager->tables) {
        destroyTable(table);
    }
    // The blocks themselves go back with the whole arena at shutdown.
    delete manager;
}

NodeManager& intervalManager(int n) {
    NodeManager*& manager = package.managers[static_cast<size_t>(n)];
    if (manager == nullptr) {
        // 8 bytes per node plus 8 per pair, with n doubling as the id.
        manager = createManager(8 + 8 * static_cast<uint32_t>(n), static_cast<uint32_t>(n),
                                intervalNodeHash);
        if (n > package.largestManager) {
            package.largestManager = n;
        }
    }
    return *manager;
}

uint32_t allocateSlot(NodeManager& manager) {
    if (manager.freeHead == 0) {
        // Collect when more than a fifth of the slots are dead, else grow.
        if (uint64_t{20} * manager.totalNodes < uint64_t{100} * manager.deadCount) {
            // Purges the cache entries that name unreferenced nodes before the sweep frees their
            // slots.
            purgeCaches();
            sweepManager(manager);
        }
        if (manager.freeHead == 0) {
            addBlock(manager);
        }
    }
    uint32_t slot = manager.freeHead;
    // Pops the head; the slot's link field is overwritten when the node is linked.
    manager.freeHead = nodeAt(slot)->link;
    manager.freeCount -= 1;
    manager.liveCount += 1;
    return slot;
}

void sweepManager(NodeManager& manager) {
    clock_t start = clock();
    // The hook runs before any node is freed.
    if (package.gcHook != nullptr) {
        package.gcHook();
    }
    uint32_t freed = 0;
    for (UniqueTable* table : manager.tables) {
        if (table != nullptr && table->deadCount > 0) {
            freed += sweepTable(manager, *table);
        }
    }
    assert(freed == manager.deadCount);
    clock_t elapsed = clock() - start;
    manager.collectionCount += 1;
    manager.collectionTime += elapsed;
    package.collectionTotal += elapsed;
    // Swept slots move from dead to free, while totalNodes stays the same.
    manager.freeCount += manager.deadCount;
    manager.deadCount = 0;
    package.collectionCount += 1;
    if (package.gcReporter != nullptr) {
        // Node counts are this manager's, while the time total and the collection number are
        // package-wide.
        CddGcReport report{static_cast<int>(manager.totalNodes),
                           static_cast<int>(manager.freeCount), static_cast<int>(elapsed),
                           static_cast<int>(package.collectionTotal),
                           static_cast<int>(package.collectionCount)};
        package.gcReporter(&report);
    }
}

} // namespace cdd
