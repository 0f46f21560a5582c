#ifndef MODELLANG_WRAPPING_ARITHMETIC_H
#define MODELLANG_WRAPPING_ARITHMETIC_H

#include <climits>
#include <cstdint>

namespace ZELK {

// 32-bit two's-complement operations that wrap around instead of overflowing.
inline int wrapAdd(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline int wrapSub(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline int wrapMul(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline int wrapNeg(int a) {
    return static_cast<int>(0u - static_cast<std::uint32_t>(a));
}
// Shifts use the low five bits of the count; the right shift keeps the sign.
inline int shiftLeft(int a, int count) {
    return static_cast<int>(static_cast<std::uint32_t>(a) << (count & 31));
}
inline int shiftRight(int a, int count) {
    return a >> (count & 31);
}
// Truncating quotient and remainder; the divisor is not 0. INT_MIN / -1 wraps
// to INT_MIN and INT_MIN % -1 is 0.
inline int wrapDiv(int a, int b) {
    return b == -1 ? wrapNeg(a) : a / b;
}
inline int wrapRem(int a, int b) {
    return b == -1 ? 0 : a % b;
}

} // namespace ZELK

#endif
