#include "diagrams/node_arena.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

#include "diagrams/cdd.h"
#include "diagrams/cdd_error.h"

namespace cdd {

char* arenaBase = nullptr;

namespace {

constexpr uint64_t ARENA_SIZE = uint64_t{1} << 32;
constexpr uint32_t BLOCK_LIMIT = static_cast<uint32_t>(ARENA_SIZE / BLOCK_SIZE);

// Blocks 1 .. nextBlock - 1 are committed.
uint32_t nextBlock = 1;
uint32_t blockLimit = BLOCK_LIMIT;

} // namespace

bool arenaReserve() {
    if (arenaBase != nullptr) {
        return true;
    }
    // Over-reserve by one block so that the arena can start on a 64 KB boundary.
    size_t length = ARENA_SIZE + BLOCK_SIZE;
    void* p = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        return false;
    }
    uintptr_t start = reinterpret_cast<uintptr_t>(p);
    uintptr_t aligned = (start + BLOCK_SIZE - 1) & ~uintptr_t{BLOCK_SIZE - 1};
    if (aligned != start) {
        munmap(p, aligned - start);
    }
    uintptr_t end = start + length;
    uintptr_t arenaEnd = aligned + ARENA_SIZE;
    if (end > arenaEnd) {
        munmap(reinterpret_cast<void*>(arenaEnd), end - arenaEnd);
    }
    char* base = reinterpret_cast<char*>(aligned);
    if (mprotect(base, BLOCK_SIZE, PROT_READ | PROT_WRITE) != 0) {
        munmap(base, ARENA_SIZE);
        return false;
    }
    arenaBase = base;
    nextBlock = 1;
    return true;
}

uint32_t arenaAllocateBlock() {
    if (nextBlock >= blockLimit || mprotect(arenaBase + uint64_t{nextBlock} * BLOCK_SIZE,
                                            BLOCK_SIZE, PROT_READ | PROT_WRITE) != 0) {
        cddReportError(CDD_ERROR_ALLOCATION);
        throw std::bad_alloc();
    }
    return nextBlock++ * BLOCK_SIZE;
}

void arenaReleaseBlocks() {
    if (arenaBase == nullptr || nextBlock == 1) {
        return;
    }
    // Mapping fresh inaccessible pages over the used blocks returns their
    // memory and leaves them zeroed for the next use.
    void* first = arenaBase + BLOCK_SIZE;
    size_t length = uint64_t{nextBlock - 1} * BLOCK_SIZE;
    void* p = mmap(first, length, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    if (p == MAP_FAILED) {
        // Keep the blocks committed but clear them, so that reuse starts clean.
        std::memset(first, 0, length);
        mprotect(first, length, PROT_NONE);
    }
    nextBlock = 1;
}

uint32_t arenaBlocksInUse() {
    return nextBlock - 1;
}

void arenaSetBlockLimit(uint32_t blocks) {
    blockLimit = blocks == 0 || blocks >= BLOCK_LIMIT ? BLOCK_LIMIT : blocks + 1;
}

} // namespace cdd
