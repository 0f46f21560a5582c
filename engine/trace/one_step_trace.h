#ifndef ENGINE_TRACE_ONE_STEP_TRACE_H
#define ENGINE_TRACE_ONE_STEP_TRACE_H

#include "engine/trace/trace.h"

// A trace of one transition, which current answers whatever the cursor.
class OneStepTrace : public Trace {
  public:
    explicit OneStepTrace(ConstEdgeArray transition) : transition(transition) {}

    void reset() override { cursor = 0; }
    void next() override { cursor = 1; }
    int size() override { return 1; }
    ConstEdgeArray current() override { return transition; }
    bool atEnd() override { return cursor != 0; }

  private:
    ConstEdgeArray transition;
    int cursor = 0;
};

#endif
