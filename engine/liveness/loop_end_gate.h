#ifndef ENGINE_LIVENESS_LOOP_END_GATE_H
#define ENGINE_LIVENESS_LOOP_END_GATE_H

#include "foundation/filter.h"
#include "runtime/model/const_edge_array.h"

#include <utility>

class DFSStack;
class GlobalState;

// Sits before the transition enumeration of the liveness chain: a state that
// has just closed a loop on the path is not expanded again (its loop was
// reported; expanding it would walk the same loop for ever when the receiver
// lets the search go on). Every other pair goes on. Always answers true for a
// state it holds back.
class LoopEndGate : public pipeline::AbstractFilter<std::pair<GlobalState*, ConstEdgeArray>,
                                                    std::pair<GlobalState*, ConstEdgeArray>> {
  public:
    explicit LoopEndGate(const DFSStack* path) : path(path) {}
    bool put(std::pair<GlobalState*, ConstEdgeArray>* pair) override;

  private:
    const DFSStack* path;
};

#endif
