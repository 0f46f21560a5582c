#ifndef ENGINE_STORES_SIMPLE_PASSED_LIST_H
#define ENGINE_STORES_SIMPLE_PASSED_LIST_H

#include "engine/stores/passed_list.h"
#include "engine/stores/state_set.h"

#include <memory>

// A passed list over a state set (owned): exact up to inclusion, or
// approximate by the set's kind. Settings go to the set.
class SimplePassedList : public PassedList {
  public:
    // Takes ownership of the set.
    explicit SimplePassedList(std::unique_ptr<StateSet<StateKey>>& set) : set(std::move(set)) {}

    void activate() override { set->activate(); }
    void deactivate() override { set->deactivate(); }
    void setProperty(const char* key, void* value) override { set->setProperty(key, value); }
    void clear() override { set->clear(); }
    bool contains(GlobalState* state) override { return set->contains(state); }
    bool put(GlobalState* state) override {
        StateKey ignored = nullptr;
        return (set->add(state, false, &ignored, false) & ADD_NEW) != 0;
    }

    StateSet<StateKey>* getSet() const { return set.get(); }

  private:
    std::unique_ptr<StateSet<StateKey>> set;
};

#endif
