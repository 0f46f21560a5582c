/*
 * Gathers the definitions of the empty tuple, NullTrace, MTSTrace, ConcatTrace and concatTraces in
 * one place.
 */
#include "engine/trace/concat_trace.h"
#include "engine/trace/mts_trace.h"
#include "engine/trace/null_trace.h"

ConstEdgeArray Trace::noTransition() {
    // A one-element array holding only the null terminator; it is interned once, and every call
    // answers the same tuple.
    static Edge* const none[1] = {nullptr};
    static const ConstEdgeArray empty = ConstEdgeArray::intern(none);
    return empty;
}

ConstEdgeArray NullTrace::current() {
    return noTransition();
}

void MTSTrace::next() {
    // At end, next leaves the cursor where it is, so current keeps answering the empty tuple.
    if (!atEnd()) {
        ++cursor;
    }
}

ConstEdgeArray MTSTrace::current() {
    return atEnd() ? noTransition() : transitions[cursor];
}

ConcatTrace::ConcatTrace(ObjectHandle<Trace> first, ObjectHandle<Trace> second)
    : first(std::move(first)), second(std::move(second)) {
    settle(true);
}

void ConcatTrace::settle(bool fromFirst) {
    // onFirst records whether the first part is current, so next knows whether leaving the current
    // part moves on to the second.
    onFirst = fromFirst && !first->atEnd();
    if (onFirst) {
        currentPart = first;
    } else if (!second->atEnd()) {
        currentPart = second;
    } else {
        currentPart.release();
    }
}

void ConcatTrace::reset() {
    first->reset();
    second->reset();
    settle(true);
}

void ConcatTrace::next() {
    if (currentPart.isNull()) {
        return;
    }
    // A part's next is called only while that part is current and not at end.
    currentPart->next();
    if (currentPart->atEnd()) {
        if (onFirst) {
            settle(false);
        } else {
            currentPart.release();
        }
    }
}

ConstEdgeArray ConcatTrace::current() {
    return currentPart.isNull() ? noTransition() : currentPart->current();
}

ObjectHandle<Trace> concatTraces(const ObjectHandle<Trace>& a, const ObjectHandle<Trace>& b) {
    // Sizes decide here: a part of size zero is answered as the other one, without a wrapper.
    if (a->size() == 0) {
        return b;
    }
    if (b->size() == 0) {
        return a;
    }
    return ObjectHandle<Trace>(new ConcatTrace(a, b));
}
