#ifndef ENGINE_LIVENESS_UNBOUNDEDNESS_DETECTOR_H
#define ENGINE_LIVENESS_UNBOUNDEDNESS_DETECTOR_H

#include "foundation/filter.h"
#include "foundation/object.h"
#include "runtime/model/const_edge_array.h"

#include <utility>

class GlobalState;
class System;

// Reports (i, i), i the state's trace index, for a state in which time may
// pass and whose zone bounds no clock from above: time passes forever inside
// the zone. The state is neither kept nor given back; always answers true.
class UnboundednessDetector
    : public pipeline::AbstractFilter<std::pair<GlobalState*, ConstEdgeArray>,
                                      std::pair<int, int>> {
  public:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    // "SYSTEM": counted reference.
    void setProperty(const char* key, void* value) override;
    bool put(Pair* pair) override;

  private:
    ObjectHandle<System> system;
};

#endif
