#ifndef ENGINE_STORES_SIMPLE_PASSED_WAITING_LIST_H
#define ENGINE_STORES_SIMPLE_PASSED_WAITING_LIST_H

#include "engine/stores/compound_passed_waiting_list.h"
#include "engine/stores/state_order.h"
#include "engine/stores/state_set.h"

// A state set and a waiting order of its keys: put adds with a lock and
// queues the key when the set gave one; get skips keys whose entries left the
// set. The list is its own reference.
class SimplePassedWaitingList : public CompoundPassedWaitingList, public GlobalStateReference {
  public:
    // A source of the passed states of a set (the set is not owned); its
    // references do nothing on finish.
    class Enum : public pipeline::PureSource<GlobalStateReference*>, public GlobalStateReference {
      public:
        explicit Enum(StateSet<StateKey>* set) : set(set), keys(set->enumerate()) {}
        bool get(GlobalStateReference*& out) override;
        void getState(GlobalState* state) override { set->getState(current, state); }
        void finish(bool /*dontStore*/) override {}

      private:
        StateSet<StateKey>* set;
        ObjectHandle<Enumerator<StateKey>> keys;
        StateKey current = nullptr;
    };

    // Takes ownership of both (each released once it is owned).
    SimplePassedWaitingList(std::unique_ptr<StateSet<StateKey>>& set,
                            std::unique_ptr<StateOrder<StateKey>>& order);
    ~SimplePassedWaitingList() override;

    int size() override { return order->size(); }
    pipeline::PureSource<GlobalStateReference*>* enumeratePassed() override {
        return new Enum(set);
    }
    bool tryAdd(GlobalState* state) override;
    void clear() override;
    void getState(GlobalState* state) override { set->getState(current, state); }
    void finish(bool dontStore) override;
    bool put(GlobalState* state) override;
    bool get(GlobalStateReference*& out) override;

    StateSet<StateKey>* getSet() const { return set; }

  private:
    StateSet<StateKey>* set;
    StateOrder<StateKey>* order;
    StateKey current = nullptr;
};

#endif
