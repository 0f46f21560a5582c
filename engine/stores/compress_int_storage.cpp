/*
 * Packs integer vectors into a VectorHandle of one of five forms and reads them back: 0 for an
 * empty vector, a word with low bits 01 holding the length of an all-zero vector, a word with low
 * bits 10 or 11 holding up to 23 short fields (11 meaning differences), the tag 14 (width code 3,
 * count 0) with one value above it, or the address of an interned block whose header gives width
 * code, length and difference flag. choosePlainForm and chooseSignedForm pick the form from OR
 * bounds of the values, storeAs builds it, and every reader walks the same layout through
 * visitValues, so writers and visitors must change together.
 */
#include "engine/stores/compress_int_storage.h"

#include "foundation/words.h"

#include <bit>

namespace storage {

namespace {

using Form = CompressIntStorage::Form;

constexpr uint32_t BLOCK_LONG = 8u;
constexpr uint32_t BLOCK_DELTA = 16u;
constexpr uint32_t ONE_VALUE_TAG = 14u;

// The values of a plain array in order.
struct PlainCursor {
    const uint32_t* values;
    uint32_t i = 0;
    uint32_t next() { return values[i++]; }
};

// The selected values of an array in order; nextIndex answers their positions.
struct MaskedCursor {
    const uint32_t* values;
    const uint32_t* mask;
    uint32_t word = 0;
    uint32_t bits;
    MaskedCursor(const uint32_t* values, const uint32_t* mask)
        : values(values), mask(mask), bits(mask[0]) {}
    // Skips empty mask words, takes the lowest set bit and clears it, so positions come ascending;
    // e.g. mask words {0, 0b101} give 32 then 34. The loop has no bound of its own, so callers
    // call it at most once per set bit.
    uint32_t nextIndex() {
        while (bits == 0) {
            bits = mask[++word];
        }
        const uint32_t index = 32 * word + static_cast<uint32_t>(std::countr_zero(bits));
        bits &= bits - 1;
        return index;
    }
    uint32_t next() { return values[nextIndex()]; }
};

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

// Width 32 needs its own case because shifting 1u by 32 is undefined.
uint32_t fieldMask(uint32_t width) {
    return width >= 32 ? 0xffffffffu : (1u << width) - 1;
}

uint32_t signExtend(uint32_t field, uint32_t width) {
    if (width >= 32) {
        return field;
    }
    // XOR then subtraction of the sign bit spreads it upward; e.g. width 4, field 14: (14 ^ 8) - 8
    // = -2.
    const uint32_t sign = 1u << (width - 1);
    return (field ^ sign) - sign;
}

// Magnitude bound of two's complement: v XOR (v >> 31), ORed.
uint32_t magnitude(uint32_t v) {
    // E.g. -2 gives 1 and -8 gives 7, so a bound of 7 admits -8..7, the range of a four-bit field.
    const int32_t s = static_cast<int32_t>(v);
    return static_cast<uint32_t>(s ^ (s >> 31));
}

template <class Cursor>
uint32_t signedMagnitudeOf(Cursor cursor, uint32_t n) {
    uint32_t m = 0;
    for (uint32_t i = 0; i < n; ++i) {
        m |= magnitude(cursor.next());
    }
    return m;
}

template <class Cursor>
bool allZeroOf(Cursor cursor, uint32_t n) {
    uint32_t p = 0;
    for (uint32_t i = 0; i < n; ++i) {
        p |= cursor.next();
    }
    return p == 0;
}

// A block address points at words, so its low two bits are clear, while every inline tag sets one
// of them.
bool isBlockHandle(VectorHandle handle) {
    return handle != 0 && (handle & 3u) == 0;
}

uint32_t inlineWidthCode(uint32_t word) {
    return (word >> 2) & 3u;
}

uint32_t inlineCount(uint32_t word) {
    // The count field has 5 - w bits, and the fields start right after it at bit 9 - w, so the
    // largest counts used fill the word: 23 one-bit, 12 two-bit, 6 four-bit or 3 eight-bit fields.
    const uint32_t w = inlineWidthCode(word);
    return (word >> 4) & ((1u << (5 - w)) - 1);
}

bool isOneValueWord(uint32_t word) {
    // Stored inline words never have count 0 (an empty vector is handle 0), so tag 10 with count 0
    // marks the one-value word.
    return (word & 3u) == 2u && inlineCount(word) == 0;
}

uint32_t blockLength(uint32_t header, const uint32_t* data) {
    // A short block keeps its length in header bits 5..15 (at most 2047), a long one in its first
    // data word.
    return (header & BLOCK_LONG) != 0 ? data[0] : (header >> 5) & 0x7ffu;
}

uint32_t blockWords(uint32_t n, uint32_t code) {
    // Field bits rounded up to words; e.g. 100 eight-bit fields take (800 + 31) / 32 = 25 words.
    return static_cast<uint32_t>(((static_cast<uint64_t>(n) << code) + 31) / 32);
}

uint32_t fieldsCode(uint32_t v) {
    // The code of the narrowest width of 1, 2, 4, 8 or 16 bits holding every bit of v, or 5 for
    // whole words; e.g. 200 gives 3.
    if (v <= 1) {
        return 0;
    }
    if (v <= 3) {
        return 1;
    }
    if (v <= 15) {
        return 2;
    }
    if (v <= 255) {
        return 3;
    }
    return v <= 65535 ? 4 : 5;
}

// Decodes one field sequence: plain, sign-extended or summed differences.
class FieldDecoder {
  public:
    FieldDecoder(uint32_t width, bool signedFamily, bool delta)
        : width(width), signedFamily(signedFamily), delta(delta && !signedFamily) {}
    uint32_t value(uint32_t field) {
        if (signedFamily) {
            return signExtend(field, width);
        }
        if (delta) {
            sum += field;
            return sum;
        }
        return field;
    }

