#ifndef ENGINE_TRACE_TRACE_H
#define ENGINE_TRACE_TRACE_H

#include "foundation/object.h"
#include "runtime/model/const_edge_array.h"

// A sequence of transitions (edge tuples) with a cursor. Readers test atEnd
// before current; at end every kind but OneStepTrace answers the empty tuple.
class Trace : public base::Object {
  public:
    // Cursor to the first transition.
    virtual void reset() = 0;
    // Cursor one transition on; nothing at end.
    virtual void next() = 0;
    // Number of transitions.
    virtual int size() = 0;
    // The transition at the cursor.
    virtual ConstEdgeArray current() = 0;
    // Whether the cursor is past the last transition.
    virtual bool atEnd() = 0;

    // The shared empty tuple (only the terminating null): no transition.
    static ConstEdgeArray noTransition();
};

#endif
