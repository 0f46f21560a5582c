/*
 * Forwards each pair unless the path's last step closed a loop.
 */
#include "engine/liveness/loop_end_gate.h"

#include "engine/liveness/dfs_stack.h"

bool LoopEndGate::put(std::pair<GlobalState*, ConstEdgeArray>* pair) {
    if (path->lastClosedLoop()) {
        return true;
    }
    return next->put(pair);
}
