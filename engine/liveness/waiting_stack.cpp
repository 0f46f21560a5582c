/*
 * Stores items on a vector used last in first out. Ordinary items borrow path states. Piece items
 * own their state until take, get or clear.
 */
#include "engine/liveness/waiting_stack.h"

#include "engine/liveness/transition_tuples.h"
#include "runtime/state/global_state.h"
#include "runtime/state/state_handle.h"

WaitingStack::~WaitingStack() {
    clear();
}

bool WaitingStack::put(Pair* pair) {
    // End markers mean no transition remains, so nothing is stored for them.
    if (isEndMarker(pair->second)) {
        return true;
    }
    WaitingItem item;
    item.state = pair->first;
    item.transition = internTuple(pair->second);
    items.push_back(item);
    return true;
}

bool WaitingStack::get(Pair& out) {
    WaitingItem item;
    if (!take(item)) {
        return false;
    }
    // A piece item yields its own state; otherwise the borrowed path state.
    out.first = item.piece != nullptr ? item.piece : item.state;
    out.second = item.transition;
    return true;
}

void WaitingStack::putPiece(GlobalState* piece, GlobalState* source, ConstEdgeArray transition) {
    WaitingItem item;
    item.state = source;
    item.transition = transition;
    item.piece = piece;
    StateHandle owned(piece);
    items.push_back(item);
    owned.take();
}

bool WaitingStack::take(WaitingItem& out) {
    if (items.empty()) {
        return false;
    }
    out = items.back();
    items.pop_back();
    return true;
}

// Only pieces are given back, because path states belong to the path.
void WaitingStack::clear() {
    for (WaitingItem& item : items) {
        if (item.piece != nullptr) {
            item.piece->giveBack();
        }
    }
    items.clear();
}
