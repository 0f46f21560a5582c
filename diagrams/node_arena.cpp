#include "diagrams/node_arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "diagrams/cdd.h"
#include "diagrams/cdd_error.h"

namespace cdd {

char* arenaChunks[CHUNK_COUNT] = {};

namespace {

constexpr uint64_t ARENA_SIZE = uint64_t{1} << 32;
constexpr uint32_t BLOCK_LIMIT = static_cast<uint32_t>(ARENA_SIZE / BLOCK_SIZE);

// Blocks 1 .. nextBlock - 1 are committed.
uint32_t nextBlock = 1;
uint32_t blockLimit = BLOCK_LIMIT;

// Reserves the chunk, inaccessible and aligned on a block boundary; false
// when the address space cannot be had.
bool reserveChunk(uint32_t chunk) {
    // Over-reserve by one block so that the chunk can start on a 64 KB boundary.
    size_t length = size_t{CHUNK_SIZE} + BLOCK_SIZE;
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
    uintptr_t chunkEnd = aligned + CHUNK_SIZE;
    if (end > chunkEnd) {
        munmap(reinterpret_cast<void*>(chunkEnd), end - chunkEnd);
    }
    arenaChunks[chunk] = reinterpret_cast<char*>(aligned);
    return true;
}

void releaseChunk(uint32_t chunk) {
    munmap(arenaChunks[chunk], CHUNK_SIZE);
    arenaChunks[chunk] = nullptr;
}

// Maps fresh inaccessible pages over the range, which returns its memory and
// leaves it zeroed for the next use.
void decommit(char* first, size_t length) {
    void* p = mmap(first, length, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    if (p == MAP_FAILED) {
        // Keep the blocks committed but clear them, so that reuse starts clean.
        std::memset(first, 0, length);
        mprotect(first, length, PROT_NONE);
    }
}

} // namespace

bool arenaReserve() {
    if (arenaChunks[0] != nullptr) {
        return true;
    }
    if (!reserveChunk(0)) {
        return false;
    }
    if (mprotect(arenaChunks[0], BLOCK_SIZE, PROT_READ | PROT_WRITE) != 0) {
        releaseChunk(0);
        return false;
    }
    nextBlock = 1;
    return true;
}

uint32_t arenaAllocateBlock() {
    const uint32_t chunk = nextBlock / BLOCKS_PER_CHUNK;
    if (nextBlock >= blockLimit || (arenaChunks[chunk] == nullptr && !reserveChunk(chunk)) ||
        mprotect(arenaAddress(nextBlock * BLOCK_SIZE), BLOCK_SIZE, PROT_READ | PROT_WRITE) != 0) {
        cddReportError(CDD_ERROR_ALLOCATION);
        throw std::bad_alloc();
    }
    return nextBlock++ * BLOCK_SIZE;
}

void arenaReleaseBlocks() {
    if (arenaChunks[0] == nullptr || nextBlock == 1) {
        return;
    }
    const uint32_t firstChunkEnd = std::min(nextBlock, BLOCKS_PER_CHUNK);
    decommit(arenaChunks[0] + BLOCK_SIZE, size_t{firstChunkEnd - 1} * BLOCK_SIZE);
    for (uint32_t chunk = 1; chunk < CHUNK_COUNT; ++chunk) {
        if (arenaChunks[chunk] != nullptr) {
            releaseChunk(chunk);
        }
    }
    nextBlock = 1;
}

uint32_t arenaBlocksInUse() {
    return nextBlock - 1;
}

uint32_t arenaChunksReserved() {
    return static_cast<uint32_t>(std::count_if(std::begin(arenaChunks), std::end(arenaChunks),
                                               [](const char* chunk) { return chunk != nullptr; }));
}

void arenaSetBlockLimit(uint32_t blocks) {
    blockLimit = blocks == 0 || blocks >= BLOCK_LIMIT ? BLOCK_LIMIT : blocks + 1;
}

} // namespace cdd
