/*
 * Implements the copying vector store as a hash-consing table. Each store builds a header from the
 * length and the hash's high half; intern walks the bucket chain, comparing headers before data,
 * and appends a new block if none matches. read, equals and size decode the same format through
 * lengthOf and valuesOf. The signed forms reuse the plain ones on the same bit patterns. The
 * masked forms store only the selected values, whose count selectedCount supplies.
 */
#include "engine/stores/copy_int_storage.h"

#include "foundation/words.h"

#include <bit>

namespace storage {

namespace {

constexpr uint32_t COPY_LONG_FLAG = 0x8000u;

// The number of selected values; e.g. mask words 0b1011 and 0b1 give 4.
uint32_t selectedCount(const uint32_t* mask, uint32_t maskWords) {
    uint32_t k = 0;
    for (uint32_t i = 0; i < maskWords; ++i) {
        k += static_cast<uint32_t>(std::popcount(mask[i]));
    }
    return k;
}

const uint32_t* asWords(const int32_t* values) {
    return reinterpret_cast<const uint32_t*>(values);
}

} // namespace

CopyIntStorage::CopyIntStorage(DataAllocator* allocator, bool load)
    : DiscreteStorage(allocator), shift(load ? 1 : 0), buckets(newBucketArray<Block>(mask + 1)) {}

CopyIntStorage::~CopyIntStorage() {
    delete[] buckets;
}

void CopyIntStorage::grow() {
    doubleBucketArray(buckets, mask);
}

void CopyIntStorage::clear() {
    // The blocks stay with the allocator, and the grown mask is kept.
    for (uint32_t i = 0; i <= mask; ++i) {
        buckets[i] = nullptr;
    }
    count = 0;
}

uint32_t CopyIntStorage::copyHeader(uint32_t n, uint32_t hash) {
    // E.g. n = 5 under hash 0x12340000 gives 0x12340005; n = 40000 gives 0x12348000, with the
    // length in the first data word.
    return hashBits(hash) | (n < 32768 ? n : COPY_LONG_FLAG);
}

uint32_t CopyIntStorage::lengthOf(VectorHandle handle) {
    if (handle == 0) {
        return 0;
    }
    const uint32_t header = headerOf(handle);
    return (header & COPY_LONG_FLAG) != 0 ? dataOf(handle)[0] : header & 0x7fffu;
}

const uint32_t* CopyIntStorage::valuesOf(VectorHandle handle) {
    return dataOf(handle) + ((headerOf(handle) & COPY_LONG_FLAG) != 0 ? 1 : 0);
}

uint32_t CopyIntStorage::size(VectorHandle handle) {
    return lengthOf(handle);
}

uint32_t CopyIntStorage::read(uint32_t* out, VectorHandle handle) {
    const uint32_t n = lengthOf(handle);
    if (n != 0) {
        copyWords(out, valuesOf(handle), n);
    }
    return n;
}

VectorHandle CopyIntStorage::store(const uint32_t* values, uint32_t n, uint32_t hash) {
    if (n == 0) {
        return 0;
    }
    const bool isLong = n >= 32768;
    return intern(
        copyHeader(n, hash), hash, copyDataWords(n),
        [&](const uint32_t* data) {
            // A short length is already part of the matching header; long ones all share the flag,
            // so the length word must be compared.
            if (isLong && data[0] != n) {
                return false;
            }
            return equalWords(data + (isLong ? 1 : 0), values, n);
        },
        [&](uint32_t* data) {
            if (isLong) {
                *data++ = n;
            }
            copyWords(data, values, n);
        });
}

bool CopyIntStorage::equals(const uint32_t* values, uint32_t n, VectorHandle handle) {
    return lengthOf(handle) == n && (n == 0 || equalWords(valuesOf(handle), values, n));
}

uint32_t CopyIntStorage::readSigned(int32_t* out, VectorHandle handle) {
    return read(reinterpret_cast<uint32_t*>(out), handle);
}

VectorHandle CopyIntStorage::storeSigned(const int32_t* values, uint32_t n, uint32_t hash) {
    return store(asWords(values), n, hash);
}

bool CopyIntStorage::equalsSigned(const int32_t* values, uint32_t n, VectorHandle handle) {
    return equals(asWords(values), n, handle);
}

uint32_t CopyIntStorage::readMasked(int32_t* out, uint32_t n, VectorHandle handle,
                                    const uint32_t* mask) {
    uint32_t* full = reinterpret_cast<uint32_t*>(out);
    if (handle == 0) {
        fillWords(full, n, 0);
        return 0;
    }
    scatterMaskedWords(n, full, valuesOf(handle), mask);
    return lengthOf(handle);
}

// n is not needed: the stored length k comes from the mask alone, so equal selections under equal
// hashes share a handle.
VectorHandle CopyIntStorage::storeMasked(const int32_t* values, uint32_t /*n*/,
                                         const uint32_t* mask, uint32_t maskWords, uint32_t hash) {
    const uint32_t k = selectedCount(mask, maskWords);
    if (k == 0) {
        return 0;
    }
    const bool isLong = k >= 32768;
    return intern(
        copyHeader(k, hash), hash, copyDataWords(k),
        [&](const uint32_t* data) {
            if (isLong && data[0] != k) {
                return false;
            }
            return equalMaskedWords(asWords(values), data + (isLong ? 1 : 0), mask, maskWords);
        },
        [&](uint32_t* data) {
            if (isLong) {
                *data++ = k;
            }
            gatherMaskedWords(asWords(values), data, mask, maskWords);
        });
}

bool CopyIntStorage::equalsMasked(const int32_t* values, uint32_t /*n*/, VectorHandle handle,
                                  const uint32_t* mask, uint32_t maskWords) {
    const uint32_t k = selectedCount(mask, maskWords);
    if (lengthOf(handle) != k) {
        return false;
    }
    // k = 0 matches only handle 0, whose length is 0.
    return k == 0 || equalMaskedWords(asWords(values), valuesOf(handle), mask, maskWords);
}

void CopyIntStorage::scatterChains(void** pointers, uintptr_t* table, VectorHandle handle) {
    const uint32_t n = lengthOf(handle);
    const uint32_t* values = n != 0 ? valuesOf(handle) : nullptr;
    for (uint32_t i = 0; i < n; ++i) {
        // Record v starts at word 10 * v of the table, e.g. value 3 at word 30; the chain then
        // follows each record's second word.
        for (uintptr_t* record = table + 10 * static_cast<uintptr_t>(values[i]); record != nullptr;
             record = reinterpret_cast<uintptr_t*>(record[1])) {
            pointers[record[0]] = record;
        }
    }
}

} // namespace storage
