#ifndef ENGINE_STORES_COMPRESS_INT_STORAGE_H
#define ENGINE_STORES_COMPRESS_INT_STORAGE_H

#include "engine/stores/copy_int_storage.h"

#include <cstdint>

namespace storage {

// The compressing vector store. Its handles take five forms, by the low two
// bits: 0 the empty vector; 00 (not 0) the address of a block header; 01 an
// all-zero vector of length handle >> 2; 10 inline plain fields; 11 inline
// delta fields (differences to the previous value, the first to 0).
//
// Inline word: bits 2-3 the width code w (fields of 1 << w bits), bits 4 to
// 8 - w the count, the fields from bit 9 - w upwards. (value << 6) | 14 is
// the one-value word (count 0): bits 6-31 unsigned in the plain family, bits
// 6-27 as a 22-bit signed number in the signed family.
//
// Block: {next; header; length when n > 2047; ((n << code) + 31) / 32 words}.
// Header: bits 0-2 the width code (fields of 1 << code bits), bit 3 the
// length in the next word, bit 4 delta fields, bits 5-15 the length up to
// 2047 (else 0), bits 16-31 the hash's high half. Fields are packed from the
// low end of each word and never span two words.
class CompressIntStorage : public CopyIntStorage {
  public:
    using CopyIntStorage::CopyIntStorage;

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
    uint32_t size(VectorHandle handle) override;

    // How a vector is kept: its handle form and, for fields, their width code.
    struct Form {
        enum Kind { EMPTY, ZERO, ONE_VALUE, INLINE, BLOCK } kind;
        uint32_t code;
        bool delta;
    };

  private:
    template <class Cursor>
    VectorHandle storeAs(Form form, uint32_t n, uint32_t hash, bool signedFamily, Cursor cursor);
};

// The decision rules: P the OR of the values, D the OR of their differences,
// M the OR of the signed magnitudes (v XOR v >> 31), allZero whether every
// value is 0 (M = 0 also holds for -1).
CompressIntStorage::Form choosePlainForm(uint32_t n, uint32_t p, uint32_t d);
CompressIntStorage::Form chooseSignedForm(uint32_t n, uint32_t m, bool allZero);

} // namespace storage

#endif
