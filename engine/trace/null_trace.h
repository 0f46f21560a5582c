#ifndef ENGINE_TRACE_NULL_TRACE_H
#define ENGINE_TRACE_NULL_TRACE_H

#include "engine/trace/trace.h"

// The trace without transitions: always at end, current is the empty tuple.
class NullTrace : public Trace {
  public:
    void reset() override {}
    void next() override {}
    int size() override { return 0; }
    ConstEdgeArray current() override;
    bool atEnd() override { return true; }
};

#endif
