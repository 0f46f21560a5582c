#ifndef ENGINE_DEADLOCK_DEADLOCK_HELPER_H
#define ENGINE_DEADLOCK_DEADLOCK_HELPER_H

#include "diagrams/cdd_handle.h"
#include "engine/deadlock/deadlock_cover.h"
#include "engine/step/transition_filter.h"
#include "foundation/connectable_collection.h"
#include "foundation/object.h"
#include "zones/dbm.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

struct region;

// Computes the deadlocked part of a state's zone as a diagram: the valuations
// from which no transition can be taken, neither at once nor after waiting
// within the source invariants. Owns a pipeline of a NewTransitionFilter, a
// NewSuccessorFilter (behind a gate that drops the transitions once the
// answer is known) and a sink calling takeSuccessor; configured (settings::
// SYSTEM) and activated once by the formula that makes it.
//
// The widened predecessor zones of the transitions are kept as zones while
// the transitions are taken. When one of them includes the whole zone (the
// later transitions are then skipped; a transition without clock guards
// whose successor keeps its whole zone through the target invariants covers
// at once), or their union does (ZoneUnionCover),
// the state has no deadlocked valuation and no diagram is built (the
// shortcut); otherwise the diagram is the zone minus each kept zone, in the
// order of the transitions, exactly as without the shortcut.
//
// Failures: a diagram needing more intervals than the package allows raises
// UnsupportedError "Deadlock check exceeds the diagram interval limit"; the
// states in flight are given back and the helper is ready for the next state.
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

    // Between the transition and the successor stage: hands the transition
    // on unless a previous one already covers the zone (then gives it back).
    bool passTransition(TransitionItem* item);
    // The pipeline's sink: keeps the waiting predecessors of one successor
    // (or notes that they cover the source zone); gives back the successor.
    bool takeSuccessor(TransitionItem* item);

    // With false, every computation builds the diagram, also where one
    // transition covers the zone (the reference the shortcut is tested
    // against). On by default.
    void setShortcut(bool on) { shortcut = on; }
    // Computations answered by the shortcut (unionCovers of them by the
    // union of several zones), and those that built a diagram.
    struct Counts {
        uint64_t shortcuts = 0;
        uint64_t unionCovers = 0;
        uint64_t diagrams = 0;
    };
    const Counts& getCounts() const { return counts; }

  private:
    void reset();
    // The source zone minus every kept zone, as a diagram.
    cdd::CddHandle subtractKept(const region* zone) const;

    pipeline::ConnectableCollection members;
    SystemHandle system;
    GlobalState* sourceState = nullptr;
    pipeline::Sink<GlobalState>* pipelineEntry = nullptr;
    pipeline::Sink<TransitionItem>* successorStage = nullptr;
    cdd::CddHandle deadlockZone;
    // The source's discrete part holding a predecessor zone, to apply the
    // source invariants to it.
    GlobalState* scratch = nullptr;
    bool sourceMayWait = false;
    // Whether a widened predecessor zone of the current computation includes
    // the source zone.
    bool covered = false;
    bool shortcut = true;
    // The widened predecessor zones of the current computation, dim * dim
    // bounds each, in the order the transitions came; the capacity is kept.
    std::vector<RawBound> kept;
    size_t keptCount = 0;
    // A successor zone before the target invariants (the capacity is kept).
    std::vector<RawBound> successorCopy;
    ZoneUnionCover unionCover;
    Counts counts;
};

using DeadlockHelperHandle = ObjectHandle<DeadlockHelper>;

// The most zones extracted from one diagram; far above any real count, it
// only stops a diagram whose remainder would not shrink.
inline constexpr size_t MAX_DIAGRAM_EXTRACTIONS = size_t{1} << 20;

// Replaces the state in the list (at position) by states whose zones cover
// the diagram cut to the state's own zone, inserted before it in the order
// the diagram yields them; then gives back the state and answers the position
// after it. The diagram must have no valuation outside the zone's clocks.
std::list<GlobalState*>::iterator replaceByDiagram(std::list<GlobalState*>& states,
                                                   std::list<GlobalState*>::iterator position,
                                                   cdd::CddHandle diagram);

#endif
