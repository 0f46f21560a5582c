/*
 * Builds waiting orders from a numeric type code, with one template switch shared by plain keys
 * and bit-index/key pairs.
 */
#include "engine/stores/state_order.h"

#include "engine/stores/priority_order.h"
#include "engine/stores/queue_order.h"
#include "engine/stores/stack_order.h"

namespace {

template <class T>
StateOrder<T>* makeOrderOf(int type) {
    switch (type) {
    case 0:
        return new QueueOrder<T>();
    case 1:
        return new StackOrder<T>();
    case 2:
        return new PriorityOrder<T>();
    // Unknown codes give null rather than throwing, so callers must check the result.
    default:
        return nullptr;
    }
}

} // namespace

StateOrder<StateKey>* makeOrder(int type) {
    return makeOrderOf<StateKey>(type);
}

StateOrder<BitKey>* makePairOrder(int type) {
    return makeOrderOf<BitKey>(type);
}
