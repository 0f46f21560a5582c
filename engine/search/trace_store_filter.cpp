#include "engine/search/trace_store_filter.h"

#include "foundation/settings_keys.h"
#include "runtime/state/global_state.h"
#include "runtime/state/state_handle.h"

#include <cassert>

void TraceStoreFilter::setProperty(const char* key, void* value) {
    if (key == settings::TRACESTORE) {
        store = settings::TRACESTORE.read(value);
    }
}

bool TraceStoreFilter::put(std::pair<GlobalState*, ConstEdgeArray>* transition) {
    if (store.isNull()) {
        return next->put(transition);
    }
    // Not handed on until the next put: the state is still this stage's.
    StateHandle state(transition->first);
    const int entry = store->add(transition->second, state->traceIndex);
    state->traceIndex = entry;
    state.take();
    // After a false answer the state may be back in its free list: only the
    // local index is used from here on.
    bool accepted;
    try {
        accepted = next->put(transition);
    } catch (...) {
        // The successor is lost with the failure; its record goes too when
        // it is still the newest.
        if (store->size() == entry + 1) {
            store->removeLast();
        }
        throw;
    }
    if (!accepted) {
        assert(store->size() == entry + 1 && "a later stage left a trace entry behind");
        store->removeLast();
    }
    return accepted;
}

pipeline::Connectable* makeTraceStoreFilter() {
    return new TraceStoreFilter();
}
