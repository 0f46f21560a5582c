/*
 * Joins a state set to a waiting order and serves as the reference to the current waiting state
 * itself. put adds a state and queues the key that the set answers. get takes keys from the order,
 * skipping those the set no longer stores, and makes one current. finish then removes the current
 * key if asked and unlocks it. Every queued key is unlocked once: by get when skipped, by finish,
 * or by clear, which the destructor calls.
 */
#include "engine/stores/simple_passed_waiting_list.h"

SimplePassedWaitingList::SimplePassedWaitingList(std::unique_ptr<StateSet<StateKey>>& set,
                                                 std::unique_ptr<StateOrder<StateKey>>& order)
    : set(set.get()), order(order.get()) {
    own(set, order);
}

SimplePassedWaitingList::~SimplePassedWaitingList() {
    clear();
}

bool SimplePassedWaitingList::put(GlobalState* state) {
    StateKey key = nullptr;
    // ADD_KEY says a key was made that must wait. ADD_NEW, answered separately, says the state was
    // new or enlarged a stored one.
    const int r = set->add(state, true, &key, false);
    if ((r & ADD_KEY) != 0) {
        try {
            order->put(state, key);
        } catch (...) {
            // The state cannot wait: it leaves the set again.
            set->remove(key);
            set->unlock(key);
            throw;
        }
    }
    return (r & ADD_NEW) != 0;
}

bool SimplePassedWaitingList::get(GlobalStateReference*& out) {
    StateKey key = nullptr;
    // A stale key is one the set no longer stores. It is unlocked and dropped, so get may drain
    // several keys before answering.
    while (order->get(key)) {
        if (set->isStored(key)) {
            current = key;
            out = this;
            return true;
        }
        set->unlock(key);
    }
    return false;
}

void SimplePassedWaitingList::finish(bool dontStore) {
    if (dontStore) {
        set->remove(current);
    }
    // The key is unlocked even after removal, to balance the lock from put.
    set->unlock(current);
    current = nullptr;
}

bool SimplePassedWaitingList::tryAdd(GlobalState* state) {
    StateKey ignored = nullptr;
    // The state is not queued, so the key is neither kept nor unlocked here.
    return (set->add(state, false, &ignored, false) & ADD_NEW) != 0;
}

void SimplePassedWaitingList::clear() {
    StateKey key = nullptr;
    // Each waiting key is unlocked before the set clears.
    while (order->get(key)) {
        set->unlock(key);
    }
    set->clear();
}

bool SimplePassedWaitingList::Enum::get(GlobalStateReference*& out) {
    // Each call advances the enumerator into current and hands out the enumerator itself as the
    // reference.
    if (!keys->next(current)) {
        return false;
    }
    out = this;
    return true;
}
