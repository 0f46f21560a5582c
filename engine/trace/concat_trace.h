#ifndef ENGINE_TRACE_CONCAT_TRACE_H
#define ENGINE_TRACE_CONCAT_TRACE_H

#include "engine/trace/trace.h"

// The transitions of first followed by those of second. An exhausted part is
// skipped, so the trace is at end exactly when both parts are; at end current
// answers the empty tuple. Construction keeps the parts' cursors as they are.
class ConcatTrace : public Trace {
  public:
    ConcatTrace(ObjectHandle<Trace> first, ObjectHandle<Trace> second);

    void reset() override;
    void next() override;
    int size() override { return first->size() + second->size(); }
    ConstEdgeArray current() override;
    bool atEnd() override { return currentPart.isNull(); }

  private:
    // From the first part (or only the second) on, the first part not at
    // end becomes current; null when there is none.
    void settle(bool fromFirst);

    ObjectHandle<Trace> first;
    ObjectHandle<Trace> second;
    ObjectHandle<Trace> currentPart;
    bool onFirst = false;
};

// a followed by b: b itself when a is empty, a itself when b is empty, else a
// new ConcatTrace.
ObjectHandle<Trace> concatTraces(const ObjectHandle<Trace>& a, const ObjectHandle<Trace>& b);

#endif