  private:
    uint32_t width;
    bool signedFamily;
    bool delta;
    uint32_t sum = 0;
};

// Calls visit(value) for the values of a block, in order, until it answers false.
template <class Visit>
bool visitBlock(uint32_t header, const uint32_t* data, bool signedFamily, Visit visit) {
    const uint32_t n = blockLength(header, data);
    const uint32_t* words = data + ((header & BLOCK_LONG) != 0 ? 1 : 0);
    const uint32_t code = header & 7u;
    // Code 5 keeps whole words, with no packing or differences, and hands them over raw in either
    // family.
    if (code == 5) {
        for (uint32_t i = 0; i < n; ++i) {
            if (!visit(words[i])) {
                return false;
            }
        }
        return true;
    }
    const uint32_t width = 1u << code;
    const uint32_t perWord = 32 / width;
    const uint32_t low = fieldMask(width);
    FieldDecoder decoder(width, signedFamily, (header & BLOCK_DELTA) != 0);
    for (uint32_t i = 0; i < n; ++i) {
        // Fields fill each word from its low bit; with width 8, field 5 is bits 8..15 of words[1].
        const uint32_t field = (words[i / perWord] >> ((i % perWord) * width)) & low;
        if (!visit(decoder.value(field))) {
            return false;
        }
    }
    return true;
}

template <class Visit>
bool visitInline(uint32_t word, bool signedFamily, Visit visit) {
    if (isOneValueWord(word)) {
        // The value lies from bit 6 up: unsigned reads take all of those bits, signed reads take
        // bits 6..27 as a 22-bit two's complement value by moving bit 27 to the top and shifting
        // back.
        const uint32_t v =
            signedFamily ? static_cast<uint32_t>(static_cast<int32_t>(word << 4) >> 10) : word >> 6;
        return visit(v);
    }
    const uint32_t w = inlineWidthCode(word);
    const uint32_t width = 1u << w;
    const uint32_t count = inlineCount(word);
    const uint32_t low = fieldMask(width);
    FieldDecoder decoder(width, signedFamily, (word & 3u) == 3u);
    uint32_t position = 9 - w;
    for (uint32_t i = 0; i < count; ++i, position += width) {
        if (!visit(decoder.value((word >> position) & low))) {
            return false;
        }
    }
    return true;
}

template <class Visit>
bool visitValues(VectorHandle handle, bool signedFamily, Visit visit) {
    if (handle == 0) {
        return true;
    }
    if (isBlockHandle(handle)) {
        const uint32_t* header = reinterpret_cast<const uint32_t*>(handle);
        return visitBlock(*header, header + 1, signedFamily, visit);
    }
    const uint32_t word = static_cast<uint32_t>(handle);
    // Low bits 01: the rest of the word is the length of an all-zero vector.
    if ((word & 3u) == 1u) {
        const uint32_t n = word >> 2;
        for (uint32_t i = 0; i < n; ++i) {
            if (!visit(0u)) {
                return false;
            }
        }
        return true;
    }
    return visitInline(word, signedFamily, visit);
}

uint32_t compressedLength(VectorHandle handle) {
    if (handle == 0) {
        return 0;
    }
    if (isBlockHandle(handle)) {
        const uint32_t* header = reinterpret_cast<const uint32_t*>(handle);
        return blockLength(*header, header + 1);
    }
    const uint32_t word = static_cast<uint32_t>(handle);
    if ((word & 3u) == 1u) {
        return word >> 2;
    }
    return isOneValueWord(word) ? 1 : inlineCount(word);
}

template <class Cursor>
bool sameValues(VectorHandle handle, bool signedFamily, Cursor cursor) {
    // Stops at the first mismatch; callers compare lengths first so the cursor is never read past
    // n values.
    return visitValues(handle, signedFamily, [&](uint32_t v) { return v == cursor.next(); });
}

template <class Cursor>
void packFields(uint32_t* words, uint32_t n, uint32_t code, bool delta, Cursor cursor) {
    const uint32_t width = 1u << code;
    const uint32_t perWord = 32 / width;
    const uint32_t low = fieldMask(width);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t v = cursor.next();
        const uint32_t field = (delta ? v - previous : v) & low;
        previous = v;
        words[i / perWord] |= field << ((i % perWord) * width);
    }
}

template <class Cursor>
uint32_t inlineWord(uint32_t n, uint32_t w, bool delta, Cursor cursor) {
    const uint32_t width = 1u << w;
    const uint32_t low = fieldMask(width);
    // E.g. 1, 0, 2 with w = 1: 2 | 1 << 2 | 3 << 4 = 54, then fields 1 << 8 and 2 << 12 give 8502.
    uint32_t word = (delta ? 3u : 2u) | (w << 2) | (n << 4);
    uint32_t position = 9 - w;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < n; ++i, position += width) {
        const uint32_t v = cursor.next();
        word |= ((delta ? v - previous : v) & low) << position;
        previous = v;
    }
    return word;
}

} // namespace

