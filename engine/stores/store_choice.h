#ifndef ENGINE_STORES_STORE_CHOICE_H
#define ENGINE_STORES_STORE_CHOICE_H

#include <list>

class PassedList;
class PassedWaitingList;
struct ProgressMeasure;

// The order in which a passed/waiting list hands out its waiting states.
enum class WaitingOrder : int {
    Queue = 0,
    Stack = 1,
};

// How a list keeps its passed states.
enum class StoreKind : int {
    // Every zone of a discrete state (a DBM set under the sweep line).
    Storage = 0,
    // A hash of the state only: states may be taken for others.
    BitState = 1,
    // The convex hull of the zones of a discrete state.
    ConvexHull = 2,
};

// The stores a search runs on: everything the list factories need to know.
struct StoreChoice {
    WaitingOrder order = WaitingOrder::Queue;
    StoreKind kind = StoreKind::Storage;
    // The passed/waiting list sweeps over the System's progress measures
    // (ignored for bit-state hashing).
    bool sweepLine = false;
    // The stores keep their zones in compact storage ("REDUCE").
    bool reduce = false;
    // Bits of a bit-state table ("PASSEDSIZE"); 0 or below keeps the list's
    // own count.
    int passedSize = 0;
};

// New lists for the choice, owned by the caller. Every list but the
// bit-state hashing passed/waiting list is told REDUCE as the choice says;
// the bit-state lists are told PASSEDSIZE.
// The measures are the System's progress measures (read for the sweep line).
PassedWaitingList* makePassedWaitingList(const StoreChoice& choice,
                                         const std::list<ProgressMeasure>& measures);
PassedList* makePassedList(const StoreChoice& choice);

#endif
