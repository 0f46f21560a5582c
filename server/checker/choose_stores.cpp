/*
 * Maps checker options to the stores a search uses. The search order picks the waiting-list
 * discipline and the representation picks the passed-store kind. The sweep-line flag and the
 * bit-state table size are copied unchanged.
 */
#include "server/checker/choose_stores.h"

#include "runtime/model/exceptions.h"

namespace {

WaitingOrder waitingOrderFor(SearchOrder order) {
    switch (order) {
    case SearchOrder::BreadthFirst:
        return WaitingOrder::Queue;
    case SearchOrder::DepthFirst:
    case SearchOrder::RandomDepthFirst:
        return WaitingOrder::Stack;
    }
    // Reached only for an enumerator value that no case covers.
    throw Bug("Order not supported");
}

StoreKind storeKindFor(Representation representation) {
    switch (representation) {
    case Representation::Zones:
    case Representation::CompactStorage:
        return StoreKind::Storage;
    case Representation::UnderApproximation:
        return StoreKind::BitState;
    case Representation::OverApproximation:
        return StoreKind::ConvexHull;
    }
    throw Bug("Representation not supported");
}

} // namespace

StoreChoice chooseStores(const CheckerOptions& options) {
    if (!options.representation) {
        // An absent representation stands for a code the searches do not know, and it is refused
        // here, before any store is chosen.
        throw Bug("Representation not supported");
    }
    StoreChoice choice;
    choice.order = waitingOrderFor(options.order);
    choice.kind = storeKindFor(*options.representation);
    choice.sweepLine = options.sweepLine;
    // Compact storage uses the same storage set as plain zones and differs only in this reduce
    // flag.
    choice.reduce = *options.representation == Representation::CompactStorage;
    choice.passedSize = options.passedSize;
    return choice;
}
