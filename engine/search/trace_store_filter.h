#ifndef ENGINE_SEARCH_TRACE_STORE_FILTER_H
#define ENGINE_SEARCH_TRACE_STORE_FILTER_H

#include "engine/trace/trace_store.h"
#include "foundation/filter.h"
#include "foundation/object.h"
#include "runtime/model/const_edge_array.h"

#include <utility>

class GlobalState;

// Records every successor that passes in the trace store: the entry {tuple,
// the state's trace index (its parent's)} becomes the state's trace index,
// and is removed again when a later stage discards the state. Relies on the
// chain behind it adding no entry before it answers. Without a store the
// pairs pass unrecorded.
class TraceStoreFilter : public pipeline::AbstractFilter<std::pair<GlobalState*, ConstEdgeArray>,
                                                         std::pair<GlobalState*, ConstEdgeArray>> {
  public:
    // "old-kestrion:TRACESTORE" (a TraceStore*, null allowed): the store to
    // write. Other keys are ignored.
    void setProperty(const char* key, void* value) override;
    bool put(std::pair<GlobalState*, ConstEdgeArray>* transition) override;

  private:
    ObjectHandle<TraceStore> store;
};

// The factory of "tracestore-filter": a filter without next stage or store.
pipeline::Connectable* makeTraceStoreFilter();

#endif
