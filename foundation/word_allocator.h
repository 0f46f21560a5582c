#ifndef FOUNDATION_WORD_ALLOCATOR_H
#define FOUNDATION_WORD_ALLOCATOR_H

#include <cstdint>

// A word-allocator pair: the zone encoder obtains its blocks through a context
// pointer and these two functions.
using WordAllocateFunction = uint32_t* (*)(uint32_t words, void* context);
using WordReleaseFunction = void (*)(uint32_t* block, uint32_t words, void* context);

struct WordAllocatorPair {
    void* context;
    WordAllocateFunction allocate;
    WordReleaseFunction release;
};

// The default pair over the general heap; size and context are ignored.
uint32_t* allocateWords(uint32_t words, void* context = nullptr);
void freeWords(uint32_t* block, uint32_t words = 0, void* context = nullptr);
extern const WordAllocatorPair defaultWordAllocator;

#endif
