/*
 * Lays out small integer vectors inside caller memory, a count word followed by the values, and
 * fills, copies and compares them word by word.
 */
#include "runtime/state/int_vector.h"

#include "foundation/words.h"
#include "runtime/model/variable_info.h"

#include <cstddef>
#include <cstring>

uint32_t IntVector::wordCount(uint32_t count) {
    // One extra word holds the count itself, so a vector of 3 values takes 4 words.
    return count + 1;
}

IntVector* IntVector::createAt(uint32_t count, void* memory) {
    if (memory == nullptr) {
        return nullptr;
    }
    IntVector* vector = static_cast<IntVector*>(memory);
    vector->count = static_cast<int32_t>(count);
    // The values start right after the count word, so memory must hold wordCount(count) words.
    fillWords(reinterpret_cast<uint32_t*>(vector->values()), count, 0);
    return vector;
}

void IntVector::setInitialValues(IntVector* vector, const VariableInfo& table) {
    int32_t* values = vector->values();
    for (const VariableEntry& entry : table.entries()) {
        values[entry.index] = entry.init;
    }
}

void IntVector::assign(IntVector* target, const IntVector* source) {
    // The target's count decides the length, so source must hold at least that many values.
    copyWords(reinterpret_cast<uint32_t*>(target->values()),
              reinterpret_cast<const uint32_t*>(source->values()),
              static_cast<uint32_t>(target->count));
}

bool IntVector::equals(const IntVector* a, const IntVector* b) {
    // Only a->count values are compared; b's own count is not checked.
    return std::memcmp(a->values(), b->values(), sizeof(int32_t) * static_cast<size_t>(a->count)) ==
           0;
}
