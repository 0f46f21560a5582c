#ifndef ENGINE_TRACE_TRACE_STORE_H
#define ENGINE_TRACE_TRACE_STORE_H

#include "engine/trace/trace.h"
#include "foundation/object.h"
#include "runtime/model/const_edge_array.h"

// How the states of a search were reached: entries {transition taken, index
// of the parent's entry}, indexes dense from 0 and stable; -1 is no entry and
// the parent of a root (a start state). A state's trace index names its entry.
class TraceStore : public base::Object {
  public:
    // Appends an entry and answers its index.
    virtual int add(ConstEdgeArray transition, int parent) = 0;
    // Removes the newest entry.
    virtual void removeLast() = 0;
    // The transitions from the root of to's chain to to.
    virtual ObjectHandle<Trace> createTrace(int to) = 0;
    // The transitions from entry from (a proper ancestor of to) to entry to.
    virtual ObjectHandle<Trace> createTrace(int from, int to) = 0;
    // Number of entries.
    virtual int size() const = 0;
};

#endif
