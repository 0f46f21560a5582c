/*
 * Tests DataAllocator, which hands out word blocks from large pools through a bump pointer and
 * keeps freed blocks on per-size free lists, plus the WordAllocatorPair callbacks built on it. The
 * program replaces the global heap so that each block records its size in a header and blocks of
 * pool size or more are counted as live. One array allocation can also be made to fail. The tests
 * check non-overlap and integrity under a random trace, the return of the last block to the bump
 * pointer, growth of the free-list table, the rest of a pool when a new one opens, minimum block
 * size, refusal of oversize requests, heap exhaustion while changing pools, and reset.
 */
#include "foundation/data_allocator.h"
#include "foundation/word_allocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <new>
#include <random>
#include <set>

// The heap of this test program counts its live pool-sized blocks and can be
// told to fail the next array allocation, so that the allocator's behaviour
// under heap exhaustion can be observed.
namespace {

// Blocks of at least this size, 16 MiB, are counted as pools.
constexpr std::size_t poolSizedBytes = 0x1000000;
// The size is kept in a header in front of each block. 16 bytes keep the returned pointer 16-byte
// aligned when malloc's is.
constexpr std::size_t headerBytes = 16;
long livePoolSizedBlocks = 0;
bool failNextArrayNew = false;

// Returns null on failure, so the nothrow forms use it directly and the throwing forms wrap it.
void* allocateCounted(std::size_t size) {
    void* raw = std::malloc(size + headerBytes);
    if (raw == nullptr) {
        return nullptr;
    }
    *static_cast<std::size_t*>(raw) = size;
    if (size >= poolSizedBytes) {
        ++livePoolSizedBlocks;
    }
    return static_cast<char*>(raw) + headerBytes;
}

// Deleting null does nothing. Otherwise the size read back from the header decides whether a pool
// count is dropped.
void releaseCounted(void* p) {
    if (p == nullptr) {
        return;
    }
    void* raw = static_cast<char*>(p) - headerBytes;
    if (*static_cast<std::size_t*>(raw) >= poolSizedBytes) {
        --livePoolSizedBlocks;
    }
    std::free(raw);
}

void* allocateOrThrow(std::size_t size) {
    void* p = allocateCounted(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

void* operator new(std::size_t size) {
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    // The failure is one-shot: only the next array new throws, and later ones succeed.
    if (failNextArrayNew) {
        failNextArrayNew = false;
        throw std::bad_alloc();
    }
    return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateCounted(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateCounted(size);
}
void operator delete(void* p) noexcept {
    releaseCounted(p);
}
void operator delete[](void* p) noexcept {
    releaseCounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    releaseCounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    releaseCounted(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    releaseCounted(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    releaseCounted(p);
}

namespace {

constexpr uint32_t poolWords = DataAllocator::poolWords;

struct Block {
    uint32_t words;
    uint32_t tag;
};

// Fills a block with words derived from its tag.
void stamp(uint32_t* block, const Block& b) {
    for (uint32_t i = 0; i < b.words; ++i) {
        // Each word depends on both the tag and its position, so a block that another block
        // overwrote, or one returned shifted, fails the check.
        block[i] = b.tag * 2654435761u + i;
    }
}

bool stampIntact(const uint32_t* block, const Block& b) {
    for (uint32_t i = 0; i < b.words; ++i) {
        if (block[i] != b.tag * 2654435761u + i) {
            return false;
        }
    }
    return true;
}

// A new block must not overlap any live one.
bool overlapsLive(const std::map<uint32_t*, Block>& live, uint32_t* block, uint32_t words) {
    // lower_bound gives the first live block starting at or after block. It overlaps if it starts
    // before block's end.
    auto after = live.lower_bound(block);
    if (after != live.end() && after->first < block + words) {
        return true;
    }
    if (after != live.begin()) {
        auto before = std::prev(after);
        // The nearest block starting before must end at or before block's start.
        if (before->first + before->second.words > block) {
            return true;
        }
    }
    return false;
}

TEST(DataAllocator, RandomTraceKeepsBlocksApartAndIntact) {
    std::mt19937 random(2024);
    DataAllocator allocator;
    std::map<uint32_t*, Block> live;
    std::vector<uint32_t*> order;
    uint32_t tag = 0;
    std::set<uint32_t*> freedStarts;
    size_t reused = 0;
    for (int step = 0; step < 60000; ++step) {
        // About 55% of steps allocate, so the live set grows over the run, and an empty set always
        // allocates.
        if (live.empty() || random() % 100 < 55) {
            const uint32_t choice = random() % 10;
            // Sizes fall in three bands: 1–3 words (20%), 4–63 (60%) and 64–463 (20%).
            const uint32_t words = choice < 2   ? 1 + random() % 3
                                   : choice < 8 ? 4 + random() % 60
                                                : 64 + random() % 400;
            uint32_t* block = allocator.allocate(words);
            ASSERT_NE(block, nullptr);
            ASSERT_FALSE(overlapsLive(live, block, words)) << step;
            const Block b{words, ++tag};
            stamp(block, b);
            // Counts allocations that land on a start freed earlier, which shows freed blocks
            // being reused.
            reused += freedStarts.count(block);
            live.emplace(block, b);
            order.push_back(block);
        } else {
            const size_t index = random() % order.size();
            uint32_t* block = order[index];
            // Swap-with-last removal drops a random live block in constant time.
            order[index] = order.back();
            order.pop_back();
            const Block b = live.at(block);
            ASSERT_TRUE(stampIntact(block, b)) << step;
            live.erase(block);
            allocator.deallocate(block, b.words);
            freedStarts.insert(block);
        }
    }
    for (const auto& [block, b] : live) {
        EXPECT_TRUE(stampIntact(block, b));
    }
    EXPECT_GT(reused, 10000u);
}

TEST(DataAllocator, ZeroWordsAreNothing) {
    DataAllocator allocator;
    const uint32_t left = allocator.wordsLeftInPool();
    // A zero-word request gets null and a zero-word free is ignored, so only the 4-word block uses
    // up the pool.
    EXPECT_EQ(allocator.allocate(0), nullptr);
    uint32_t* block = allocator.allocate(4);
    allocator.deallocate(block, 0);
    EXPECT_EQ(allocator.wordsLeftInPool(), left - 4);
}

TEST(DataAllocator, LastBlockGoesBackToTheBumpPointer) {
    DataAllocator allocator;
    uint32_t* first = allocator.allocate(10);
    const uint32_t left = allocator.wordsLeftInPool();
    uint32_t* block = allocator.allocate(10);
    // The block ends at the bump pointer, so freeing it moves the pointer back instead of filling
    // a free list.
    allocator.deallocate(block, 10);
    EXPECT_EQ(allocator.wordsLeftInPool(), left);
    EXPECT_EQ(allocator.freeListHead(10), nullptr);
    EXPECT_EQ(allocator.allocate(10), block);
    // A block that is not the last one goes to its free list.
    allocator.deallocate(first, 10);
    EXPECT_EQ(allocator.freeListHead(10), first);
    EXPECT_EQ(allocator.allocate(10), first);
}

TEST(DataAllocator, FreeListTableGrowsPastTheLargestSize) {
    DataAllocator allocator;
    // The table starts with 145 lists. Freeing 144 words below fits without growth.
    EXPECT_EQ(allocator.freeListTableSize(), 145u);
    uint32_t* big = allocator.allocate(200);
    uint32_t* small = allocator.allocate(3);
    uint32_t* medium = allocator.allocate(144);
    allocator.allocate(1);
    allocator.deallocate(medium, 144);
    EXPECT_EQ(allocator.freeListTableSize(), 145u);
    allocator.deallocate(big, 200);
    // Freeing 200 words grows the table to 208 lists, and the 144-word list is carried over.
    EXPECT_EQ(allocator.freeListTableSize(), 208u);
    EXPECT_EQ(allocator.freeListHead(200), big);
    EXPECT_EQ(allocator.freeListHead(144), medium); // kept through the growth
    allocator.deallocate(small, 3);
    EXPECT_EQ(allocator.allocate(200), big);
    EXPECT_EQ(allocator.allocate(144), medium);
    EXPECT_EQ(allocator.allocate(3), small);
}

TEST(DataAllocator, RestOfAnExhaustedPoolBecomesAFreeBlock) {
    DataAllocator allocator;
    uint32_t* start = allocator.allocate(poolWords - 300);
    ASSERT_EQ(allocator.wordsLeftInPool(), 300u);
    // 301 words don't fit in the 300 left, so a new pool opens and the 300-word rest becomes a
    // free block.
    uint32_t* block = allocator.allocate(301);
    EXPECT_EQ(allocator.wordsLeftInPool(), poolWords - 301);
    // Placing the 300-word rest grew the table to 308 lists.
    EXPECT_EQ(allocator.freeListTableSize(), 308u);
    EXPECT_EQ(allocator.freeListHead(300), start + (poolWords - 300));
    EXPECT_EQ(DataAllocator::nextFreeBlock(allocator.freeListHead(300)), nullptr);
    EXPECT_EQ(allocator.allocate(300), start + (poolWords - 300));
    EXPECT_EQ(allocator.poolCount(), 2u);
    // The block from the new pool is usable to its end.
    block[0] = 1;
    // Word 300 is the block's last, and it lies inside the new pool.
    block[300] = 2;
}

TEST(DataAllocator, SmallestBlocksHoldALink) {
    DataAllocator allocator;
    uint32_t* a = allocator.allocate(1);
    uint32_t* b = allocator.allocate(1);
    // A one-word request is rounded up to linkWords so that the block can hold a free-list link.
    EXPECT_EQ(b, a + DataAllocator::linkWords);
    allocator.allocate(1);
    allocator.deallocate(a, 1);
    allocator.deallocate(b, 1);
    // Free lists are last in, first out, and a linkWords request uses the same list as a one-word
    // request.
    EXPECT_EQ(allocator.allocate(1), b);
    EXPECT_EQ(allocator.allocate(DataAllocator::linkWords), a);
    // A one-word rest of a pool cannot hold a link and is left unused.
    DataAllocator full;
    full.allocate(poolWords - 1);
    // The one word left cannot hold a link, so it goes on no free list.
    full.allocate(2);
    EXPECT_EQ(full.freeListHead(1), nullptr);
}

TEST(DataAllocator, RequestLargerThanAPoolIsRefused) {
    DataAllocator allocator;
    // A request larger than a pool can never be met and throws bad_alloc, while a request for
    // exactly a whole pool still works.
    EXPECT_THROW(allocator.allocate(poolWords + 1), std::bad_alloc);
    uint32_t* whole = allocator.allocate(poolWords);
    ASSERT_NE(whole, nullptr);
    whole[poolWords - 1] = 5;
}

// The rest of a full pool needs a larger free-list table; when the heap cannot
// give that table, the new pool must not be lost and the allocator must stay usable.
TEST(DataAllocator, HeapExhaustionWhileChangingPoolsLosesNothing) {
    const long poolsBefore = livePoolSizedBlocks;
    {
        DataAllocator allocator;
        // The constructor already took one pool-sized block.
        EXPECT_EQ(livePoolSizedBlocks, poolsBefore + 1);
        uint32_t* first = allocator.allocate(poolWords - 1000);
        ASSERT_NE(first, nullptr);
        failNextArrayNew = true;
        // 2000 words need a new pool, and placing the 1000-word rest needs a larger table. With
        // that table's array allocation failing, the call throws.
        EXPECT_THROW(allocator.allocate(2000), std::bad_alloc);
        failNextArrayNew = false;
        // No pool-sized block leaked, and the allocator keeps its old pool with 1000 words left.
        EXPECT_EQ(livePoolSizedBlocks, poolsBefore + 1);
        EXPECT_EQ(allocator.poolCount(), 1u);
        EXPECT_EQ(allocator.wordsLeftInPool(), 1000u);

        uint32_t* second = allocator.allocate(2000);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(allocator.poolCount(), 2u);
        // The retry succeeds, and the old pool's rest is now on its free list.
        EXPECT_EQ(allocator.freeListHead(1000), first + (poolWords - 1000));
        EXPECT_EQ(livePoolSizedBlocks, poolsBefore + 2);
    }
    // Destroying the allocator returned both pools to the heap.
    EXPECT_EQ(livePoolSizedBlocks, poolsBefore);
}

TEST(DataAllocator, ResetStartsOver) {
    DataAllocator allocator;
    uint32_t* first = allocator.allocate(50);
    allocator.allocate(poolWords); // a second pool
    allocator.deallocate(first, 50);
    EXPECT_EQ(allocator.poolCount(), 2u);
    // reset keeps one pool, empties the free lists and rewinds the bump pointer.
    allocator.reset();
    EXPECT_EQ(allocator.poolCount(), 1u);
    EXPECT_EQ(allocator.freeListHead(50), nullptr);
    EXPECT_EQ(allocator.wordsLeftInPool(), poolWords);
}

TEST(WordAllocatorPair, BothPairsHandOutUsableBlocks) {
    DataAllocator allocator;
    // Both the default pair and one bound to allocator must give writable 33-word blocks.
    const WordAllocatorPair pairs[] = {defaultWordAllocator, wordAllocatorOf(allocator)};
    for (const WordAllocatorPair& pair : pairs) {
        uint32_t* block = pair.allocate(33, pair.context);
        ASSERT_NE(block, nullptr);
        for (uint32_t i = 0; i < 33; ++i) {
            block[i] = i;
        }
        pair.release(block, 33, pair.context);
    }
    // The block came from the end of the pool, so releasing it gave all its words back to the bump
    // pointer.
    EXPECT_EQ(allocator.wordsLeftInPool(), poolWords); // given back to the bump pointer
    // freeWords must accept null.
    freeWords(nullptr);
}

} // namespace
