/*
 * Exercises two discrete integer-vector stores, a copying one and a compressing one, reached
 * through the factory by kind number and directly as CopyIntStorage and CompressIntStorage. Each
 * test stores a vector through one of three entry points: unsigned words, signed ints, or a masked
 * selection. It then checks the returned VectorHandle either as an exact inline value or, when its
 * low two bits are clear, as a block whose first word is a header. Reads, sizes and equality
 * checks must give the stored values back. Further tests cover handle 0, deduplication by vector
 * and hash, clearing, table growth, chain scattering and factory names.
 */
#include "engine/stores/compress_int_storage.h"
#include "engine/stores/copy_int_storage.h"
#include "engine/stores/discrete_storage.h"
#include "foundation/data_allocator.h"
#include "foundation/hash.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

namespace {

using storage::CompressIntStorage;
using storage::CopyIntStorage;
using storage::DiscreteStorage;
using storage::VectorHandle;

// Hashes the vector's words, read as unsigned, with seed 0; the tests pass this as the
// caller-supplied hash. BlockHeaders compares its top 16 bits with the header.
uint32_t hashOf(const std::vector<int32_t>& v) {
    return hashWords(reinterpret_cast<const uint32_t*>(v.data()), static_cast<uint32_t>(v.size()),
                     0);
}

// Views the same int32 storage as uint32 words for the unsigned API, with no copy; the pointer
// lives only as long as the vector.
const uint32_t* wordsOf(const std::vector<int32_t>& v) {
    return reinterpret_cast<const uint32_t*>(v.data());
}

// A block handle is a nonzero pointer with its low two bits clear. Every inline handle expected in
// these tests has nonzero low bits, e.g. 14 has 2 and 9 has 1.
bool isBlock(VectorHandle h) {
    return h != 0 && (h & 3u) == 0;
}

// Reads the block's first 32-bit word; only meaningful when isBlock holds.
uint32_t headerOf(VectorHandle h) {
    return *reinterpret_cast<const uint32_t*>(h);
}

// The allocator is declared before the store, so it is built first and destroyed after the store
// that uses it. kind 1 gives the compressing store and the other kinds tried give the copying one,
// per FactoryKindsAndNames.
struct Fixture {
    DataAllocator allocator;
    std::unique_ptr<DiscreteStorage> store;
    explicit Fixture(int kind, bool load = false)
        : store(storage::makeDiscreteStorage(&allocator, load, kind)) {}
};

// The forms of the compressing store, word for word.
TEST(StoreVectorCompressTest, FormsOfTheDecisionOrder) {
    struct Case {
        const char* name;
        bool isSigned;
        std::vector<int32_t> values;
        // Expected handle, compared exactly, so any change to the inline encodings fails here.
        uint64_t handle;
    };
    // One-value handles are the value shifted left 6 with 14 in the low bits: 1 gives 64|14 = 78.
    // Signed -1 shifted within 32 bits gives 0xFFFFFFC0, so 0xFFFFFFCE. The signed 2-bit cases fit
    // two's-complement fields from bit 8 up, first value lowest: {-1,1} is 11 then 01, giving 0x7
    // above 0x26, and {-1,0} gives 0x3.
    const std::vector<Case> cases = {
        {"one zero", false, {0}, 14},
        {"two zeros", false, {0, 0}, 9},
        {"one", false, {1}, 78},
        {"plain 1-bit (P = D)", false, {0, 1, 1}, 0xC32},
        {"delta 1-bit (P > D)", false, {1, 2, 3}, 0xE33},
        {"23 zeros", false, std::vector<int32_t>(23, 0), 0x5D},
        {"largest one-value word", false, {0x3fffff}, (0x3fffffull << 6) | 14},
        {"signed minus one", true, {-1}, 0xFFFFFFCE},
        {"signed 2-bit", true, {-1, 1}, 0x726},
        {"signed 2-bit again", true, {1, -2}, 0x926},
        {"signed one-value top", true, {2097151}, (2097151ull << 6) | 14},
        {"signed one-value bottom",
         true,
         {-2097152},
         static_cast<uint32_t>(static_cast<uint32_t>(-2097152) << 6) | 14u},
        {"signed 23 zeros", true, std::vector<int32_t>(23, 0), 0x5D},
        // Magnitude bound 0 but not zero: kept as 2-bit fields, not as zeros.
        {"signed minus ones", true, {-1, -1}, 0xF26},
        {"signed minus one and zero", true, {-1, 0}, 0x326},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store per case, so no earlier store can change the handle through deduplication.
        Fixture f(1);
        const uint32_t n = static_cast<uint32_t>(c.values.size());
        const VectorHandle h = c.isSigned
                                   ? f.store->storeSigned(c.values.data(), n, hashOf(c.values))
                                   : f.store->store(wordsOf(c.values), n, hashOf(c.values));
        EXPECT_EQ(h, c.handle);
        // One spare slot filled with 77; only the first n values are compared after the resize.
        std::vector<int32_t> back(n + 1, 77);
        const uint32_t length = c.isSigned
                                    ? f.store->readSigned(back.data(), h)
                                    : f.store->read(reinterpret_cast<uint32_t*>(back.data()), h);
        EXPECT_EQ(length, n);
        back.resize(n);
        EXPECT_EQ(back, c.values);
        // size answers from the handle alone, without a read.
        EXPECT_EQ(f.store->size(h), n);
    }
}

// Masked stores decide with the selected count in place of the length, but
// with the magnitude bound of all the words, selected or not.
TEST(StoreVectorCompressTest, MaskedForms) {
    struct Case {
        const char* name;
        std::vector<int32_t> values;
        uint32_t mask;
        uint64_t handle; // 0: a block of the given code
        // Expected width code in the header's low three bits, used only when handle is 0.
        uint32_t code;
    };
    // {1000,1,-1} selects the same pair as the 2-bit case yet must become a block of code 4,
    // because the unselected 1000 counts toward the bound. A single selected value, or selected
    // zeros, still takes its inline form: 9, the same as two unselected-free zeros.
    const std::vector<Case> cases = {
        {"selected zeros", {7, 0, 0}, 0b110, 9, 0},
        {"one selected value", {1000, 5}, 0b10, (5u << 6) | 14u, 0},
        {"2-bit fields", {0, 1, -1}, 0b110, 0xD26, 0},
        {"small values, one large word unselected", {1000, 1, -1}, 0b110, 0, 4},
        {"nothing selected", {3, 4}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(1);
        const uint32_t n = static_cast<uint32_t>(c.values.size());
        // A fixed hash rather than hashOf, since the header's hash bits are not checked here.
        const VectorHandle h = f.store->storeMasked(c.values.data(), n, &c.mask, 1, 0x5a5a0000);
        uint32_t k = 0;
        // Unselected positions are expected to read back as 0. k counts the selected words, which
        // is what readMasked returns.
        std::vector<int32_t> expected(n, 0);
        for (uint32_t i = 0; i < n; ++i) {
            if ((c.mask >> i & 1u) != 0) {
                expected[i] = c.values[i];
                ++k;
            }
        }
        // With nothing selected, the handle must be 0 itself. Otherwise a handle of 0 in the table
        // means a block is expected.
        if (c.handle != 0 || k == 0) {
            EXPECT_EQ(h, c.handle);
        } else {
            ASSERT_TRUE(isBlock(h));
            EXPECT_EQ(headerOf(h) & 7u, c.code);
            // The header's 11-bit length field holds the selected count k, not n.
            EXPECT_EQ((headerOf(h) >> 5) & 0x7ffu, k);
        }
        std::vector<int32_t> back(n, 77);
        EXPECT_EQ(f.store->readMasked(back.data(), n, h, &c.mask), k);
        EXPECT_EQ(back, expected);
        EXPECT_TRUE(f.store->equalsMasked(c.values.data(), n, h, &c.mask, 1));
    }
}

// Vectors that end in blocks: the header's width code and delta bit.
TEST(StoreVectorCompressTest, BlockHeaders) {
    struct Case {
        const char* name;
        bool isSigned;
        std::vector<int32_t> values;
        uint32_t code;
        bool delta;
    };
    // A ramp 1, 4, 7, ... with a constant difference of 3, expected to be stored by deltas.
    std::vector<int32_t> ramp(30);
    for (int i = 0; i < 30; ++i) {
        ramp[static_cast<size_t>(i)] = 1 + 3 * i;
    }
    // The same 24 zeros get width code 0 through the unsigned call and code 1 through the signed
    // one. 2097152 and -2097153 are one past each end of the signed one-value range tested above.
    const std::vector<Case> cases = {
        {"24 zeros", false, std::vector<int32_t>(24, 0), 0, false},
        {"signed 24 zeros", true, std::vector<int32_t>(24, 0), 1, false},
        {"one value too large", false, {0x400000}, 5, false},
        {"signed one value too large", true, {2097152}, 5, false},
        {"signed one value too small", true, {-2097153}, 5, false},
        {"ramp by deltas", false, ramp, 1, true},
        {"extremes", false, {INT_MIN, INT_MAX}, 5, false},
        {"signed 16-bit", true, std::vector<int32_t>(25, -300), 4, false},
        {"signed 13 minus ones", true, std::vector<int32_t>(13, -1), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(1);
        const uint32_t n = static_cast<uint32_t>(c.values.size());
        const VectorHandle h = c.isSigned
                                   ? f.store->storeSigned(c.values.data(), n, hashOf(c.values))
                                   : f.store->store(wordsOf(c.values), n, hashOf(c.values));
        ASSERT_TRUE(isBlock(h));
        // Stricter than isBlock: the block must be aligned for a pointer, not just to 4.
        EXPECT_EQ(h % alignof(void*), 0u);
        const uint32_t header = headerOf(h);
        EXPECT_EQ(header & 7u, c.code);
        // Bit 4 of the header is the delta flag.
        EXPECT_EQ((header & 16u) != 0, c.delta);
        // Bits 5 to 15 hold the length, at most 0x7ff = 2047.
        EXPECT_EQ((header >> 5) & 0x7ffu, n);
        // The upper half of the header repeats the upper half of the hash.
        EXPECT_EQ(header >> 16, hashOf(c.values) >> 16);
        std::vector<int32_t> back(n);
        if (c.isSigned) {
            f.store->readSigned(back.data(), h);
        } else {
            f.store->read(reinterpret_cast<uint32_t*>(back.data()), h);
        }
        EXPECT_EQ(back, c.values);
    }
}

TEST(StoreVectorTest, EmptyVectorAndHandleZero) {
    // Both store kinds must treat length 0 the same way.
    for (int kind : {0, 1}) {
        Fixture f(kind);
        uint32_t out[2] = {5, 5};
        // An empty vector gives handle 0 whatever the hash.
        EXPECT_EQ(f.store->store(out, 0, 123), 0u);
        EXPECT_EQ(f.store->read(out, 0), 0u);
        // Reading handle 0 returns length 0 and writes nothing, so out[0] keeps its 5.
        EXPECT_EQ(out[0], 5u);
        EXPECT_TRUE(f.store->equals(out, 0, 0));
        EXPECT_FALSE(f.store->equals(out, 1, 0));
        int32_t masked[3] = {4, 4, 4};
        const uint32_t mask[1] = {5};
        // Mask 5 selects positions 0 and 2, yet all three words are zeroed, so readMasked clears
        // every position up to n.
        EXPECT_EQ(f.store->readMasked(masked, 3, 0, mask), 0u);
        EXPECT_EQ(masked[0] | masked[1] | masked[2], 0);
        const uint32_t none[1] = {0};
        // An all-zero mask stores nothing and also yields handle 0.
        EXPECT_EQ(f.store->storeMasked(masked, 3, none, 1, 9), 0u);
        EXPECT_TRUE(f.store->equalsMasked(masked, 3, 0, none, 1));
    }
}

// The copying format: the length word of long vectors.
TEST(StoreVectorCopyTest, HeaderAndLongLength) {
    // One store serves every length; the vectors differ, so none is deduplicated.
    Fixture f(0);
    // 32767 and 32768 straddle the point where the copying header switches to a separate length
    // word.
    for (uint32_t n : {1u, 32767u, 32768u, 40000u}) {
        std::vector<int32_t> v(n);
        for (uint32_t i = 0; i < n; ++i) {
            // i * 7 is computed in uint32; at 40000 it is 280000, well within range.
            v[i] = static_cast<int32_t>(i * 7) - 5;
        }
        const VectorHandle h = f.store->storeSigned(v.data(), n, hashOf(v));
        ASSERT_TRUE(isBlock(h));
        const uint32_t header = headerOf(h);
        if (n < 32768) {
            EXPECT_EQ(header & 0xffffu, n);
        } else {
            // From 32768 up, the low half is 0x8000 and the second word carries the real length.
            EXPECT_EQ(header & 0xffffu, 0x8000u);
            EXPECT_EQ(reinterpret_cast<const uint32_t*>(h)[1], n);
        }
        EXPECT_EQ(f.store->size(h), n);
        std::vector<int32_t> back(n);
        EXPECT_EQ(f.store->readSigned(back.data(), h), n);
        EXPECT_EQ(back, v);
    }
}

// Random vectors of several families against a map from (family, vector,
// hash) to the first handle: the same handle comes back, reads give the
// vector, one changed value or a changed length is not equal.
TEST(StoreVectorTest, RandomTracesAgainstAMap) {
    // A fixed seed, so a failing round can be reproduced.
    std::mt19937 random(1729);
    // Families: 0 all zeros, 1 values 0..3, 2 values -150..149, 3 INT_MIN or INT_MAX, 4 a
    // non-decreasing run starting below 50, 5 zero or minus one, 6 any word.
    auto draw = [&](int family, uint32_t n) {
        std::vector<int32_t> v(n);
        int32_t running = static_cast<int32_t>(random() % 50);
        for (uint32_t i = 0; i < n; ++i) {
            switch (family) {
            case 0:
                v[i] = 0;
                break;
            case 1:
                v[i] = static_cast<int32_t>(random() % 4);
                break;
            case 2:
                v[i] = static_cast<int32_t>(random() % 300) - 150;
                break;
            case 3:
                v[i] = (random() % 2) != 0 ? INT_MIN : INT_MAX;
                break;
            case 4:
                // Steps of 0..2 from below 50 stay under 49 + 2 * 32768, far inside int32.
                running += static_cast<int32_t>(random() % 3);
                v[i] = running;
                break;
            case 5:
                v[i] = -static_cast<int32_t>(random() % 2);
                break;
            default:
                v[i] = static_cast<int32_t>(random());
                break;
            }
        }
        return v;
    };
    // 2047/2048 straddle the 11-bit header length field, and 32767/32768 the copying format's
    // long-length word.
    const std::vector<uint32_t> longLengths = {2047, 2048, 32767, 32768};
    for (int kind : {0, 1}) {
        Fixture f(kind);
        // family (0 plain, 1 signed, 2 masked), vector, hash -> handle
        std::map<std::tuple<int, std::vector<int32_t>, uint32_t>, VectorHandle> seen;
        for (int round = 0; round < 3000; ++round) {
            const int api = static_cast<int>(random() % 3);
            const int family = static_cast<int>(random() % 7);
            // Lengths 0..40. On every 300th round a long length is used instead, cycling through
            // the four.
            uint32_t n = static_cast<uint32_t>(random() % 41);
            if (round % 300 == 0) {
                n = longLengths[static_cast<size_t>(round / 300) % longLengths.size()];
            }
            std::vector<int32_t> v = draw(family, n);
            // The second draw also consumes random values, so later rounds shift with it.
            if (api == 0 && family == 3) {
                v = draw(2, n); // the plain family stores unsigned words; any word will do
            }
            // One word more than ceil(n/32), so even n = 0 passes a one-word mask; maskWords is
            // this full size.
            std::vector<uint32_t> mask((n + 31) / 32 + 1, 0);
            std::vector<int32_t> selected;
            if (api == 2) {
                for (uint32_t i = 0; i < n; ++i) {
                    // Each position is selected with probability 2/3; selected keeps the chosen
                    // values in order.
                    if (random() % 3 != 0) {
                        mask[i / 32] |= 1u << (i % 32);
                        selected.push_back(v[i]);
                    }
                }
            }
            // For masked stores the map key is the selected values, since only they are stored.
            const std::vector<int32_t>& stored = api == 2 ? selected : v;
            // About one round in eight forces hash 7, so different vectors share a hash. The key
            // includes the hash, so one vector under hash 7 and under its real hash is tracked as
            // two entries.
            const uint32_t hash = (random() % 8 == 0) ? 7u : hashOf(stored);
            const uint32_t maskWords = static_cast<uint32_t>(mask.size());
            VectorHandle h = 0;
            switch (api) {
            case 0:
                h = f.store->store(wordsOf(v), n, hash);
                break;
            case 1:
                h = f.store->storeSigned(v.data(), n, hash);
                break;
            default:
                h = f.store->storeMasked(v.data(), n, mask.data(), maskWords, hash);
                break;
            }
            // The first sighting records the handle. A repeat of the same api, values and hash
            // must return that same handle.
            auto [it, made] = seen.try_emplace({api, stored, hash}, h);
            EXPECT_EQ(it->second, h) << "kind " << kind << " round " << round;
            const uint32_t k = static_cast<uint32_t>(stored.size());
            // size is the stored count: k for masked stores, n otherwise.
            ASSERT_EQ(f.store->size(h), k);
            std::vector<int32_t> back(n + 1, -9);
            switch (api) {
            case 0:
                EXPECT_EQ(f.store->read(reinterpret_cast<uint32_t*>(back.data()), h), n);
                break;
            case 1:
                EXPECT_EQ(f.store->readSigned(back.data(), h), n);
                break;
            default:
                // readMasked returns k and writes 0 at unselected positions.
                EXPECT_EQ(f.store->readMasked(back.data(), n, h, mask.data()), k);
                for (uint32_t i = 0, s = 0; i < n; ++i) {
                    const bool chosen = (mask[i / 32] >> (i % 32) & 1u) != 0;
                    ASSERT_EQ(back[i], chosen ? selected[s++] : 0) << "position " << i;
                }
                // After checking the masked read, back is reset to v plus a spare slot so the
                // common comparison below also passes.
                back = v;
                back.push_back(-9);
                break;
            }
            back.resize(n);
            ASSERT_EQ(back, v) << "kind " << kind << " api " << api << " round " << round;

            // Dispatches to the equality check that matches the store call. It captures h and
            // maskWords from this round.
            auto isEqual = [&](const std::vector<int32_t>& w, const std::vector<uint32_t>& m) {
                const uint32_t wn = static_cast<uint32_t>(w.size());
                switch (api) {
                case 0:
                    return f.store->equals(wordsOf(w), wn, h);
                case 1:
                    return f.store->equalsSigned(w.data(), wn, h);
                default:
                    return f.store->equalsMasked(w.data(), wn, h, m.data(), maskWords);
                }
            };
            EXPECT_TRUE(isEqual(v, mask));
            // k > 0 guarantees a selected position, so the search loop ends and n is nonzero for
            // the modulo.
            if (k > 0) {
                std::vector<int32_t> changed = v;
                uint32_t at = static_cast<uint32_t>(random() % n);
                if (api == 2) {
                    while ((mask[at / 32] >> (at % 32) & 1u) == 0) {
                        at = (at + 1) % n;
                    }
                }
                // Flipping one of bits 0..30 always changes the value, and 1 << 30 fits in int.
                changed[at] ^= 1 << (random() % 31);
                EXPECT_FALSE(isEqual(changed, mask));
            }
            // Length changes are tried only for plain and signed stores.
            if (api != 2) {
                std::vector<int32_t> longer = v;
                longer.push_back(0);
                EXPECT_FALSE(isEqual(longer, mask));
                if (n > 0) {
                    std::vector<int32_t> shorter(v.begin(), v.end() - 1);
                    EXPECT_FALSE(isEqual(shorter, mask));
                }
            }
        }
    }
}

TEST(StoreVectorTest, SameVectorTwiceAndUnderAnotherHash) {
    for (int kind : {0, 1}) {
        DataAllocator allocator;
        CopyIntStorage copy(&allocator, false);
        CompressIntStorage compress(&allocator, false);
        // Binding a CompressIntStorage to CopyIntStorage& requires it to derive from
        // CopyIntStorage. Both stores are built on every pass.
        CopyIntStorage& store = kind == 0 ? copy : compress;
        // 3000000 is beyond the signed one-value range tested above.
        const std::vector<int32_t> v = {100000, 5, -7, 3000000};
        const VectorHandle a = store.storeSigned(v.data(), 4, 0x12340000);
        const VectorHandle b = store.storeSigned(v.data(), 4, 0x12340000);
        EXPECT_EQ(a, b);
        EXPECT_EQ(store.getCount(), 1);
        // The hash is part of a vector's identity: the same values under another hash make a
        // second block.
        const VectorHandle c = store.storeSigned(v.data(), 4, 0x56780000);
        EXPECT_NE(a, c);
        EXPECT_EQ(store.getCount(), 2);
        // clear forgets the blocks; old handles stay readable.
        store.clear();
        EXPECT_EQ(store.getCount(), 0);
        std::vector<int32_t> back(4);
        store.readSigned(back.data(), a);
        EXPECT_EQ(back, v);
        // After clear, storing the same vector and hash makes a new block rather than returning a.
        EXPECT_NE(store.storeSigned(v.data(), 4, 0x12340000), a);
    }
}

// The table doubles once it holds more blocks than mask >> shift; earlier
// handles stay valid.
TEST(StoreVectorTest, GrowthKeepsHandles) {
    for (bool load : {false, true}) {
        for (int kind : {0, 1}) {
            DataAllocator allocator;
            CopyIntStorage copy(&allocator, load);
            CompressIntStorage compress(&allocator, load);
            CopyIntStorage& store = kind == 0 ? copy : compress;
            // The limits are 0xffff and 0xffff >> 1, the block counts a mask of 0xffff holds
            // without and with load.
            const uint32_t limit = load ? 32767u : 65535u;
            std::vector<VectorHandle> handles;
            for (uint32_t i = 0; i < 70000; ++i) {
                // Two values too large for the inline forms: always a block.
                const int32_t v[2] = {static_cast<int32_t>(0x10000000 + i), -5};
                handles.push_back(
                    store.storeSigned(v, 2, hashWords(reinterpret_cast<const uint32_t*>(v), 2, 0)));
                // After exactly limit blocks the mask is still 0xffff; the next store is the one
                // that doubles it.
                if (i + 1 == limit) {
                    ASSERT_EQ(store.getMask(), 0xffffu);
                }
                if (i + 1 == limit + 1) {
                    ASSERT_EQ(store.getMask(), 0x1ffffu);
                }
            }
            EXPECT_TRUE(store.isGrowable());
            // Every early handle must still compare equal, and a repeat store must find it instead
            // of adding a block.
            for (uint32_t i = 0; i < handles.size(); ++i) {
                const int32_t v[2] = {static_cast<int32_t>(0x10000000 + i), -5};
                ASSERT_TRUE(store.equalsSigned(v, 2, handles[i])) << i;
                ASSERT_EQ(
                    store.storeSigned(v, 2, hashWords(reinterpret_cast<const uint32_t*>(v), 2, 0)),
                    handles[i]);
            }
            EXPECT_EQ(store.getCount(), 70000);
        }
    }
}

TEST(StoreVectorTest, ScatterChainsWalksRecords) {
    for (int kind : {0, 1}) {
        Fixture f(kind);
        // Records of ten pointer-sized words: {position, next}.
        std::vector<uintptr_t> table(40, 0);
        // Record 0 has position 3 and links to record 10; record 10 has position 1 and a null
        // link; record 20 has position 0.
        table[0] = 3;
        table[1] = reinterpret_cast<uintptr_t>(&table[10]);
        table[10] = 1;
        table[20] = 0;
        const int32_t v[2] = {0, 2};
        // The expectations fit each stored value naming a record by index: 0 starts at table[0]
        // and 2 at table[20]. Following next links, each record's address lands in pointers at its
        // position word.
        const VectorHandle h = f.store->storeSigned(v, 2, 99);
        // Zero-initialized, so slot 2, which no record names, must stay null.
        void* pointers[4] = {};
        f.store->scatterChains(pointers, table.data(), h);
        EXPECT_EQ(pointers[3], &table[0]);
        EXPECT_EQ(pointers[1], &table[10]);
        EXPECT_EQ(pointers[0], &table[20]);
        EXPECT_EQ(pointers[2], nullptr);
    }
}

TEST(StoreVectorTest, FactoryKindsAndNames) {
    DataAllocator allocator;
    for (int kind : {-1, 0, 1, 2}) {
        // Each store is destroyed at the end of its pass, before the shared allocator.
        std::unique_ptr<DiscreteStorage> store(
            storage::makeDiscreteStorage(&allocator, false, kind));
        const int32_t v[1] = {0};
        const VectorHandle h = store->storeSigned(v, 1, 0);
        // 14 is the compressing store's inline handle for a single zero, so only kind 1 may return
        // it; -1 and 2 behave as the copying store.
        EXPECT_EQ(h == 14u, kind == 1) << kind;
        EXPECT_STREQ(storage::discreteStorageName(kind),
                     kind == 1 ? "Compress integers" : "Copy integers");
    }
}

} // namespace
