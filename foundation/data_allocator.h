#ifndef FOUNDATION_DATA_ALLOCATOR_H
#define FOUNDATION_DATA_ALLOCATOR_H

#include "foundation/word_allocator.h"

#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>

// A pool allocator for blocks of 32-bit words of many sizes. Blocks are cut
// from large pools with a bump pointer; a released block goes to the free
// list of its size and is handed out again first. Pools are kept until the
// allocator is destroyed; blocks never move.
//
// A free block keeps the link to the next free block of its size in its first
// words. A link is a pointer, so blocks are never smaller than linkWords
// words: smaller requests are rounded up, in allocate and deallocate alike.
class DataAllocator {
  public:
    // Words handed out per pool (16 MiB).
    static constexpr uint32_t poolWords = 4194304;
    static constexpr uint32_t initialFreeListCount = 145;
    // Words a free block needs to hold its link.
    static constexpr uint32_t linkWords =
        static_cast<uint32_t>((sizeof(uint32_t*) + sizeof(uint32_t) - 1) / sizeof(uint32_t));

    DataAllocator();
    ~DataAllocator();
    DataAllocator(const DataAllocator&) = delete;
    DataAllocator& operator=(const DataAllocator&) = delete;

    // A block of n words, or null for n = 0. Throws std::bad_alloc when n
    // exceeds poolWords or the heap is exhausted.
    uint32_t* allocate(uint32_t n);
    // Gives back a block of n words; n must be its allocated size. n = 0 is ignored.
    void deallocate(uint32_t* block, uint32_t n);
    // Forgets every allocation at once: the current pool is emptied, older
    // ones freed, every free list emptied; the free-list table keeps its size.
    void reset();
    // Writes the pool count, memory use and the free blocks of each size.
    void printStats(std::ostream& out) const;

    // Number of entries of the free-list table (free list n holds blocks of n words).
    uint32_t freeListTableSize() const { return freeListCount; }
    // Head of the free list of n-word blocks, or null.
    const uint32_t* freeListHead(uint32_t n) const {
        return n < freeListCount ? freeLists[n] : nullptr;
    }
    // Words left in the current pool.
    uint32_t wordsLeftInPool() const { return static_cast<uint32_t>(end - top); }
    // Number of pools taken from the heap.
    uint32_t poolCount() const;
    // The block after a free block on its free list, or null.
    static const uint32_t* nextFreeBlock(const uint32_t* block) { return nextFree(block); }

  private:
    struct Pool {
        Pool* previous;
        uint32_t words[poolWords];
    };

    static uint32_t blockSize(uint32_t n) { return n < linkWords ? linkWords : n; }
    static uint32_t* nextFree(const uint32_t* block) {
        uint32_t* next;
        std::memcpy(&next, block, sizeof next);
        return next;
    }

    void push(uint32_t* block, uint32_t n);
    uint32_t* allocateFromNewPool(uint32_t n);
    void growFreeLists(uint32_t n);

    std::unique_ptr<uint32_t*[]> freeLists;
    uint32_t freeListCount;
    Pool* pools;
    uint32_t* top;
    uint32_t* end;
};

inline uint32_t* DataAllocator::allocate(uint32_t n) {
    if (n == 0) {
        return nullptr;
    }
    n = blockSize(n);
    if (n < freeListCount && freeLists[n] != nullptr) {
        uint32_t* block = freeLists[n];
        freeLists[n] = nextFree(block);
        return block;
    }
    if (n <= static_cast<uint32_t>(end - top)) {
        uint32_t* block = top;
        top += n;
        return block;
    }
    return allocateFromNewPool(n);
}

inline void DataAllocator::deallocate(uint32_t* block, uint32_t n) {
    if (n == 0) {
        return;
    }
    n = blockSize(n);
    if (block + n == top) {
        top = block;
        return;
    }
    push(block, n);
}

inline void DataAllocator::push(uint32_t* block, uint32_t n) {
    if (n >= freeListCount) {
        growFreeLists(n);
    }
    std::memcpy(block, &freeLists[n], sizeof(uint32_t*));
    freeLists[n] = block;
}

// The word-allocator pair bound to a DataAllocator (the context).
uint32_t* dataAllocatorAllocate(uint32_t words, void* allocator);
void dataAllocatorDeallocate(uint32_t* block, uint32_t words, void* allocator);
WordAllocatorPair wordAllocatorOf(DataAllocator& allocator);

#endif