Form choosePlainForm(uint32_t n, uint32_t p, uint32_t d) {
    // p is the OR of the values and d the OR of their wrapping differences from the value before
    // (the first from 0); plain fields win unless differences need fewer bits. E.g. 3, 4, 5: p =
    // 7, d = 3, two-bit difference fields 3, 1, 1; 1, 0, 2: p = 3, d gets every bit from 0 - 1,
    // two-bit plain fields.
    if (n == 0) {
        return {Form::EMPTY, 0, false};
    }
    if (n <= 23 && p <= d) {
        // Up to 22 bits of a value fit in the one-value word.
        if (n == 1 && p <= 0x3fffffu) {
            return {Form::ONE_VALUE, 0, false};
        }
        if (p <= 255) {
            if (p == 0) {
                return {Form::ZERO, 0, false};
            }
            if (p == 1) {
                return {Form::INLINE, 0, false};
            }
            if (n <= 12 && p <= 3) {
                return {Form::INLINE, 1, false};
            }
            if (n <= 6 && p <= 15) {
                return {Form::INLINE, 2, false};
            }
            if (n <= 3) {
                return {Form::INLINE, 3, false};
            }
        }
    }
    if (n <= 23 && p > d && d <= 255) {
        if (d == 1) {
            return {Form::INLINE, 0, true};
        }
        if (n <= 12 && d <= 3) {
            return {Form::INLINE, 1, true};
        }
        if (n <= 6 && d <= 15) {
            return {Form::INLINE, 2, true};
        }
        if (n <= 3) {
            return {Form::INLINE, 3, true};
        }
    }
    // Here a lone value exceeds 0x3fffff (for one value d equals p), so it takes a whole word.
    if (n == 1) {
        return {Form::BLOCK, 5, false};
    }
    // A falling difference sets bit 31 of d, so when d < p still holds fieldsCode answers 5 and
    // the block holds whole words, whose reading ignores the difference flag.
    const bool delta = d < p;
    return {Form::BLOCK, fieldsCode(delta ? d : p), delta};
}

