#ifndef ENGINE_DEADLOCK_HELPER_H
#define ENGINE_DEADLOCK_HELPER_H

#include "diagrams/cdd_handle.h"
#include "engine/transition_filter.h"
#include "foundation/connectable_collection.h"
#include "foundation/object.h"

#include <cstddef>
#include <list>

// Computes the deadlocked part of a state's zone as a diagram: the valuations
// from which no transition can be taken, neither at once nor after waiting
// within the source invariants. Owns a pipeline of a NewTransitionFilter, a
// NewSuccessorFilter and a sink calling takeSuccessor; configured (settings::
// SYSTEM) and activated once by the formula that makes it.
//
// Failures: a diagram needing more intervals than the package allows raises
// UnsupportedError "Deadlock check exceeds the diagram interval limit"; the
// states in flight are released and the helper is ready for the next state.
// Between computations the running diagram is false, so a helper outliving
// its diagram package releases nothing of it.
class DeadlockHelper : public base::Object {
  public:
    DeadlockHelper();
    ~DeadlockHelper() override;
    DeadlockHelper(const DeadlockHelper&) = delete;
    DeadlockHelper& operator=(const DeadlockHelper&) = delete;

    // Forwarded to the stages first; settings::SYSTEM is kept.
    void setProperty(const char* key, void* value);
    void activate();

    // The deadlocked valuations of the state's zone (false for an empty
    // zone); the state is not changed. Not re-entrant.
    cdd::CddHandle computeDeadlockZone(GlobalState* state);

    // The pipeline's sink: subtracts the waiting predecessors of one
    // successor from the running diagram; releases the successor.
    bool takeSuccessor(TransitionItem* item);

  private:
    void reset();

    pipeline::ConnectableCollection members;
    SystemHandle system;
    GlobalState* sourceState = nullptr;
    pipeline::Sink<GlobalState>* pipelineEntry = nullptr;
    cdd::CddHandle deadlockZone;
    // The source's discrete part holding a predecessor zone, to apply the
    // source invariants to it.
    GlobalState* scratch = nullptr;
    bool sourceMayWait = false;
};

using DeadlockHelperHandle = ObjectHandle<DeadlockHelper>;

// The most zones extracted from one diagram; far above any real count, it
// only stops a diagram whose remainder would not shrink.
inline constexpr size_t MAX_DIAGRAM_EXTRACTIONS = size_t{1} << 20;

// Replaces the state in the list (at position) by states whose zones cover
// the diagram cut to the state's own zone, inserted before it in the order
// the diagram yields them; then releases the state and answers the position
// after it. The diagram must have no valuation outside the zone's clocks.
std::list<GlobalState*>::iterator replaceByDiagram(std::list<GlobalState*>& states,
                                                   std::list<GlobalState*>::iterator position,
                                                   cdd::CddHandle diagram);

#endif
