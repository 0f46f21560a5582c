/*
 * Combines a state set, an order of (bit, key) pairs and a bit array: put stores a state in the
 * set with its entry locked and queues its key with its bit, get hands out the first queued state
 * still stored whose bit is clear, and finish sets that bit and lets the entry go. A key taken
 * from the order is unlocked by get when skipped, else by finish; clear unlocks those still
 * queued.
 */
#include "engine/stores/bit_state_hashing_passed_waiting_list.h"

#include "foundation/settings_keys.h"

BitStateHashingPassedWaitingList::BitStateHashingPassedWaitingList(
    std::unique_ptr<StateSet<StateKey>>& set, std::unique_ptr<StateOrder<BitKey>>& order)
    : set(set.get()), order(order.get()) {
    own(set, order);
}

BitStateHashingPassedWaitingList::~BitStateHashingPassedWaitingList() {
    clear();
}

void BitStateHashingPassedWaitingList::activate() {
    CompoundPassedWaitingList::activate();
    bits.ensure();
}

void BitStateHashingPassedWaitingList::setProperty(const char* key, void* value) {
    CompoundPassedWaitingList::setProperty(key, value);
    if (key == settings::PASSEDSIZE) {
        bits.setCount(settings::PASSEDSIZE.read(value));
    }
}

bool BitStateHashingPassedWaitingList::put(GlobalState* state) {
    StateKey key = nullptr;
    // The entry is added locked, so its key stays usable while it waits in the order.
    const int r = set->add(state, true, &key, false);
    if ((r & ADD_KEY) != 0) {
        try {
            order->put(state, BitKey{bits.bitOf(state), key});
        } catch (...) {
            // The state cannot wait: it leaves the waiting set again.
            set->remove(key);
            set->unlock(key);
            throw;
        }
    }
    return (r & ADD_NEW) != 0;
}

bool BitStateHashingPassedWaitingList::get(GlobalStateReference*& out) {
    BitKey item{0, nullptr};
    while (order->get(item)) {
        // A key whose entry is no longer stored, or whose bit is already set, is dropped, and its
        // lock is released before the next item is tried.
        if (set->isStored(item.second) && !bits.isSet(item.first)) {
            current = item;
            out = this;
            return true;
        }
        set->unlock(item.second);
    }
    return false;
}

void BitStateHashingPassedWaitingList::finish(bool dontStore) {
    if (!dontStore) {
        // With dontStore the bit stays clear, so the state is not counted as passed.
        bits.set(current.first);
    }
    set->remove(current.second);
    set->unlock(current.second);
    current = BitKey{0, nullptr};
}

bool BitStateHashingPassedWaitingList::tryAdd(GlobalState* state) {
    return bits.testAndSet(bits.bitOf(state));
}

void BitStateHashingPassedWaitingList::clear() {
    // The order is drained first so that the queued keys are unlocked before the set is emptied.
    BitKey item{0, nullptr};
    while (order->get(item)) {
        set->unlock(item.second);
    }
    set->clear();
    bits.clear();
}
