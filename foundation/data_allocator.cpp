/*
 * Implements the slow paths of the pool allocator: opening a new pool when the current one cannot
 * hold a block, growing the free-list table, resetting, and counting pools. Pools form a list
 * linked through previous from the newest. The current pool is the head, with top and end bounding
 * its unused words. The free functions adapt one allocator to the word-allocator pair.
 */
#include "foundation/data_allocator.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <new>

DataAllocator::DataAllocator()
    : freeLists(new uint32_t*[initialFreeListCount]()), freeListCount(initialFreeListCount),
      pools(new Pool), top(pools->words), end(pools->words + poolWords) {
    pools->previous = nullptr;
}

DataAllocator::~DataAllocator() {
    while (pools != nullptr) {
        Pool* previous = pools->previous;
        delete pools;
        pools = previous;
    }
}

uint32_t* DataAllocator::allocateFromNewPool(uint32_t n) {
    // A block must fit in one pool; a larger request fails before anything changes.
    if (n > poolWords) {
        throw std::bad_alloc();
    }
    // Held until linked in, so that a failing table growth below does not lose it.
    std::unique_ptr<Pool> pool(new Pool);
    // The rest of the exhausted pool becomes a free block of its size; a rest
    // too small to hold a link is left unused.
    const uint32_t rest = static_cast<uint32_t>(end - top);
    if (rest >= linkWords) {
        // push may grow the free-list table and throw. The new pool is then freed by the
        // unique_ptr, while the current pool, top and end stay unchanged.
        push(top, rest);
    }
    pool->previous = pools;
    pools = pool.release();
    // The block is the first n words of the new pool.
    top = pools->words + n;
    end = pools->words + poolWords;
    return pools->words;
}

void DataAllocator::growFreeLists(uint32_t n) {
    assert(n >= freeListCount);
    // Eight spare entries are added beyond n. For example, pushing a 200-word block into the
    // 145-entry table makes it 208 entries, with the old heads copied over and the new ones null.
    const uint32_t count = n + 8;
    std::unique_ptr<uint32_t*[]> grown(new uint32_t*[count]());
    std::copy(freeLists.get(), freeLists.get() + freeListCount, grown.get());
    freeLists = std::move(grown);
    freeListCount = count;
}

void DataAllocator::reset() {
    // The newest pool is kept and emptied; every older pool is freed.
    Pool* older = pools->previous;
    while (older != nullptr) {
        Pool* previous = older->previous;
        delete older;
        older = previous;
    }
    pools->previous = nullptr;
    top = pools->words;
    end = pools->words + poolWords;
    // Free blocks lived inside the pools, so every list head is cleared.
    std::fill(freeLists.get(), freeLists.get() + freeListCount, nullptr);
}

uint32_t DataAllocator::poolCount() const {
    uint32_t count = 0;
    for (const Pool* pool = pools; pool != nullptr; pool = pool->previous) {
        ++count;
    }
    return count;
}

uint32_t* dataAllocatorAllocate(uint32_t words, void* allocator) {
    return static_cast<DataAllocator*>(allocator)->allocate(words);
}

void dataAllocatorDeallocate(uint32_t* block, uint32_t words, void* allocator) {
    static_cast<DataAllocator*>(allocator)->deallocate(block, words);
}

WordAllocatorPair wordAllocatorOf(DataAllocator& allocator) {
    // The allocator's address is the context passed back to both functions.
    return {&allocator, dataAllocatorAllocate, dataAllocatorDeallocate};
}
