#ifndef ENGINE_STORES_PRIORITY_ORDER_H
#define ENGINE_STORES_PRIORITY_ORDER_H

#include "engine/stores/state_order.h"
#include "foundation/settings_keys.h"

#include <cstdlib>
#include <list>
#include <map>

// Items by ascending priority, newest first within a priority (with
// randomise, an item goes to the back when lrand48 is odd). Settings:
// "old-kestrion:RANDOMISE" (non-null turns it on) and
// "old-kestrion:PRIORITYFUNCTION" (address of a variable holding the
// priority function). Without a function every priority is 0.
template <class T>
class PriorityOrder : public StateOrder<T> {
  public:
    using PriorityFunction = int (*)(GlobalState*);

    void setProperty(const char* key, void* value) override {
        if (key == settings::RANDOMISE) {
            randomise = settings::RANDOMISE.read(value);
        } else if (key == settings::PRIORITYFUNCTION) {
            function = settings::PRIORITYFUNCTION.read(value);
        }
    }
    void put(GlobalState* state, const T& item) override {
        const int priority = function != nullptr ? function(state) : 0;
        const bool back = randomise && (lrand48() & 1) != 0;
        auto [slot, made] = items.try_emplace(priority);
        try {
            if (back) {
                slot->second.push_back(item);
            } else {
                slot->second.push_front(item);
            }
        } catch (...) {
            if (made) {
                items.erase(slot);
            }
            throw;
        }
        ++count;
    }
    bool get(T& out) override {
        if (count == 0) {
            return false;
        }
        auto first = items.begin();
        out = first->second.front();
        first->second.pop_front();
        if (first->second.empty()) {
            items.erase(first);
        }
        --count;
        return true;
    }
    int size() override { return count; }
    StateOrder<T>* cloneEmpty() override { return new PriorityOrder(); }

    bool isRandomised() const { return randomise; }
    bool hasFunction() const { return function != nullptr; }

  private:
    int32_t count = 0;
    std::map<int32_t, std::list<T>> items;
    bool randomise = false;
    PriorityFunction function = nullptr;
};

#endif
