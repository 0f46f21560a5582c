#ifndef ENGINE_LIVENESS_CONVEX_DELAY_FILTER_H
#define ENGINE_LIVENESS_CONVEX_DELAY_FILTER_H

#include "foundation/filter.h"
#include "foundation/object.h"
#include "runtime/model/const_edge_array.h"

#include <utility>

class GlobalState;
class TCTLExpression;

// Lets time pass on a state only inside a convex property: the zone is cut to
// the property, delayed when time can pass, cut back to the property and
// restricted by the invariants. An evaluation failure of the property passes
// out (the state is given back first).
class ConvexDelayFilter : public pipeline::AbstractFilter<std::pair<GlobalState*, ConstEdgeArray>,
                                                          std::pair<GlobalState*, ConstEdgeArray>> {
  public:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    // "EXPRESSION": keeps a counted reference to the property.
    void setProperty(const char* key, void* value) override;
    // Answers the next stage's answer, or false when the state was given back.
    bool put(Pair* pair) override;

  private:
    ObjectHandle<TCTLExpression> property;
};

#endif