Form chooseSignedForm(uint32_t n, uint32_t m, bool allZero) {
    // m is the OR of magnitudes, so a bound of 2^k - 1 admits the (k+1)-bit signed range. Signed
    // vectors never use one-bit or difference fields.
    if (n == 0) {
        return {Form::EMPTY, 0, false};
    }
    if (n <= 23) {
        if (n == 1 && m <= 0x1fffffu) {
            return {Form::ONE_VALUE, 0, false};
        }
        if (m <= 127) {
            // A magnitude bound of 0 also admits -1: only zeros are all-zero.
            if (allZero) {
                return {Form::ZERO, 0, false};
            }
            if (n <= 12 && m <= 1) {
                return {Form::INLINE, 1, false};
            }
            if (n <= 6 && m <= 7) {
                return {Form::INLINE, 2, false};
            }
            if (n <= 3) {
                return {Form::INLINE, 3, false};
            }
        }
    }
    // Codes 1..4 hold magnitudes up to 1, 7, 127 and 0x7fff in 2, 4, 8 and 16 bits; larger ones
    // take whole words.
    uint32_t code = 5;
    if (m <= 1) {
        code = 1;
    } else if (m <= 7) {
        code = 2;
    } else if (m <= 127) {
        code = 3;
    } else if (m <= 0x7fff) {
        code = 4;
    }
    return {Form::BLOCK, code, false};
}

template <class Cursor>
VectorHandle CompressIntStorage::storeAs(Form form, uint32_t n, uint32_t hash, bool signedFamily,
                                         Cursor cursor) {
    switch (form.kind) {
    case Form::EMPTY:
        return 0;
    case Form::ZERO:
        // Chosen only for n up to 23, so the shifted length fits.
        return (static_cast<VectorHandle>(n) << 2) | 1u;
    case Form::ONE_VALUE:
        return static_cast<uint32_t>(cursor.next() << 6) | ONE_VALUE_TAG;
    case Form::INLINE:
        return inlineWord(n, form.code, form.delta, cursor);
    case Form::BLOCK:
        break;
    }
    // Lengths above 2047 do not fit the header's 11 bits, so they move to the first data word,
    // which the word count includes.
    const bool isLong = n > 2047;
    const uint32_t header = hashBits(hash) | form.code | (isLong ? BLOCK_LONG : n << 5) |
                            (form.delta ? BLOCK_DELTA : 0u);
    const uint32_t words = blockWords(n, form.code);
    return intern(
        header, hash, words + (isLong ? 1 : 0),
        [&](const uint32_t* data) {
            // The comparison runs on a copy so that the fill, if it runs, still starts at the
            // first value.
            Cursor probe = cursor;
            return blockLength(header, data) == n &&
                   visitBlock(header, data, signedFamily,
                              [&](uint32_t v) { return v == probe.next(); });
        },
        [&](uint32_t* data) {
            if (isLong) {
                *data++ = n;
            }
            // Zeroed first because packFields ORs fields in.
            fillWords(data, words, 0);
            if (form.code == 5) {
                for (uint32_t i = 0; i < n; ++i) {
                    data[i] = cursor.next();
                }
            } else {
                packFields(data, n, form.code, form.delta, cursor);
            }
        });
}

VectorHandle CompressIntStorage::store(const uint32_t* values, uint32_t n, uint32_t hash) {
    uint32_t p = 0;
    uint32_t d = 0;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < n; ++i) {
        p |= values[i];
        d |= values[i] - previous;
        previous = values[i];
    }
    return storeAs(choosePlainForm(n, p, d), n, hash, false, PlainCursor{values});
}

VectorHandle CompressIntStorage::storeSigned(const int32_t* values, uint32_t n, uint32_t hash) {
    // Each pass takes the cursor by value and so starts at the first value; the cursor handed to
    // storeAs is still at the start.
    const PlainCursor cursor{asWords(values)};
    return storeAs(chooseSignedForm(n, signedMagnitudeOf(cursor, n), allZeroOf(cursor, n)), n, hash,
                   true, cursor);
}

