/*
 * Turns a StoreChoice into a new list. The kind picks the factory and the order becomes a numeric
 * code. REDUCE and PASSEDSIZE are sent as settings through pointers to locals that live only
 * during the send.
 */
#include "engine/stores/store_choice.h"

#include "engine/stores/passed_list.h"
#include "engine/stores/passed_waiting_list.h"
#include "foundation/settings_keys.h"
#include "runtime/model/exceptions.h"

namespace {

// The order codes of the list factories.
int orderCode(WaitingOrder order) {
    switch (order) {
    case WaitingOrder::Queue:
        return 0;
    case WaitingOrder::Stack:
        return 1;
    }
    // Reached only for a value outside the enum's named cases.
    throw Bug("Order not supported");
}

template <class List>
List* withReduce(List* list, const StoreChoice& choice) {
    bool reduce = choice.reduce;
    settings::send(*list, settings::REDUCE, &reduce);
    return list;
}

template <class List>
List* withPassedSize(List* list, const StoreChoice& choice) {
    int passedSize = choice.passedSize;
    settings::send(*list, settings::PASSEDSIZE, &passedSize);
    return list;
}

PassedWaitingList* makeZoneList(const StoreChoice& choice, int setKind,
                                const std::list<ProgressMeasure>& measures) {
    int order = orderCode(choice.order);
    // The sweep-line list is given the measures; the simple list is not.
    PassedWaitingList* list = choice.sweepLine
                                  ? makeSweepLinePassedWaitingList(order, setKind, measures)
                                  : makeSimplePassedWaitingList(order, setKind);
    return withReduce(list, choice);
}

} // namespace

PassedWaitingList* makePassedWaitingList(const StoreChoice& choice,
                                         const std::list<ProgressMeasure>& measures) {
    switch (choice.kind) {
    case StoreKind::Storage:
        // Set kind 0 is passed for the storage set and 1 for the convex hull set.
        return makeZoneList(choice, 0, measures);
    case StoreKind::ConvexHull:
        return makeZoneList(choice, 1, measures);
    case StoreKind::BitState:
        // The bit-state passed/waiting list gets PASSEDSIZE only, and the sweep-line flag is not
        // read for it.
        return withPassedSize(makeBitStateHashingPassedWaitingList(orderCode(choice.order)),
                              choice);
    }
    throw Bug("Representation not supported");
}

PassedList* makePassedList(const StoreChoice& choice) {
    switch (choice.kind) {
    case StoreKind::Storage:
        return withReduce(makeStoragePassedList(), choice);
    case StoreKind::BitState:
        // The bit-state passed list is told both settings, REDUCE first.
        return withPassedSize(withReduce(makeBitStatePassedList(), choice), choice);
    case StoreKind::ConvexHull:
        return withReduce(makeConvexHullPassedList(), choice);
    }
    throw Bug("Representation not supported");
}
