#include "server/checker/collect_successor_sink.h"

#include "runtime/state/global_state.h"
#include "runtime/state/state_handle.h"

bool CollectSuccessorSink::put(Pair* pair) {
    // Not kept on a failure: the state goes back so that nothing is lost.
    StateHandle owned(pair->first);
    pairs.push_back(*pair);
    owned.take();
    return true;
}
