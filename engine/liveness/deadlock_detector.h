#ifndef ENGINE_LIVENESS_DEADLOCK_DETECTOR_H
#define ENGINE_LIVENESS_DEADLOCK_DETECTOR_H

#include "diagrams/cdd_handle.h"
#include "foundation/compound_filter.h"
#include "foundation/object.h"
#include "runtime/model/const_edge_array.h"
#include "runtime/state/state_handle.h"

#include <list>
#include <utility>
#include <vector>

class GlobalState;
class System;
class TCTLExpression;

// Reports (i, i), i the state's trace index, for a state with a part of its
// zone from which no transition can ever be taken, neither at once nor after
// a delay, and from which no delay leads out of the property. The state is
// neither kept nor given back; always answers true. Failures of the negated
// property's evaluation and of the diagram package pass out, with every state
// and diagram of the examination given back.
class DeadlockDetector : public pipeline::CompoundFilter<std::pair<GlobalState*, ConstEdgeArray>,
                                                         std::pair<int, int>> {
  public:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    DeadlockDetector();
    ~DeadlockDetector() override;
    DeadlockDetector(const DeadlockDetector&) = delete;
    DeadlockDetector& operator=(const DeadlockDetector&) = delete;

    // Forwarded to the inner stages; then "SYSTEM" (counted reference) and
    // "EXPRESSION" (a counted reference to its negation).
    void setProperty(const char* key, void* value) override;
    bool put(Pair* pair) override;

    // Whether the state under examination has a deadlocked part inside the
    // property.
    bool hasDeadlock();
    // Receiver of the successor stage.
    bool subtractSuccessor(Pair* pair);
    // Receiver of the enumerating transition stage.
    bool noteTransition(Pair* pair);

  private:
    struct PendingTransition {
        ConstEdgeArray tuple;
        bool clockFree;
    };
    enum class Mode { probe, subtract };

    // Whether the transition, whose guards are clock-free, can be taken from
    // every point of the current zone: its successor exists and keeps its
    // whole zone through the target invariants.
    bool coversWholeZone(const ConstEdgeArray& tuple);
    // Subtracts from remaining the past of every part of the delayed clone
    // where the property fails; the list's states are given back.
    void subtractPropertyExits(std::list<GlobalState*>& parts);
    void subtract(GlobalState* state);
    void probe(GlobalState* state);

    ObjectHandle<System> system;
    ObjectHandle<TCTLExpression> negatedProperty;
    // A non-convex property reaches the detector one convex piece at a time:
    // the transitions are then taken from the whole delay, not the piece.
    bool propertyConvex = true;
    pipeline::Filter<Pair, Pair>* successorStage = nullptr;
    pipeline::Filter<GlobalState, Pair>* transitionStage = nullptr;
    cdd::CddHandle remaining;
    GlobalState* current = nullptr;
    // The delayed clone of current (owned during an examination), or null.
    StateHandle delayed;
    bool currentCanDelay = false;
    std::vector<PendingTransition> pending;
    Mode mode = Mode::subtract;
    bool probeCovered = false;
};

#endif
