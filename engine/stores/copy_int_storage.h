#ifndef ENGINE_STORES_COPY_INT_STORAGE_H
#define ENGINE_STORES_COPY_INT_STORAGE_H

#include "engine/stores/discrete_storage.h"
#include "engine/stores/store_block_allocation.h"
#include "foundation/bucket_array.h"
#include "foundation/data_allocator.h"

#include <cstddef>
#include <cstdint>

namespace storage {

// The intern table of the vector stores, with the copying format: a block is
// {next; header; length when n >= 32768; the n values}, its handle the
// address of its header. Header: bits 0-14 the length below 32768 (else 0),
// bit 15 set when the length stands in the next word, bits 16-31 the high
// half of the caller's hash.
class CopyIntStorage : public DiscreteStorage {
  public:
    CopyIntStorage(DataAllocator* allocator, bool load);
    ~CopyIntStorage() override;

    void scatterChains(void** pointers, uintptr_t* table, VectorHandle handle) override;
    uint32_t read(uint32_t* out, VectorHandle handle) override;
    VectorHandle store(const uint32_t* values, uint32_t n, uint32_t hash) override;
    bool equals(const uint32_t* values, uint32_t n, VectorHandle handle) override;
    uint32_t readSigned(int32_t* out, VectorHandle handle) override;
    VectorHandle storeSigned(const int32_t* values, uint32_t n, uint32_t hash) override;
    bool equalsSigned(const int32_t* values, uint32_t n, VectorHandle handle) override;
    uint32_t readMasked(int32_t* out, uint32_t n, VectorHandle handle,
                        const uint32_t* mask) override;
    VectorHandle storeMasked(const int32_t* values, uint32_t n, const uint32_t* mask,
                             uint32_t maskWords, uint32_t hash) override;
    bool equalsMasked(const int32_t* values, uint32_t n, VectorHandle handle, const uint32_t* mask,
                      uint32_t maskWords) override;
    void clear() override;
    void unusedFirst() override {}
    uint32_t size(VectorHandle handle) override;

    // Table state, for tests and statistics.
    uint32_t getMask() const { return mask; }
    int32_t getCount() const { return count; }
    bool isGrowable() const { return growable; }

  protected:
    struct Block {
        Block* next;
        // The header word; its high half is the hash's, which the doubling splits by.
        uint32_t hash;
    };
    static constexpr uint32_t headerWords = wordsThrough(offsetof(Block, hash), sizeof(uint32_t));

    static uint32_t* dataOf(Block* block) { return &block->hash + 1; }
    static const uint32_t* dataOf(VectorHandle handle) {
        return reinterpret_cast<const uint32_t*>(handle) + 1;
    }
    static uint32_t headerOf(VectorHandle handle) {
        return *reinterpret_cast<const uint32_t*>(handle);
    }
    static VectorHandle handleOf(Block* block) {
        return reinterpret_cast<VectorHandle>(&block->hash);
    }

    // The block of bucket hash & mask whose header is header and for which
    // matches(data) holds, else a new block of dataWords words after the
    // header, filled by write(data). The table grows before the block is
    // taken, so a failed allocation leaves it consistent and unchanged but
    // for its size.
    template <class Matches, class Write>
    VectorHandle intern(uint32_t header, uint32_t hash, uint32_t dataWords, Matches matches,
                        Write write);

    // Multiples of the hash's high half.
    static uint32_t hashBits(uint32_t hash) { return hash & 0xffff0000u; }

  private:
    static uint32_t lengthOf(VectorHandle handle);
    static uint32_t copyHeader(uint32_t n, uint32_t hash);
    static uint32_t copyDataWords(uint32_t n) { return n + (n >= 32768 ? 1 : 0); }
    static const uint32_t* valuesOf(VectorHandle handle);
    void grow();

    uint32_t mask = 0xffff;
    int32_t count = 0;
    int32_t shift;
    bool growable = true;
    Block** buckets;
};

template <class Matches, class Write>
VectorHandle CopyIntStorage::intern(uint32_t header, uint32_t hash, uint32_t dataWords,
                                    Matches matches, Write write) {
    for (Block* block = buckets[hash & mask]; block != nullptr; block = block->next) {
        if (block->hash == header && matches(static_cast<const uint32_t*>(dataOf(block)))) {
            return handleOf(block);
        }
    }
    if (growable && static_cast<uint32_t>(count) + 1 > (mask >> shift)) {
        grow();
        growable = mask < 0x3ffffffu;
    }
    Block* block = reinterpret_cast<Block*>(allocateBlock(*allocator, headerWords + dataWords));
    block->hash = header;
    write(dataOf(block));
    Block** head = &buckets[hash & mask];
    block->next = *head;
    *head = block;
    ++count;
    return handleOf(block);
}

} // namespace storage

#endif
