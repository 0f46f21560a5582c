#ifndef ENGINE_LIVENESS_RESTRICTED_DELAY_FILTER_H
#define ENGINE_LIVENESS_RESTRICTED_DELAY_FILTER_H

#include "foundation/filter.h"
#include "foundation/object.h"
#include "runtime/model/const_edge_array.h"

#include <utility>
#include <vector>

class ClockExpr;
class GlobalState;
class PublicState;
class System;
class TCTLExpression;
struct region;

// Lets time pass on a state only inside a property that need not be convex.
// The property is taken in disjunctive normal form D0 or D1 or ...; time
// passes inside one disjunct at a time, and the delay is followed from one
// disjunct into every adjacent one it can enter (never twice along one chain
// of moves). One state is handed on per disjunct region reached, the regions
// reached from a region before the region itself. Always answers true.
class RestrictedDelayFilter
    : public pipeline::AbstractFilter<std::pair<GlobalState*, ConstEdgeArray>,
                                      std::pair<GlobalState*, ConstEdgeArray>> {
  public:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    RestrictedDelayFilter();
    ~RestrictedDelayFilter() override;
    RestrictedDelayFilter(const RestrictedDelayFilter&) = delete;
    RestrictedDelayFilter& operator=(const RestrictedDelayFilter&) = delete;

    // "EXPRESSION": the property's normal form replaces the previous one (the
    // property itself is not kept). "SYSTEM": counted reference.
    void setProperty(const char* key, void* value) override;
    bool put(Pair* pair) override;

    // Number of disjuncts of the current normal form.
    int disjunctCount() const { return static_cast<int>(normalForm.size()); }

  private:
    // A conjunct of a disjunct, with what the three tests need to know of it.
    struct Conjunct {
        ObjectHandle<TCTLExpression> formula;
        bool clockFree;
        // The formula as a clock-constraint conjunction, or null.
        ClockExpr* clocks;
    };
    using Disjunct = std::vector<Conjunct>;

    // The clock-free conjuncts of D hold on the state.
    bool holdsOnDiscretePart(GlobalState* state, const Disjunct& d);
    // The other conjuncts of D narrow the state's zone; false at the first
    // that fails (the zone is then empty or partly narrowed).
    bool constrainByClockConjuncts(GlobalState* state, const Disjunct& d);
    // The clock-constraint conjuncts of D narrow the given zone, lower bounds
    // made non-strict; false at the first that empties it.
    bool constrainWeakly(GlobalState* state, region* zone, const Disjunct& d);
    // A new state of disjunct i reached by a delay out of disjunct j, or null.
    GlobalState* enterDisjunct(GlobalState* state, int j, int i);
    // Every region reachable by moves from disjunct j's region `root`
    // (depth first over an explicit stack), each handed on after the regions
    // reached from it; root itself is left to the caller.
    void explore(const ConstEdgeArray& transition, GlobalState* root, int j);
    void handOn(GlobalState* state, const ConstEdgeArray& transition);
    // Gives back the states held by the move stack above its root.
    void giveBackMoves();

    struct Move {
        GlobalState* state;
        int disjunct;
        int nextCandidate;
    };

    ObjectHandle<System> system;
    std::vector<Disjunct> normalForm;
    // Scratch of one put: disjuncts ruled out or on the current chain, and
    // the chain of moves.
    std::vector<char> visited;
    std::vector<Move> moves;
};

#endif
