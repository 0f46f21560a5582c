#ifndef MODELLANG_BITWISE_BOUNDS_H
#define MODELLANG_BITWISE_BOUNDS_H

#include "modellang/int_range.h"

namespace ZELK {

// The smallest interval holding x op y for all x in left and y in right, op
// being & (EXPR_BITAND), | (EXPR_BITOR) or ^ (EXPR_BITXOR); empty when either
// operand range is empty.
IntRange exactBitwiseRange(const IntRange& left, int kind, const IntRange& right);

} // namespace ZELK

#endif
