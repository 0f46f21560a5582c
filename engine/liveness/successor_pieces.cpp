#include "engine/liveness/successor_pieces.h"

#include "engine/liveness/dfs_stack.h"
#include "engine/liveness/waiting_stack.h"
#include "runtime/global_state.h"

SuccessorPieces::SuccessorPieces(WaitingStack* waiting, DFSStack* path)
    : waiting(waiting), path(path), collectorSink(&pieces) {}

SuccessorPieces::~SuccessorPieces() {
    releasePieces(0, pieces.size());
}

bool SuccessorPieces::Collector::put(Pair* pair) {
    try {
        pieces->push_back(*pair);
    } catch (...) {
        pair->first->release();
        throw;
    }
    return true;
}

void SuccessorPieces::releasePieces(size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
        pieces[k].first->release();
    }
    pieces.clear();
}

bool SuccessorPieces::put(Pair* pair) {
    pieces.clear();
    try {
        entry->put(pair);
    } catch (...) {
        releasePieces(0, pieces.size());
        throw;
    }
    const size_t count = pieces.size();
    if (count == 0) {
        return false;
    }
    GlobalState* source = path->isEmpty() ? nullptr : path->top();
    size_t k = count;
    try {
        for (; k > 1; --k) {
            waiting->putPiece(pieces[k - 1].first, source, pieces[k - 1].second);
        }
    } catch (...) {
        // putPiece released pieces[k - 1]; the ones below it are still ours.
        releasePieces(0, k - 1);
        throw;
    }
    Pair first = pieces[0];
    pieces.clear();
    const bool kept = next->put(&first);
    return kept || count > 1;
}
