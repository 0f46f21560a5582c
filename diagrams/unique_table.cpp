/*
 * Creates per-level unique tables on first use and doubles their bucket arrays, whose chains of
 * node offsets end in the manager's sentinel slot.
 */
#include "diagrams/package_state.h"

namespace cdd {

UniqueTable& tableFor(NodeManager& manager, uint32_t level) {
    UniqueTable*& table = manager.tables[level];
    if (table == nullptr) {
        // A new table has 256 buckets, shift 24 and capacity 1024.
        auto* created = new UniqueTable{static_cast<int>(level), 0, 0, 1024, 24, 256, {}};
        try {
            created->buckets.assign(256, manager.sentinel);
        } catch (...) {
            delete created;
            throw;
        }
        table = created;
    }
    return *table;
}

void destroyTable(UniqueTable* table) {
    delete table;
}

// Doubles the buckets: old bucket i splits into 2i and 2i + 1 by the next
// hash bit, each chain keeping its order.
void rehashTable(NodeManager& manager, UniqueTable& table) {
    clock_t start = clock();
    uint32_t oldCount = table.bucketCount;
    std::vector<uint32_t> buckets(static_cast<size_t>(oldCount) * 2, manager.sentinel);
    int shift = table.shift - 1;
    for (uint32_t i = 0; i < oldCount; ++i) {
        // Each tail points at the link word to fill next: first the new bucket, then the link of
        // the last node placed there.
        uint32_t* tails[2] = {&buckets[2 * i], &buckets[2 * i + 1]};
        uint32_t slot = table.buckets[i];
        while (slot != manager.sentinel) {
            CddNode* node = nodeAt(slot);
            // Read before that link is overwritten below.
            uint32_t next = node->link;
            // For example, with shift 24 a node in bucket 5 whose hash bit 23 is set moves to
            // bucket 11.
            uint32_t side = (manager.hash(manager, node) >> shift) & 1;
            *tails[side] = slot;
            tails[side] = &node->link;
            slot = next;
        }
        *tails[0] = manager.sentinel;
        *tails[1] = manager.sentinel;
    }
    table.buckets.swap(buckets);
    table.capacity *= 2;
    table.shift = shift;
    table.bucketCount = oldCount * 2;
    clock_t elapsed = clock() - start;
    package.rehashCount += 1;
    package.rehashTotal += elapsed;
    if (package.rehashReporter != nullptr) {
        CddRehashReport report{table.level,
                               static_cast<int>(table.bucketCount),
                               static_cast<int>(table.keyCount),
                               static_cast<int>(table.capacity),
                               static_cast<int>(package.rehashCount),
                               static_cast<int>(elapsed),
                               static_cast<int>(package.rehashTotal)};
        package.rehashReporter(&report);
    }
}

} // namespace cdd
