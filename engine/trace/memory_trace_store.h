#ifndef ENGINE_TRACE_MEMORY_TRACE_STORE_H
#define ENGINE_TRACE_MEMORY_TRACE_STORE_H

#include "engine/trace/trace_store.h"

#include <cstdint>
#include <deque>

// The trace store in memory: two words per entry in a block-allocated queue.
//
// createTrace(to): a NullTrace when to < 0 or past the last entry; otherwise
// an MTSTrace of the transitions on to's parent chain, root excluded (a root
// gives an empty MTSTrace). createTrace(from, to): a NullTrace when to = from,
// to < 0, or either is past the last entry; an MTSTrace of the transitions
// from from to to when from is a proper ancestor of to; otherwise Bug
// "Invalid arguments in call to MemoryTraceStore::createTrace", the store
// unchanged. add raises std::bad_alloc when indexes would pass INT_MAX.
class MemoryTraceStore : public TraceStore {
  public:
    int add(ConstEdgeArray transition, int parent) override;
    void removeLast() override;
    ObjectHandle<Trace> createTrace(int to) override;
    ObjectHandle<Trace> createTrace(int from, int to) override;
    int size() const override { return static_cast<int>(entries.size()); }

  private:
    struct Entry {
        ConstEdgeArray transition;
        int32_t parent;
    };

    bool holds(int index) const { return index >= 0 && index < size(); }
    // The parent of a non-root entry; Bug when it does not precede the entry.
    int parentOf(int index) const;

    std::deque<Entry> entries;
};

#endif
