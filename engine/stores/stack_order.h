/*
 * Last-in, first-out StateOrder kept in a vector. The state given to put is ignored, and count
 * follows the vector's length so that size needs no call into it.
 */
#ifndef ENGINE_STORES_STACK_ORDER_H
#define ENGINE_STORES_STACK_ORDER_H

#include "engine/stores/state_order.h"

#include <vector>

// Depth first: the item put last comes back first.
template <class T>
class StackOrder : public StateOrder<T> {
  public:
    void put(GlobalState* /*state*/, const T& item) override {
        items.push_back(item);
        ++count;
    }
    bool get(T& out) override {
        if (items.empty()) {
            return false;
        }
        out = items.back();
        items.pop_back();
        --count;
        return true;
    }
    int size() override { return count; }
    // Settings are not copied; the clone starts empty with count 0.
    StateOrder<T>* cloneEmpty() override { return new StackOrder(); }

  private:
    std::vector<T> items;
    int count = 0;
};

#endif
