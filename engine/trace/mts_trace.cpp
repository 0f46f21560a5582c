/*
 * Moves an MTSTrace cursor forward, never past the end, and answers the transition under it.
 */
#include "engine/trace/mts_trace.h"

void MTSTrace::next() {
    if (!atEnd()) {
        ++cursor;
    }
}

ConstEdgeArray MTSTrace::current() {
    return atEnd() ? noTransition() : transitions[cursor];
}
