#ifndef SERVER_COMMANDS_STATE_SNAPSHOT_H
#define SERVER_COMMANDS_STATE_SNAPSHOT_H

#include "runtime/state/region.h"

#include <cstdint>
#include <vector>

class GlobalState;

// The contents of a state without its System: the location of each process by
// index, the integer and meta values, the zone, the store flag and the trace
// index. It carries a state over a rebuild of the same model, whose new
// System lays its states out alike while the old one's states must not be
// used any more.
class StateSnapshot {
  public:
    // Copies the state; reads only its own block, so the state's tables may
    // already be given back.
    explicit StateSnapshot(const GlobalState* state);

    // Writes the contents into a state of a System of the same model and
    // options. False (the state then partly written) when the layout
    // differs: another process count, location range, value count or zone
    // dimension.
    bool restoreInto(GlobalState* state) const;

  private:
    std::vector<int> locations;
    std::vector<int32_t> integers;
    std::vector<int32_t> metas;
    std::vector<RawBound> zone;
    uint32_t dim = 0;
    int storeFlag = 0;
    int traceIndex = -1;
};

#endif
