#ifndef ENGINE_STORES_STATE_ORDER_H
#define ENGINE_STORES_STATE_ORDER_H

#include "engine/stores/state_set.h"
#include "foundation/connectable.h"

#include <utility>

class GlobalState;

// A bit index of a bit-state table and a key.
using BitKey = std::pair<unsigned int, StateKey>;

// The order in which a passed/waiting list hands its waiting items back.
template <class T>
class StateOrder : public pipeline::Connectable {
  public:
    // Queues the item; the state is looked at only by the priority order.
    virtual void put(GlobalState* state, const T& item) = 0;
    // Takes the next item; false when empty.
    virtual bool get(T& out) = 0;
    virtual int size() = 0;
    // A new empty order of the same kind with default settings, owned by the caller.
    virtual StateOrder* cloneEmpty() = 0;
};

// Order types: 0 breadth first (queue), 1 depth first (stack), 2 by priority;
// any other type gives null. Owned by the caller.
StateOrder<StateKey>* makeOrder(int type);
StateOrder<BitKey>* makePairOrder(int type);

#endif
