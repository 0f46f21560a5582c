#ifndef ENGINE_STORES_COMPOUND_PASSED_WAITING_LIST_H
#define ENGINE_STORES_COMPOUND_PASSED_WAITING_LIST_H

#include "engine/stores/passed_waiting_list.h"
#include "foundation/connectable_collection.h"

#include <memory>

// A passed/waiting list that owns its state set and order as members:
// activate, deactivate and setProperty reach the order first, then the set.
// The members are deleted with the list.
class CompoundPassedWaitingList : public PassedWaitingList {
  public:
    void activate() override { members.activateAll(); }
    void deactivate() override { members.deactivateAll(); }
    void setProperty(const char* key, void* value) override { members.setPropertyAll(key, value); }

  protected:
    // Takes the set and the order, one at a time, so that a failed addition
    // leaves each owned by exactly one holder. The collection adds at the
    // front, so the set goes in first.
    template <class Set, class Order>
    void own(std::unique_ptr<Set>& set, std::unique_ptr<Order>& order) {
        // The collection owns a stage from the call on, also when adding fails.
        members.add(set.release());
        members.add(order.release());
    }

  private:
    pipeline::ConnectableCollection members;
};

#endif