VectorHandle CompressIntStorage::storeMasked(const int32_t* values, uint32_t n,
                                             const uint32_t* mask, uint32_t maskWords,
                                             uint32_t hash) {
    // Only the selected values are stored, as a signed vector of k values in ascending position;
    // none selected gives the empty handle.
    const uint32_t k = selectedCount(mask, maskWords);
    if (k == 0) {
        return 0;
    }
    // The bound is taken over all n values; it bounds the selected ones too, so the chosen width
    // holds them, though it may be wider than they need.
    const uint32_t m = signedMagnitudeOf(PlainCursor{asWords(values)}, n);
    const MaskedCursor selected(asWords(values), mask);
    return storeAs(chooseSignedForm(k, m, allZeroOf(selected, k)), k, hash, true, selected);
}

uint32_t CompressIntStorage::read(uint32_t* out, VectorHandle handle) {
    uint32_t i = 0;
    visitValues(handle, false, [&](uint32_t v) {
        out[i++] = v;
        return true;
    });
    return i;
}

uint32_t CompressIntStorage::readSigned(int32_t* out, VectorHandle handle) {
    uint32_t i = 0;
    visitValues(handle, true, [&](uint32_t v) {
        out[i++] = static_cast<int32_t>(v);
        return true;
    });
    return i;
}

uint32_t CompressIntStorage::readMasked(int32_t* out, uint32_t n, VectorHandle handle,
                                        const uint32_t* mask) {
    // Unselected positions read as zero; decoded values go in order to the mask's ascending set
    // bits, e.g. mask 0b1010 with stored a, b gives out[1] = a, out[3] = b. The answer is the
    // stored count, not n.
    fillWords(reinterpret_cast<uint32_t*>(out), n, 0);
    if (handle == 0) {
        return 0;
    }
    MaskedCursor positions(nullptr, mask);
    visitValues(handle, true, [&](uint32_t v) {
        out[positions.nextIndex()] = static_cast<int32_t>(v);
        return true;
    });
    return compressedLength(handle);
}

bool CompressIntStorage::equals(const uint32_t* values, uint32_t n, VectorHandle handle) {
    // The length check comes first so the comparison never reads values past n.
    return compressedLength(handle) == n && sameValues(handle, false, PlainCursor{values});
}

bool CompressIntStorage::equalsSigned(const int32_t* values, uint32_t n, VectorHandle handle) {
    return compressedLength(handle) == n && sameValues(handle, true, PlainCursor{asWords(values)});
}

bool CompressIntStorage::equalsMasked(const int32_t* values, uint32_t /*n*/, VectorHandle handle,
                                      const uint32_t* mask, uint32_t maskWords) {
    const uint32_t k = selectedCount(mask, maskWords);
    if (compressedLength(handle) != k) {
        return false;
    }
    // With nothing selected, an empty handle matches.
    return k == 0 || sameValues(handle, true, MaskedCursor(asWords(values), mask));
}

uint32_t CompressIntStorage::size(VectorHandle handle) {
    return compressedLength(handle);
}

void CompressIntStorage::scatterChains(void** pointers, uintptr_t* table, VectorHandle handle) {
    // For each stored value v, walks the records chained from word 10 * v of table: a record's
    // first word is an index into pointers and its second the next record; that slot is pointed at
    // the record.
    visitValues(handle, false, [&](uint32_t v) {
        for (uintptr_t* record = table + 10 * static_cast<uintptr_t>(v); record != nullptr;
             record = reinterpret_cast<uintptr_t*>(record[1])) {
            pointers[record[0]] = record;
        }
        return true;
    });
}

DiscreteStorage* makeDiscreteStorage(DataAllocator* allocator, bool load, int kind) {
    // Kind 1 selects compressed storage and any other kind copying; discreteStorageName names them
    // by the same rule.
    if (kind == 1) {
        return new CompressIntStorage(allocator, load);
    }
    return new CopyIntStorage(allocator, load);
}

const char* discreteStorageName(int kind) {
    return kind == 1 ? "Compress integers" : "Copy integers";
}

} // namespace storage
