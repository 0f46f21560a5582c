/*
 * Defines the shared empty tuple, interned on first use, and NullTrace's answer of it.
 */
#include "engine/trace/trace.h"

#include "engine/trace/null_trace.h"

ConstEdgeArray Trace::noTransition() {
    static Edge* const none[1] = {nullptr};
    static const ConstEdgeArray empty = ConstEdgeArray::intern(none);
    return empty;
}

ConstEdgeArray NullTrace::current() {
    return noTransition();
}
