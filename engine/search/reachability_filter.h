#ifndef ENGINE_SEARCH_REACHABILITY_FILTER_H
#define ENGINE_SEARCH_REACHABILITY_FILTER_H

#include "engine/search/search_chain.h"
#include "foundation/compound_filter.h"
#include "foundation/if_then_fork.h"
#include "foundation/object.h"
#include "foundation/observable_filter.h"
#include "runtime/model/const_edge_array.h"

#include <utility>

class ExpansionFilter;
class FilterConfiguration;
class GlobalState;
class GlobalStateReference;
class PassedWaitingList;
class QueryFilter;
class SortingFilter;
class System;

// Offers a state to the passed/waiting list (test); a state the list stored
// as new goes on to the goal test (then) and true is answered, any other is
// given back and false answered.
class ReachabilityFork : public pipeline::IfThenFork<GlobalState> {
  public:
    bool put(GlobalState* state) override;
};

// The forward search of reachability queries. A compound stage built from the
// registry's stages and its own, in the order of the chain table
// (search_chain.h): the start state goes in, then the waiting states are
// taken from the passed/waiting list one by one and expanded until the list
// is empty or "old-kestrion:STOP" arrives (looked at only before a
// state is taken). States where the query holds leave through the next stage.
// With reuse, put(null) first hands every passed state of the kept list (and
// the states the reduction did not store) to the goal test, then goes on with
// the states still waiting.
//
// Settings: "old-kestrion:STOP", "old-kestrion:SILENT" (bool*),
// "old-kestrion:REUSE" (bool*), "old-kestrion:SYSTEM" (counted reference),
// "old-kestrion:PWLISTFACTORY" (address of a PassedWaitingListFactory that
// makes the list; only the first makes one, which the driver then announces
// as "old-kestrion:PWLIST"), "old-kestrion:TRACESTORE" (non-null: successors
// are recorded); every key also goes to every member.
//
// Failures: put raises Bug when the chain lacks its list, transition,
// successor or delay stage, when it was not activated after the list was
// made, or when reuse meets a list that cannot enumerate its passed states. Exceptions of the
// stages pass through; each stage gives back what it holds, and the driver can still be deactivated
// and destroyed (a list whose search threw is not fit for reuse).
class ReachabilityFilter : public pipeline::CompoundFilter<GlobalState, GlobalState> {
  public:
    // Makes the stages of the chain table, from the registry where the table
    // names one (absent names are left out).
    explicit ReachabilityFilter(const FilterConfiguration& configuration);
    ~ReachabilityFilter() override;

    ReachabilityFilter(const ReachabilityFilter&) = delete;
    ReachabilityFilter& operator=(const ReachabilityFilter&) = delete;

    // Links the stages that take part under the current settings in the
    // table's order, then activates every member.
    void activate() override;
    void setProperty(const char* key, void* value) override;
    // Runs the search from state (a clone is taken; the caller keeps its
    // own), or, with null, continues the kept one. Answers true.
    bool put(GlobalState* state) override;

    // The passed/waiting list (null before the first factory).
    PassedWaitingList* getList() const { return list; }
    // The start state of the kept search (a copy owned by the driver, taken
    // before delay), null before the first start: the state traces of this
    // search are to be replayed from.
    const GlobalState* getStartState() const { return startState; }

  private:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    // Makes the stage of slot (from the registry when the chain table names
    // one) and adds it to the members.
    void makeStage(ChainSlot slot, const FilterConfiguration& configuration);
    // Adds stage to the members (null is ignored) and answers it.
    template <class Stage>
    Stage* adopt(Stage* stage) {
        members.add(stage);
        return stage;
    }
    // Raises Bug naming the first required piece that is missing.
    void requireChain() const;
    void startFrom(GlobalState* state);
    void expandPassed();
    // One waiting state: taken from the list and put into the chain.
    void expandWaiting(GlobalStateReference* waiting);
    void keepStartState(const GlobalState* state);

    PassedWaitingList* list = nullptr;
    // The list the fork was wired to at the last activate.
    PassedWaitingList* wiredList = nullptr;
    ObjectHandle<System> system;
    bool silent = true;
    bool reuse = false;
    pipeline::Sink<GlobalState>* entry = nullptr;
    pipeline::Sink<GlobalStateReference>* expansionEntry = nullptr;
    bool stop = false;

    pipeline::Filter<Pair, Pair>* successorStage = nullptr;
    pipeline::Filter<Pair, Pair>* progressStage = nullptr;
    pipeline::Filter<Pair, Pair>* traceStage = nullptr;
    pipeline::Filter<Pair, GlobalState>* storeFlagStage = nullptr;
    ExpansionFilter* expansionStage = nullptr;
    pipeline::Filter<GlobalState, Pair>* transitionStage = nullptr;
    pipeline::Filter<GlobalState, GlobalState>* normalisationStage = nullptr;
    pipeline::Filter<GlobalState, GlobalState>* delayStage = nullptr;
    QueryFilter* goalTest = nullptr;
    pipeline::Filter<GlobalState, GlobalState>* clockReductionStage = nullptr;
    pipeline::ObservableFilter<GlobalState>* observerStage = nullptr;
    bool traceFlag = false;
    SortingFilter* sortingStage = nullptr;
    ReachabilityFork* fork = nullptr;

    GlobalState* startState = nullptr;
};

// A new driver over the registry's stages, owned by the caller.
ReachabilityFilter* makeReachabilityFilter(const FilterConfiguration& configuration);

#endif
