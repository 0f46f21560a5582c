/*
 * Adds clocks and Boolean variables as new levels of the package, each call appending its levels
 * after the existing ones. Each new clock gets one difference level for every pair with a
 * lower-numbered clock; the level is recorded in levels and found through clockPairMap. Before any
 * level is added, the per-level table arrays of all existing managers are widened.
 */
#include <new>

#include "diagrams/cdd_error.h"
#include "diagrams/package_state.h"

namespace cdd {

namespace {

// The new slots start null. Interval managers not yet created are skipped, and createManager sizes
// their arrays from levelCount later.
void growManagerTables(size_t levels) {
    package.boolManager->tables.resize(levels, nullptr);
    for (NodeManager* manager : package.managers) {
        if (manager != nullptr) {
            manager->tables.resize(levels, nullptr);
        }
    }
}

} // namespace

int cddAddClocks(int n) {
    assert(package.initialised && n >= 0);
    int c = package.clockCount;
    int total = c + n;
    // pairs counts every clock pair after the call, and newPairs subtracts the pairs of the first
    // c clocks. With c = 2 and n = 1, total is 3, pairs is 3 and newPairs is 3 - 1 = 2: clock 2
    // with clocks 0 and 1.
    size_t pairs = static_cast<size_t>(total) * (total - 1) / 2;
    size_t newPairs = pairs - static_cast<size_t>(c) * (c > 0 ? c - 1 : 0) / 2;
    // Level numbers must stay below the terminal's level.
    assert(package.levelCount + newPairs < TERMINAL_LEVEL);
    growManagerTables(static_cast<size_t>(package.levelCount) + newPairs);
    package.clockPairMap.resize(pairs, -1);
    package.levels.reserve(static_cast<size_t>(package.levelCount) + newPairs);
    for (int i = c; i < total; ++i) {
        for (int j = 0; j < i; ++j) {
            // Pairs (i, j) with j < i are numbered row by row: (1,0) is 0, (2,0) is 1 and (2,1) is
            // 2.
            int pairIndex = i * (i - 1) / 2 + j;
            package.levels.push_back(CddLevel{0, i, j, pairIndex});
            package.clockPairMap[static_cast<size_t>(pairIndex)] = package.levelCount++;
        }
    }
    package.clockCount = total;
    return total;
}

int cddAddBooleans(int n) {
    assert(package.initialised && n >= 0);
    int first = package.levelCount;
    assert(static_cast<uint32_t>(first + n) < TERMINAL_LEVEL);
    try {
        // The tables grow before levelCount changes, so a failed allocation leaves levelCount as
        // it was. Some tables may keep extra null slots.
        growManagerTables(static_cast<size_t>(first + n));
        package.levels.resize(static_cast<size_t>(first + n), CddLevel{1, 0, 0, 0});
    } catch (const std::bad_alloc&) {
        return cddReportError(CDD_ERROR_ALLOCATION);
    }
    package.levelCount = first + n;
    // Answers the level number of the first new Boolean.
    return first;
}

int cddClockCount() {
    return package.clockCount;
}
int cddLevelCount() {
    return package.levelCount;
}

} // namespace cdd
