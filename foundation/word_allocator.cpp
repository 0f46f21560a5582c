/*
 * Default word allocator over new[] and delete[]; the context and the released word count go
 * unused.
 */
#include "foundation/word_allocator.h"

uint32_t* allocateWords(uint32_t words, void* /*context*/) {
    return new uint32_t[words];
}

void freeWords(uint32_t* block, uint32_t /*words*/, void* /*context*/) {
    delete[] block;
}

const WordAllocatorPair defaultWordAllocator = {nullptr, allocateWords, freeWords};
