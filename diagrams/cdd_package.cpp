/*
 * Holds the single package state, and starts and stops it. cddInitPackage reserves the node arena,
 * sets up the terminal and resets counters and reporters. It then makes the computed caches, the
 * work stack, one null manager slot per interval count from 0 to maxChildren, and the Boolean
 * manager, undoing its work on allocation failure. cddShutdownPackage releases all of it. The
 * default reporters print collection and rehash statistics to stderr.
 */
#include <cstdio>
#include <new>

#include "diagrams/cdd_error.h"
#include "diagrams/package_state.h"

namespace cdd {

PackageState package;

namespace {

void setUpTerminal() {
    CddNode* terminal = nodeAt(cddFalse);
    terminal->link = 0;
    // The terminal gets the terminal level, with its count field set to MAX_COUNT.
    terminal->info = TERMINAL_LEVEL | (MAX_COUNT << COUNT_SHIFT);
}

void releaseAll() {
    freeCaches();
    destroyManager(package.boolManager);
    package.boolManager = nullptr;
    for (NodeManager* manager : package.managers) {
        destroyManager(manager);
    }
    // Swapping with an empty vector gives back the capacity, not only the elements.
    std::vector<NodeManager*>().swap(package.managers);
    package.stack.destroy();
    std::vector<CddLevel>().swap(package.levels);
    std::vector<int>().swap(package.clockPairMap);
    // Keeps block 0, and with it the terminal, for the next start.
    arenaReleaseBlocks();
}

} // namespace

int cddReportError(int code) {
    std::fprintf(stderr, "CDD Error: %d\n", code);
    return code;
}

void defaultGcReporter(const CddGcReport* report) {
    std::fprintf(stderr, "Garbage collection #%d: %d nodes / %d free", report->number,
                 report->nodes, report->free);
    std::fprintf(stderr, " / %.1fs / %.1fs total\n", report->elapsed / 1000000.0,
                 report->total / 1000000.0);
}

void defaultRehashReporter(const CddRehashReport* report) {
    std::fprintf(stderr,
                 "Rehash #%d: level %d / %d buckets / %d keys / %d max / %.1fs / %.1fs total\n",
                 report->number, report->level, report->buckets, report->keys, report->max,
                 report->elapsed / 1000000.0, report->total / 1000000.0);
}

int cddInitPackage(int maxChildren, int cacheSize, int stackSize) {
    if (package.initialised) {
        return cddReportError(CDD_ERROR_INITIALISED);
    }
    if (!arenaReserve()) {
        return cddReportError(CDD_ERROR_ALLOCATION);
    }
    package.maxChildren = maxChildren;
    // The terminal lives in block 0, which arenaReserve has just committed, so this call must come
    // after it.
    setUpTerminal();
    package.clockCount = 0;
    package.levelCount = 0;
    package.largestManager = 0;
    package.collectionCount = 0;
    package.collectionTotal = 0;
    package.gcHook = nullptr;
    package.gcReporter = defaultGcReporter;
    package.rehashReporter = defaultRehashReporter;
    try {
        // A cache size of zero or less becomes a single entry.
        createCaches(static_cast<uint32_t>(cacheSize > 0 ? cacheSize : 1));
    } catch (const std::bad_alloc&) {
        // Only the caches exist at this point, so only they are freed. The arena stays reserved.
        freeCaches();
        return cddReportError(CDD_ERROR_ALLOCATION);
    }
    try {
        // A false from create becomes bad_alloc, so that one handler cleans up.
        if (!package.stack.create(static_cast<uint32_t>(stackSize > 0 ? stackSize : 1))) {
            throw std::bad_alloc();
        }
        package.managers.assign(static_cast<size_t>(maxChildren) + 1, nullptr);
        package.boolManager = createManager(16, BOOL_MANAGER_ID, boolNodeHash);
    } catch (const std::bad_alloc&) {
        // Leaves the package uninitialised, since initialised has not been set yet.
        releaseAll();
        return cddReportError(CDD_ERROR_ALLOCATION);
    }
    package.initialised = true;
    return 0;
}

void cddShutdownPackage() {
    if (!package.initialised) {
        return;
    }
    // gcHook and the reporters are left as they are; cddInitPackage resets them.
    releaseAll();
    package.clockCount = 0;
    package.levelCount = 0;
    package.largestManager = 0;
    package.initialised = false;
}

bool cddIsInitialised() {
    return package.initialised;
}

void cddSetGcReporter(CddGcReporter reporter) {
    package.gcReporter = reporter;
}
void cddSetRehashReporter(CddRehashReporter reporter) {
    package.rehashReporter = reporter;
}

} // namespace cdd
