#ifndef ENGINE_LIVENESS_WAITING_STACK_H
#define ENGINE_LIVENESS_WAITING_STACK_H

#include "foundation/buffer.h"
#include "runtime/model/const_edge_array.h"

#include <utility>
#include <vector>

class GlobalState;

// One item of the waiting stack. A transition item names a path state and
// the tuple to take from it; the state belongs to the path. A piece item
// holds a state of its own (piece, owned by the stack until taken): a further
// part of a successor whose first part was offered to the path while source
// (a path state, or null when the successor was the start state) was the top.
struct WaitingItem {
    GlobalState* state = nullptr;
    ConstEdgeArray transition;
    GlobalState* piece = nullptr;
};

// The transitions still to be explored by the liveness search, last in first
// out, and the pieces of successors that wait for their turn.
class WaitingStack : public pipeline::Buffer<std::pair<GlobalState*, ConstEdgeArray>,
                                             std::pair<GlobalState*, ConstEdgeArray>> {
  public:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    WaitingStack() = default;
    WaitingStack(const WaitingStack&) = delete;
    WaitingStack& operator=(const WaitingStack&) = delete;
    // Releases the pieces still held.
    ~WaitingStack() override;

    int size() override { return static_cast<int>(items.size()); }
    // Pushes (s, intern of t); an end marker (element 0 null) is not stored.
    // Always answers true.
    bool put(Pair* pair) override;
    // Moves the newest item into out and answers true; false when empty. A
    // piece comes out as (piece, its tuple) and passes to the caller.
    bool get(Pair& out) override;
    // Pushes an owned piece of a successor reached by transition from source.
    void putPiece(GlobalState* piece, GlobalState* source, ConstEdgeArray transition);
    // Moves the newest item into out; a piece passes to the caller.
    bool take(WaitingItem& out);
    // Removes every item; pieces are given back, path states are not.
    void clear();

  private:
    std::vector<WaitingItem> items;
};

#endif
