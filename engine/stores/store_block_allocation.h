#ifndef ENGINE_STORES_STORE_BLOCK_ALLOCATION_H
#define ENGINE_STORES_STORE_BLOCK_ALLOCATION_H

#include "foundation/data_allocator.h"

#include <cassert>
#include <cstdint>

// Blocks of the stores hold pointers, so every block must be 8-byte aligned.
// A DataAllocator keeps that alignment as long as every request has an even
// number of words: every store and set rounds its requests here, in
// allocation and giving back alike.
namespace storage {

constexpr uint32_t evenWords(uint32_t n) {
    return n + (n & 1u);
}

inline uint32_t* allocateBlock(DataAllocator& allocator, uint32_t n) {
    uint32_t* block = allocator.allocate(evenWords(n));
    assert(reinterpret_cast<uintptr_t>(block) % alignof(void*) == 0 && "misaligned store block");
    return block;
}

inline void giveBackBlock(DataAllocator& allocator, uint32_t* block, uint32_t n) {
    allocator.deallocate(block, evenWords(n));
}

// The same pair for the zone encoder; the context is the DataAllocator.
inline uint32_t* allocateBlockFor(uint32_t words, void* allocator) {
    return allocateBlock(*static_cast<DataAllocator*>(allocator), words);
}

inline void giveBackBlockFor(uint32_t* block, uint32_t words, void* allocator) {
    giveBackBlock(*static_cast<DataAllocator*>(allocator), block, words);
}

// Number of 32-bit words from the start of a struct to the end of its field
// at the given byte offset and size: where the data after a header starts.
constexpr uint32_t wordsThrough(uintptr_t offset, uintptr_t size) {
    return static_cast<uint32_t>((offset + size + sizeof(uint32_t) - 1) / sizeof(uint32_t));
}

} // namespace storage

#endif
