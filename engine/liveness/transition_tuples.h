#ifndef ENGINE_LIVENESS_TRANSITION_TUPLES_H
#define ENGINE_LIVENESS_TRANSITION_TUPLES_H

#include "runtime/model/const_edge_array.h"

// An end marker of the enumerating transition filter, or the empty tuple: a
// tuple whose element 0 is null (not identity with the shared empty tuple).
inline bool isEndMarker(const ConstEdgeArray& tuple) {
    return tuple.isNull() || tuple[0] == nullptr;
}

// The interned copy of a tuple that may live only during the current call.
inline ConstEdgeArray internTuple(const ConstEdgeArray& tuple) {
    return ConstEdgeArray::intern(tuple.get());
}

// The shared empty tuple: no transition.
inline ConstEdgeArray noTransition() {
    static Edge* const nothing[1] = {nullptr};
    static const ConstEdgeArray shared = ConstEdgeArray::intern(nothing);
    return shared;
}

#endif
