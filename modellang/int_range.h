#ifndef MODELLANG_INT_RANGE_H
#define MODELLANG_INT_RANGE_H

#include <algorithm>
#include <climits>

namespace ZELK {

// A closed interval of 32-bit integers; empty when upper < lower. The default
// range [INT_MAX, INT_MIN] is empty and neutral for joinWith.
struct IntRange {
    int lower = INT_MAX;
    int upper = INT_MIN;

    IntRange() = default;
    IntRange(int value) : lower(value), upper(value) {}
    IntRange(int lowerBound, int upperBound) : lower(lowerBound), upper(upperBound) {}

    bool operator==(const IntRange&) const = default;

    IntRange intersectWith(const IntRange& other) const {
        return IntRange(std::max(lower, other.lower), std::min(upper, other.upper));
    }
    IntRange joinWith(const IntRange& other) const {
        return IntRange(std::min(lower, other.lower), std::max(upper, other.upper));
    }
    bool containsRange(const IntRange& other) const {
        return lower <= other.lower && other.upper <= upper;
    }
    bool contains(int value) const { return lower <= value && value <= upper; }
    bool isEmpty() const { return upper < lower; }
};

} // namespace ZELK

#endif
