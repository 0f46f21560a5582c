/*
 * Implements the multiplication node. apply multiplies as unsigned, so it wraps in 32 bits without
 * signed overflow. range bounds the result by the four corner products.
 */
#include "runtime/expressions/product.h"

#include <utility>

#include "runtime/expressions/expression_visitor.h"

#include <algorithm>
#include <climits>
#include <cstdint>

Product::Product(ExpressionHandle left, ExpressionHandle right)
    : BinaryExpression(std::move(left), std::move(right)) {}

void Product::accept(ExpressionVisitor& visitor) const {
    getLeft()->accept(visitor);
    getRight()->accept(visitor);
    visitor.visitProduct(*this);
}

int32_t Product::apply(int32_t a, int32_t b) const {
    // Example: 65536 * 65536 is 2^32, which wraps to 0.
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

ZELK::IntRange Product::range(const ZELK::IntRange& a, const ZELK::IntRange& b) const {
    const int64_t corners[4] = {int64_t{a.lower} * b.lower, int64_t{a.lower} * b.upper,
                                int64_t{a.upper} * b.lower, int64_t{a.upper} * b.upper};
    const int64_t least = *std::min_element(corners, corners + 4);
    const int64_t greatest = *std::max_element(corners, corners + 4);
    // Example: [0, 70000] times [0, 70000] has a corner of 4,900,000,000, which is above
    // INT32_MAX, so the whole int range is answered.
    if (least < INT32_MIN || greatest > INT32_MAX) {
        // A product that leaves 32 bits wraps to anything.
        return ZELK::IntRange(INT_MIN, INT_MAX);
    }
    return ZELK::IntRange(static_cast<int>(least), static_cast<int>(greatest));
}
