#ifndef RUNTIME_MODEL_LIMITS_H
#define RUNTIME_MODEL_LIMITS_H

#include <cstdint>

// The largest magnitude of a constant in a clock bound, a clock assignment or
// a normalisation constant. The zone library adds bounds with wrap-around and
// is exact only well inside +-2^29, so the compiler, the builder and the
// normalisation refuse larger constants (UnsupportedError).
inline constexpr int32_t MAX_CLOCK_CONSTANT = (int32_t{1} << 28) - 1;

// The most clocks a zone block holds, the reference clock and "#tau" included.
inline constexpr uint32_t MAX_CLOCK_COUNT = 255;

// The most locations a network holds.
inline constexpr uint32_t MAX_LOCATION_COUNT = 65535;

#endif
