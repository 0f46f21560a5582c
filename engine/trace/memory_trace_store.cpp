/*
 * Keeps trace entries in a deque and rebuilds traces by walking parent indexes back from an entry.
 * Each transition is pushed onto the front of an MTSTrace, so the result reads from the oldest
 * step to the newest. parentOf checks each step of the walk, so a parent that does not precede its
 * child raises Bug instead of looping.
 */
#include "engine/trace/memory_trace_store.h"

#include "engine/trace/mts_trace.h"
#include "engine/trace/null_trace.h"
#include "runtime/model/exceptions.h"

#include <cassert>
#include <climits>
#include <new>

int MemoryTraceStore::add(ConstEdgeArray transition, int parent) {
    // Indexes are int, so the store stops at INT_MAX entries. The check comes before push_back, so
    // a refused add changes nothing.
    if (entries.size() >= static_cast<std::size_t>(INT_MAX)) {
        throw std::bad_alloc();
    }
    int index = size();
    entries.push_back(Entry{transition, parent});
    return index;
}

void MemoryTraceStore::removeLast() {
    // Without assertions, an empty store is simply left as it is.
    assert(!entries.empty() && "removeLast on an empty trace store");
    if (!entries.empty()) {
        entries.pop_back();
    }
}

int MemoryTraceStore::parentOf(int index) const {
    int parent = entries[index].parent;
    // Parents come before their children; anything else is a corrupt chain.
    if (parent < 0 || parent >= index) {
        throw Bug("Invalid arguments in call to MemoryTraceStore::createTrace");
    }
    return parent;
}

ObjectHandle<Trace> MemoryTraceStore::createTrace(int to) {
    if (!holds(to)) {
        return ObjectHandle<Trace>(new NullTrace());
    }
    auto* trace = new MTSTrace();
    // The handle owns the trace from creation, so a Bug thrown during the walk frees it.
    ObjectHandle<Trace> result(trace);
    // The root (parent -1) contributes no transition. For a chain 0 <- 3 <- 7, createTrace(7)
    // holds the transitions of entries 3 and 7, in that order.
    while (entries[to].parent != -1) {
        trace->pushFront(entries[to].transition);
        to = parentOf(to);
    }
    trace->reset();
    return result;
}

ObjectHandle<Trace> MemoryTraceStore::createTrace(int from, int to) {
    if (to == from || !holds(to) || from >= size()) {
        return ObjectHandle<Trace>(new NullTrace());
    }
    auto* trace = new MTSTrace();
    ObjectHandle<Trace> result(trace);
    // The walk stops at from without adding its transition; reaching a root first means from is
    // not an ancestor.
    while (to != from) {
        const Entry& e = entries[to];
        if (e.parent == -1) {
            throw Bug("Invalid arguments in call to MemoryTraceStore::createTrace");
        }
        trace->pushFront(e.transition);
        to = parentOf(to);
    }
    trace->reset();
    return result;
}
