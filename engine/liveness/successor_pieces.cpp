/*
 * Runs one successor through the splitting stage and gathers what the collector receives into
 * pieces. It then sends the first piece on and parks the rest on the waiting stack. pieces is
 * cleared at the start of each put and again before the first piece leaves.
 */
#include "engine/liveness/successor_pieces.h"

#include "engine/liveness/dfs_stack.h"
#include "engine/liveness/waiting_stack.h"
#include "runtime/state/global_state.h"
#include "runtime/state/state_handle.h"

SuccessorPieces::SuccessorPieces(WaitingStack* waiting, DFSStack* path)
    : waiting(waiting), path(path), collectorSink(&pieces) {}

SuccessorPieces::~SuccessorPieces() {
    giveBackPieces(0, pieces.size());
}

bool SuccessorPieces::Collector::put(Pair* pair) {
    StateHandle owned(pair->first);
    pieces->push_back(*pair);
    owned.take();
    return true;
}

void SuccessorPieces::giveBackPieces(size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
        pieces[k].first->giveBack();
    }
    pieces.clear();
}

bool SuccessorPieces::put(Pair* pair) {
    pieces.clear();
    try {
        entry->put(pair);
    } catch (...) {
        giveBackPieces(0, pieces.size());
        throw;
    }
    const size_t count = pieces.size();
    if (count == 0) {
        return false;
    }
    GlobalState* source = path->isEmpty() ? nullptr : path->top();
    size_t k = count;
    try {
        // Pieces are pushed from the last down to index 1, so piece 2 ends on top and comes off
        // first. With 3 pieces, the stack gets pieces[2] and then pieces[1].
        for (; k > 1; --k) {
            waiting->putPiece(pieces[k - 1].first, source, pieces[k - 1].second);
        }
    } catch (...) {
        // putPiece gave back pieces[k - 1]; the ones below it are still ours.
        giveBackPieces(0, k - 1);
        throw;
    }
    Pair first = pieces[0];
    pieces.clear();
    const bool kept = next->put(&first);
    // True even when next drops piece 1, as long as other pieces wait on the stack.
    return kept || count > 1;
}
