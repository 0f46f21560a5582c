#ifndef ENGINE_TRACE_MTS_TRACE_H
#define ENGINE_TRACE_MTS_TRACE_H

#include "engine/trace/trace.h"

#include <cstddef>
#include <deque>

// A trace held in memory, built by inserting transitions at the front. The
// cursor is a position from the front: at the first transition from the
// start, so a trace is usable without reset.
class MTSTrace : public Trace {
  public:
    // Inserts a transition before the first one (the cursor stays at the front).
    void pushFront(ConstEdgeArray transition) { transitions.push_front(transition); }

    void reset() override { cursor = 0; }
    void next() override;
    int size() override { return static_cast<int>(transitions.size()); }
    // The transition at the cursor; the empty tuple at end.
    ConstEdgeArray current() override;
    bool atEnd() override { return cursor >= transitions.size(); }

  private:
    std::deque<ConstEdgeArray> transitions;
    std::size_t cursor = 0;
};

#endif
