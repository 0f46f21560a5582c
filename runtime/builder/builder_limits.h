#ifndef RUNTIME_BUILDER_BUILDER_LIMITS_H
#define RUNTIME_BUILDER_BUILDER_LIMITS_H

#include <cstddef>

// The most runtime variables (scalars, array elements and record fields, the
// containers included) a model may declare. Every integer takes a word in
// every state, so a model beyond it is refused (UnsupportedError) before any
// of its elements is made.
inline constexpr std::size_t MAX_DECLARED_VARIABLES = std::size_t{1} << 20;

#endif
