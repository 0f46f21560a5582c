#ifndef DIAGRAMS_INTERVAL_CONSTRAINT_H
#define DIAGRAMS_INTERVAL_CONSTRAINT_H

#include "diagrams/cdd.h"

namespace cdd {

// The node at a difference level that leads to below for the values within
// the interval (lower, upper] (from minus infinity without a lower end) and to
// cddFalse elsewhere. lower is written as the complement of the previous
// upper bound.
CddRef makeConstraintNode(int level, bool hasLower, RawBound lower, RawBound upper, CddRef below);

} // namespace cdd

#endif
