#ifndef DIAGRAMS_CDD_PAIR_H
#define DIAGRAMS_CDD_PAIR_H

#include "diagrams/cdd.h"

namespace cdd {

// One interval of a difference node: the child taken by the values of the
// level's clock difference that satisfy upper and not the previous upper.
struct CddPair {
    CddRef child;
    RawBound upper;
};

} // namespace cdd

#endif
