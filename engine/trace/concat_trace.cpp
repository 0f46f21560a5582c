/*
 * Iterates two traces one after the other through a current part: the first trace, then the
 * second, then null once both are exhausted.
 */
#include "engine/trace/concat_trace.h"

#include <utility>

ConcatTrace::ConcatTrace(ObjectHandle<Trace> first, ObjectHandle<Trace> second)
    : first(std::move(first)), second(std::move(second)) {
    settle(true);
}

void ConcatTrace::settle(bool fromFirst) {
    // For example, with a first part already at end, settle(true) sets onFirst false and goes
    // straight to the second part. When both are at end, currentPart is dropped, which is what
    // atEnd tests.
    onFirst = fromFirst && !first->atEnd();
    if (onFirst) {
        currentPart = first;
    } else if (!second->atEnd()) {
        currentPart = second;
    } else {
        currentPart.drop();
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
    currentPart->next();
    // Leaving the first part calls settle(false), which also skips a second part that is already
    // at end.
    if (currentPart->atEnd()) {
        if (onFirst) {
            settle(false);
        } else {
            currentPart.drop();
        }
    }
}

ConstEdgeArray ConcatTrace::current() {
    return currentPart.isNull() ? noTransition() : currentPart->current();
}

ObjectHandle<Trace> concatTraces(const ObjectHandle<Trace>& a, const ObjectHandle<Trace>& b) {
    // An empty part is not wrapped; a or b is answered as it is.
    if (a->size() == 0) {
        return b;
    }
    if (b->size() == 0) {
        return a;
    }
    return ObjectHandle<Trace>(new ConcatTrace(a, b));
}
