/*
 * Computes exact bounds of &, | and ^ over two signed integer ranges. Each operand is cut into its
 * negative and non-negative parts. Every pair of non-empty parts is then bounded with unsigned
 * bit-by-bit searches, and the pair results are joined. Each search scans from the top bit down,
 * raising a lower bound or lowering an upper bound at a bit where the change still stays inside
 * its interval.
 */
#include "modellang/bitwise_bounds.h"

#include "modellang/expr_kind.h"

#include <cassert>
#include <cstdint>

namespace ZELK {

namespace {

using u32 = std::uint32_t;
// Highest bit of a 32-bit word; every scan starts here and shifts right down to bit 0.
constexpr u32 TOP = 0x80000000u;

// Bounds of the bitwise operations over unsigned intervals [a, b] and [c, d],
// found bit by bit from the top (after Warren, Hacker's Delight, 4-3).
u32 minOr(u32 a, u32 b, u32 c, u32 d) {
    // Example: x in [0,1], y in [2,3]. At m = 2 raising a would give 2, past b = 1, so nothing
    // changes; m = 1 offers no candidate, and the answer is 0 | 2 = 2.
    for (u32 m = TOP; m != 0; m >>= 1) {
        if (~a & c & m) {
            u32 t = (a | m) & (0u - m);
            if (t <= b) {
                a = t;
                break;
            }
        } else if (a & ~c & m) {
            u32 t = (c | m) & (0u - m);
            if (t <= d) {
                c = t;
                break;
            }
        }
    }
    return a | c;
}

u32 maxOr(u32 a, u32 b, u32 c, u32 d) {
    // Same example: at m = 1 both upper bounds have the bit, and lowering b to (1 - 1) | 0 = 0
    // stays within [0,1], so the answer is 0 | 3 = 3.
    for (u32 m = TOP; m != 0; m >>= 1) {
        if (b & d & m) {
            u32 t = (b - m) | (m - 1);
            if (t >= a) {
                b = t;
                break;
            }
            t = (d - m) | (m - 1);
            if (t >= c) {
                d = t;
                break;
            }
        }
    }
    return b | d;
}

u32 minAnd(u32 a, u32 b, u32 c, u32 d) {
    for (u32 m = TOP; m != 0; m >>= 1) {
        if (~a & ~c & m) {
            u32 t = (a | m) & (0u - m);
            if (t <= b) {
                a = t;
                break;
            }
            t = (c | m) & (0u - m);
            if (t <= d) {
                c = t;
                break;
            }
        }
    }
    return a & c;
}

u32 maxAnd(u32 a, u32 b, u32 c, u32 d) {
    for (u32 m = TOP; m != 0; m >>= 1) {
        if (b & ~d & m) {
            u32 t = (b & ~m) | (m - 1);
            if (t >= a) {
                b = t;
                break;
            }
        } else if (~b & d & m) {
            u32 t = (d & ~m) | (m - 1);
            if (t >= c) {
                d = t;
                break;
            }
        }
    }
    return b & d;
}

// Unlike minOr and maxOr, the two xor searches do not stop after a change: every bit down to bit 0
// is examined.
u32 minXor(u32 a, u32 b, u32 c, u32 d) {
    for (u32 m = TOP; m != 0; m >>= 1) {
        if (~a & c & m) {
            u32 t = (a | m) & (0u - m);
            if (t <= b)
                a = t;
        } else if (a & ~c & m) {
            u32 t = (c | m) & (0u - m);
            if (t <= d)
                c = t;
        }
    }
    return a ^ c;
}

u32 maxXor(u32 a, u32 b, u32 c, u32 d) {
    for (u32 m = TOP; m != 0; m >>= 1) {
        if (b & d & m) {
            u32 t = (b - m) | (m - 1);
            if (t >= a) {
                b = t;
            } else {
                t = (d - m) | (m - 1);
                if (t >= c)
                    d = t;
            }
        }
    }
    return b ^ d;
}

// Within one pair of sign-uniform parts the result's sign bit is fixed, so
// the unsigned bounds convert to signed bounds in the same order.
IntRange partRange(const IntRange& x, int kind, const IntRange& y) {
    // Casting to unsigned keeps the order inside each part: -3 to -1 become the three largest
    // words, still ascending.
    u32 a = static_cast<u32>(x.lower), b = static_cast<u32>(x.upper);
    u32 c = static_cast<u32>(y.lower), d = static_cast<u32>(y.upper);
    switch (kind) {
    case EXPR_BITAND:
        return IntRange(static_cast<int>(minAnd(a, b, c, d)), static_cast<int>(maxAnd(a, b, c, d)));
    case EXPR_BITOR:
        return IntRange(static_cast<int>(minOr(a, b, c, d)), static_cast<int>(maxOr(a, b, c, d)));
    default:
        assert(kind == EXPR_BITXOR);
        return IntRange(static_cast<int>(minXor(a, b, c, d)), static_cast<int>(maxXor(a, b, c, d)));
    }
}

// The negative and the non-negative part of a range (either may be empty).
void splitBySign(const IntRange& r, IntRange parts[2]) {
    // Example: [-3, 5] splits into [-3, -1] and [0, 5]; [2, 4] gives an empty negative part and
    // [2, 4].
    parts[0] = r.lower < 0 ? IntRange(r.lower, r.upper < 0 ? r.upper : -1) : IntRange();
    parts[1] = r.upper >= 0 ? IntRange(r.lower >= 0 ? r.lower : 0, r.upper) : IntRange();
}

} // namespace

IntRange exactBitwiseRange(const IntRange& left, int kind, const IntRange& right) {
    if (left.isEmpty() || right.isEmpty())
        return IntRange();
    IntRange xs[2], ys[2];
    splitBySign(left, xs);
    splitBySign(right, ys);
    // Starts empty, so the first non-empty pair result becomes the result; when both operands mix
    // signs, four pair results are joined.
    IntRange result;
    for (const IntRange& x : xs)
        for (const IntRange& y : ys)
            if (!x.isEmpty() && !y.isEmpty())
                result = result.joinWith(partRange(x, kind, y));
    return result;
}

} // namespace ZELK
