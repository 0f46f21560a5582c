#ifndef ENGINE_STORES_DISCRETE_STORAGE_H
#define ENGINE_STORES_DISCRETE_STORAGE_H

#include <cstdint>

class DataAllocator;

namespace storage {

// Names a stored integer vector. 0 is the empty vector. A handle is either a
// 32-bit inline word (zero-extended) or the address of a block header, which
// is 8-byte aligned and so has its low bits 00. A handle may only be read and
// compared by the family (plain, signed, masked) that made it.
using VectorHandle = uintptr_t;

// A hash-consing store of integer vectors: every distinct vector stored under
// a hash is kept once and named by a handle. Vectors are never given back one
// by one; the blocks belong to the allocator, which outlives the store.
//
// Values are 32-bit words, n counts words. A mask is an array of words in
// which bit b of word k selects value 32k + b. No operation reports an error;
// an allocation failure propagates as std::bad_alloc and leaves the table as
// it was before the failed insertion.
class DiscreteStorage {
  public:
    explicit DiscreteStorage(DataAllocator* allocator) : allocator(allocator) {}
    DiscreteStorage(const DiscreteStorage&) = delete;
    DiscreteStorage& operator=(const DiscreteStorage&) = delete;
    // Frees the bucket array only.
    virtual ~DiscreteStorage() = default;

    // For each stored value v in order, walks the chain of ten-word records
    // {position; next or null; ...} that starts at record v of the table and
    // writes each record's address at its position in pointers.
    virtual void scatterChains(void** pointers, uintptr_t* table, VectorHandle handle) = 0;

    // Writes the vector into out; answers its length (0 for handle 0).
    virtual uint32_t read(uint32_t* out, VectorHandle handle) = 0;
    // The handle of the vector, found or new; equal vectors under equal hashes
    // get equal handles. n = 0 gives 0 without touching the table.
    virtual VectorHandle store(const uint32_t* values, uint32_t n, uint32_t hash) = 0;
    // Whether the handle stands for exactly these n values.
    virtual bool equals(const uint32_t* values, uint32_t n, VectorHandle handle) = 0;

    // The same for signed values.
    virtual uint32_t readSigned(int32_t* out, VectorHandle handle) = 0;
    virtual VectorHandle storeSigned(const int32_t* values, uint32_t n, uint32_t hash) = 0;
    virtual bool equalsSigned(const int32_t* values, uint32_t n, VectorHandle handle) = 0;

    // Writes n words: the stored values at the selected positions in order, 0
    // elsewhere (mask of (n + 31) / 32 words); answers the stored length.
    virtual uint32_t readMasked(int32_t* out, uint32_t n, VectorHandle handle,
                                const uint32_t* mask) = 0;
    // Stores only the selected values, in order; none selected gives 0.
    virtual VectorHandle storeMasked(const int32_t* values, uint32_t n, const uint32_t* mask,
                                     uint32_t maskWords, uint32_t hash) = 0;
    // Whether the selected values equal the stored vector.
    virtual bool equalsMasked(const int32_t* values, uint32_t n, VectorHandle handle,
                              const uint32_t* mask, uint32_t maskWords) = 0;

    // Forgets every block (bucket heads null, count 0); handles stay readable.
    virtual void clear() = 0;
    // Without effect; kept in the interface's slot order.
    virtual void unusedFirst() = 0;
    // Length of the vector.
    virtual uint32_t size(VectorHandle handle) = 0;
    // Without effect.
    virtual void unusedSecond() {}

  protected:
    DataAllocator* allocator;
};

// kind 0 copies vectors, kind 1 compresses them; any other kind is 0. The
// load flag true lets the table grow at half load. Owned by the caller.
DiscreteStorage* makeDiscreteStorage(DataAllocator* allocator, bool load, int kind);
// "Copy integers" or "Compress integers", by the same rule.
const char* discreteStorageName(int kind);

} // namespace storage

#endif
