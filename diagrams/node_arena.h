#ifndef DIAGRAMS_NODE_ARENA_H
#define DIAGRAMS_NODE_ARENA_H

#include <cstdint>

// The address space of all diagram nodes: up to 4 GiB, so that a 32-bit
// offset names any node. It is reserved in chunks of 16 MiB as blocks are
// needed, so that a small model reserves little address space; a table maps
// an offset's top bits to its chunk, and a node never moves. The arena is
// handed out in 64 KB blocks aligned on 64 KB; block 0 holds the terminal
// node and is never handed out.
namespace cdd {

inline constexpr uint32_t BLOCK_SIZE = 65536;
inline constexpr uint32_t BLOCK_HEADER_SIZE = 8;
inline constexpr int CHUNK_SHIFT = 24;
inline constexpr uint32_t CHUNK_SIZE = uint32_t{1} << CHUNK_SHIFT;
inline constexpr uint32_t CHUNK_COUNT = uint32_t{1} << (32 - CHUNK_SHIFT);
inline constexpr uint32_t BLOCKS_PER_CHUNK = CHUNK_SIZE / BLOCK_SIZE;

struct BlockHeader {
    uint32_t next;      // offset of the manager's next block, 0 at the end
    uint32_t managerId; // which manager the block's slots belong to
};

// The start of each reserved chunk, null for chunks not reserved.
extern char* arenaChunks[CHUNK_COUNT];

// Reserves the first chunk on first use and commits block 0; false when the
// address space cannot be reserved.
bool arenaReserve();
// The offset must lie in a block handed out (or in block 0).
inline void* arenaAddress(uint32_t offset) {
    return arenaChunks[offset >> CHUNK_SHIFT] + (offset & (CHUNK_SIZE - 1));
}
inline BlockHeader* blockHeaderOf(uint32_t offset) {
    return static_cast<BlockHeader*>(arenaAddress(offset & ~(BLOCK_SIZE - 1)));
}
// The header of the block that holds the address, a node's for instance.
inline BlockHeader* blockHeaderAt(const void* p) {
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<uintptr_t>(p) &
                                          ~uintptr_t{BLOCK_SIZE - 1});
}
// Commits a zeroed block, reserving its chunk when it is the chunk's first,
// and answers its offset; reports and raises std::bad_alloc when the arena is
// full or address space or memory cannot be had.
uint32_t arenaAllocateBlock();
// Gives every block but block 0 back to the system, and every chunk but the
// first.
void arenaReleaseBlocks();
uint32_t arenaBlocksInUse();
// Chunks reserved now.
uint32_t arenaChunksReserved();
// Caps the number of blocks that can be handed out (0: the whole arena);
// lets tests run into a failed block allocation.
void arenaSetBlockLimit(uint32_t blocks);

} // namespace cdd

#endif
