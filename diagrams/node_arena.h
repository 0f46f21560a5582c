#ifndef DIAGRAMS_NODE_ARENA_H
#define DIAGRAMS_NODE_ARENA_H

#include <cstdint>

// The address space of all diagram nodes: one reservation of 4 GiB, so that a
// 32-bit offset names any node. It is handed out in 64 KB blocks aligned on
// 64 KB; block 0 holds the terminal node and is never handed out.
namespace cdd {

inline constexpr uint32_t BLOCK_SIZE = 65536;
inline constexpr uint32_t BLOCK_HEADER_SIZE = 8;

struct BlockHeader {
    uint32_t next;      // offset of the manager's next block, 0 at the end
    uint32_t managerId; // which manager the block's slots belong to
};

extern char* arenaBase;

// Reserves the arena on first use and commits block 0; false when the
// address space cannot be reserved.
bool arenaReserve();
inline void* arenaAddress(uint32_t offset) {
    return arenaBase + offset;
}
inline uint32_t arenaOffsetOf(const void* p) {
    return static_cast<uint32_t>(static_cast<const char*>(p) - arenaBase);
}
inline BlockHeader* blockHeaderOf(uint32_t offset) {
    return static_cast<BlockHeader*>(arenaAddress(offset & ~(BLOCK_SIZE - 1)));
}
// Commits a zeroed block and answers its offset; reports and raises
// std::bad_alloc when the arena is full or memory cannot be committed.
uint32_t arenaAllocateBlock();
// Gives every block but block 0 back to the system.
void arenaReleaseBlocks();
uint32_t arenaBlocksInUse();
// Caps the number of blocks that can be handed out (0: the whole arena);
// lets tests run into a failed block allocation.
void arenaSetBlockLimit(uint32_t blocks);

} // namespace cdd

#endif
