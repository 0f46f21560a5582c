#ifndef ENGINE_LIVENESS_LIVENESS_CHECKER_H
#define ENGINE_LIVENESS_LIVENESS_CHECKER_H

#include "foundation/compound_filter.h"
#include "foundation/while_filter.h"
#include "runtime/model/const_edge_array.h"

#include <utility>

class ConvexDelayFilter;
class DFSStack;
class DeadlockDetector;
class FilterConfiguration;
class GlobalState;
class LoopEndGate;
class PassedList;
class RestrictedDelayFilter;
class SuccessorPieces;
class UnboundednessDetector;
class WaitingStack;

// Decides whether a run from a given state stays forever where the property
// (given under "EXPRESSION") holds: a depth-first search over successors that
// are recorded in the trace store, delayed only inside the property and
// normalised. Each witness goes to next as a pair of trace indexes: (loop
// start, loop end) for a loop on the path, (i, i) for a state with a
// deadlocked part inside the property or with unbounded time inside it. The
// receiver stops the search with "STOP".
//
// Failures: a property mentioning deadlock is refused by put; an evaluation
// failure of the property or a diagram interval overflow ends the search with
// UnsupportedError; any exception leaves both stacks empty, so the checker can
// still be used, deactivated and destroyed.
class LivenessChecker : public pipeline::CompoundFilter<GlobalState, std::pair<int, int>> {
  public:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    explicit LivenessChecker(FilterConfiguration& configuration);
    LivenessChecker(const LivenessChecker&) = delete;
    LivenessChecker& operator=(const LivenessChecker&) = delete;

    // Wires the chain (once), then activates the members.
    void activate() override;
    // Empties the path, the waiting stack and the passed list.
    void deactivate() override;
    // Broadcast to the members first; then "STOP", "EXPRESSION",
    // "PASSEDLISTFACTORY" (address of a PassedListFactory) and "TRACESTORE".
    void setProperty(const char* key, void* value) override;
    // One search from a clone of state; always answers true.
    bool put(GlobalState* state) override;

    // Raises UnsupportedError when the property cannot be checked by this
    // search (it mentions deadlock).
    void checkPropertySupported() const;

  private:
    void search(GlobalState* state);
    // Pops the path down to source (all of it when source is null).
    void backtrackTo(GlobalState* source);
    void abandon();

    bool stop = false;
    bool traceStoreOn = false;
    bool propertyMentionsDeadlock = false;
    bool fanOutWired = false;
    WaitingStack* waiting;
    DFSStack* path;
    PassedList* passed = nullptr;
    pipeline::Filter<GlobalState, Pair>* transitionStage;
    pipeline::Filter<Pair, GlobalState>* toState;
    pipeline::Filter<Pair, Pair>* successorStage;
    pipeline::Filter<Pair, Pair>* traceStage;
    pipeline::Filter<Pair, Pair>* normalisationStage = nullptr;
    DeadlockDetector* deadlockDetector;
    UnboundednessDetector* unboundednessDetector;
    pipeline::While<Pair>* fanOut;
    pipeline::Filter<Pair, Pair>* delay = nullptr;
    RestrictedDelayFilter* restrictedDelay;
    ConvexDelayFilter* convexDelay;
    SuccessorPieces* pieces;
    LoopEndGate* loopEndGate;
};

// A new liveness checker over the registry's "new-successor-filter",
// "tracestore-filter" and "normalisation-filter"; Bug when the registry makes
// no successor or no normalisation stage.
LivenessChecker* makeLivenessChecker(FilterConfiguration* configuration);

#endif
