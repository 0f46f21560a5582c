#include "server/collect_successor_sink.h"

#include "runtime/global_state.h"

bool CollectSuccessorSink::put(Pair* pair) {
    try {
        pairs.push_back(*pair);
    } catch (...) {
        // Not kept: the state goes back so that nothing is lost.
        pair->first->release();
        throw;
    }
    return true;
}
