/*
 * A first-in, first-out waiting order. put appends at the back and get takes from the front, and
 * the state argument is unused. count always equals the deque's size.
 */
#ifndef ENGINE_STORES_QUEUE_ORDER_H
#define ENGINE_STORES_QUEUE_ORDER_H

#include "engine/stores/state_order.h"

#include <deque>

// Breadth first: items come back in the order they were put.
template <class T>
class QueueOrder : public StateOrder<T> {
  public:
    void put(GlobalState* /*state*/, const T& item) override {
        items.push_back(item);
        ++count;
    }
    bool get(T& out) override {
        // On an empty queue, out is left untouched.
        if (items.empty()) {
            return false;
        }
        out = items.front();
        items.pop_front();
        --count;
        return true;
    }
    int size() override { return count; }
    StateOrder<T>* cloneEmpty() override { return new QueueOrder(); }

  private:
    std::deque<T> items;
    int count = 0;
};

#endif
