#ifndef RUNTIME_STATE_INT_VECTOR_H
#define RUNTIME_STATE_INT_VECTOR_H

#include <cstdint>

class VariableInfo;

// A count word followed by count values, laid out in place inside a state block.
struct IntVector {
    int32_t count;

    int32_t* values() { return reinterpret_cast<int32_t*>(this + 1); }
    const int32_t* values() const { return reinterpret_cast<const int32_t*>(this + 1); }

    // count + 1.
    static uint32_t wordCount(uint32_t count);
    // Writes the count and zeroes the values; null memory gives null.
    static IntVector* createAt(uint32_t count, void* memory);
    // values[entry.index] = entry.init for every entry of the table.
    static void setInitialValues(IntVector* vector, const VariableInfo& table);
    // Copies target->count values from source.
    static void assign(IntVector* target, const IntVector* source);
    // The first a->count values are equal.
    static bool equals(const IntVector* a, const IntVector* b);
};

#endif
