#ifndef SERVER_CHECKER_COLLECT_SUCCESSOR_SINK_H
#define SERVER_CHECKER_COLLECT_SUCCESSOR_SINK_H

#include "foundation/pure_stages.h"
#include "runtime/model/const_edge_array.h"

#include <utility>
#include <vector>

class GlobalState;

// Collects the transitions that reach it into the caller's vector, in
// arrival order. Each pair's state then belongs to the vector's owner, who
// must give it back; the tuple is kept as it came.
class CollectSuccessorSink : public pipeline::PureSink<std::pair<GlobalState*, ConstEdgeArray>> {
  public:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    explicit CollectSuccessorSink(std::vector<Pair>& pairs) : pairs(pairs) {}

    // Appends the pair; true.
    bool put(Pair* pair) override;

  private:
    std::vector<Pair>& pairs;
};

#endif
