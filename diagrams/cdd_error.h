#ifndef DIAGRAMS_CDD_ERROR_H
#define DIAGRAMS_CDD_ERROR_H

#include <stdexcept>

namespace cdd {

// Error codes written as "CDD Error: <code>".
inline constexpr int CDD_ERROR_ALLOCATION = -1;
inline constexpr int CDD_ERROR_DEAD_RELEASE = -4;
inline constexpr int CDD_ERROR_INITIALISED = -5;
inline constexpr int CDD_ERROR_NULL_DIAGRAM = -18;
inline constexpr int CDD_ERROR_TOO_MANY_INTERVALS = -21;

// Raised out of an operation whose result would need a node with more
// intervals than the package allows; the operation has left the work stack,
// the caches and the reference counts as they were.
class CddIntervalLimitError : public std::runtime_error {
  public:
    CddIntervalLimitError() : std::runtime_error("diagram node needs too many intervals") {}
};

} // namespace cdd

#endif
