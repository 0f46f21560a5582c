/*
 * Keeps four computed caches of one size: the apply, exists and replace tables of CacheEntry, and
 * a combine table of CombineEntry. createCaches sizes and zeroes them. purgeCaches runs in
 * allocateSlot just before a sweep. clearCaches empties every entry. freeCaches releases the
 * storage.
 */
#include <algorithm>

#include "diagrams/package_state.h"

namespace cdd {

void createCaches(uint32_t size) {
    package.applyCache.assign(size, CacheEntry{0, 0, 0, 0});
    package.existsCache.assign(size, CacheEntry{0, 0, 0, 0});
    package.replaceCache.assign(size, CacheEntry{0, 0, 0, 0});
    package.combineCache.assign(size, CombineEntry{0, 0, {0, 0, 0, 0, 0}});
    package.cacheSize = size;
}

namespace {

bool unreferenced(CddRef r) {
    return countOf(nodeAt(r)) == 0;
}

void purgeTable(std::vector<CacheEntry>& table) {
    for (auto entry = table.rbegin(); entry != table.rend(); ++entry) {
        // An entry whose a is 0 is empty. A b of 0 is not checked against the counts.
        if (entry->a != 0 && (unreferenced(entry->a) || unreferenced(entry->result) ||
                              (entry->b != 0 && unreferenced(entry->b)))) {
            // Zeroing a marks the entry empty; its result is left in place.
            entry->a = 0;
            entry->b = 0;
        }
    }
}

} // namespace

// Drops every entry that names an unreferenced node: such nodes may be
// collected by the sweep that follows.
void purgeCaches() {
    purgeTable(package.applyCache);
    purgeTable(package.existsCache);
    purgeTable(package.replaceCache);
    // Combine entries are not inspected: the whole combine table is cleared on every purge.
    std::fill(package.combineCache.begin(), package.combineCache.end(),
              CombineEntry{0, 0, {0, 0, 0, 0, 0}});
}

void clearCaches() {
    for (auto* table : {&package.applyCache, &package.existsCache, &package.replaceCache}) {
        std::fill(table->begin(), table->end(), CacheEntry{0, 0, 0, 0});
    }
    std::fill(package.combineCache.begin(), package.combineCache.end(),
              CombineEntry{0, 0, {0, 0, 0, 0, 0}});
}

void freeCaches() {
    std::vector<CacheEntry>().swap(package.applyCache);
    std::vector<CacheEntry>().swap(package.existsCache);
    std::vector<CacheEntry>().swap(package.replaceCache);
    std::vector<CombineEntry>().swap(package.combineCache);
    package.cacheSize = 0;
}

} // namespace cdd
