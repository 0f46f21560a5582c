#ifndef SERVER_CHECKER_MODEL_CHECKER_H
#define SERVER_CHECKER_MODEL_CHECKER_H

#include "engine/normalisation/normalisation_info.h"
#include "engine/search/trace_simulation.h"
#include "engine/stores/list_factory.h"
#include "engine/trace/trace.h"
#include "engine/trace/trace_store.h"
#include "runtime/expressions/tctl_expression.h"
#include "runtime/state/global_state.h"
#include "server/checker/checker_options.h"
#include "server/checker/checker_settings.h"
#include "server/checker/tivane_system.h"
#include "server/protocol/query_kind.h"

#include <memory>
#include <vector>

class AbstractJob;
class FilterConfiguration;
class ReachabilityFilter;

// The search outcomes: whether a state (or witness) was found, and the trace
// indexes that lead to it (-1 when none).
struct SearchOutcome {
    bool found = false;
    int first = -1;
    int second = -1;
};

// The model that checks queries: fixes at construction, from its options,
// the internal clocks and meta variables, the cost functions of traces and
// the registry of search stages, and then answers simulation steps and
// checks queries, keeping the reachability search of the last check for
// reuse by the next one.
//
// Failures. Construction: InvalidOptionsException for options that
// contradict each other, and what activation raises (TivaneSystem). checkJob:
// ProtocolError for a query the options rule out for this model (the
// representation, a normalisation the fastest trace forces, the
// under-approximation of a mixed model), before anything kept changes;
// SystemException for a normalisation the extrapolation option rules out;
// what the search raises (UnsupportedError, std::bad_alloc), after which the
// kept search is dropped, so the next check starts afresh.
class ModelChecker : public TivaneSystem {
  public:
    ModelChecker(ZELK::TimedAutomataSystem* model, const CheckerOptions& options);
    ~ModelChecker() override;

    // Set-up.
    // Adjusts options for the fastest trace (automatic extrapolation becomes
    // lower/upper local) or raises InvalidOptionsException.
    static void checkOptions(CheckerOptions& options);
    const CheckerOptions& getOptions() const { return options; }
    // The registry the searches and simulations use.
    const FilterConfiguration& getConfiguration() const { return *registry; }
    StateCostFunction getInfimumCost() const { return infimumCost; }
    StateCostFunction getPruningCost() const { return pruningCost; }

    // Simulation.
    // A replay of the trace from a clone of start over this model.
    ObjectHandle<TraceSimulation> makeSimulation(ObjectHandle<Trace> trace,
                                                 const GlobalState* start);
    // A clone of state after the searches' own delay stage (the registry's
    // "delay-filter": time passes unless a location is urgent or committed
    // or an urgent synchronisation is enabled, then the invariants narrow
    // it), as a search treats its initial state; null when the invariants
    // fail. The clone is the caller's; state stays unchanged.
    GlobalState* delayStart(const GlobalState* state);
    // The state after delay, the trace's transitions and delay, from state
    // (the caller's); null when the trace cannot be taken. The clone is the
    // caller's. std::bad_alloc passes through; any other failure becomes a
    // SystemException with its message.
    GlobalState* getSuccessor(const GlobalState* state, ObjectHandle<Trace> trace);
    // Appends a clone of the simulation's state before the first step and
    // after every step (null after a step that leaves none, then stops).
    void collectTraceStates(ObjectHandle<Trace> trace, const GlobalState* start,
                            std::vector<GlobalState*>& states);
    // A simulation from the state the job fills with the initial state.
    ObjectHandle<TraceSimulation> makeSimulationFromInitialiser(ObjectHandle<Trace> trace,
                                                                AbstractJob& job);

    // Checking.
    // Checks the job's query; the job then holds the result (Satisfied,
    // NotSatisfied or Maybe) and, when asked for and meaningful, its traces.
    void checkJob(AbstractJob& job);
    // Checks the jobs in turn; with reuse they share one normalisation
    // information, so consecutive reachability checks can continue one
    // state space.
    void checkJobs(const std::vector<AbstractJob*>& jobs);
    // The state the last search started from, the root of the trace store:
    // traces of the last check are replayed from it. Before the first check
    // a copy of the initial state. Still this checker's.
    const GlobalState* getSearchStartState() const { return searchStart; }
    bool wasReused() const { return reused; }
    // The kept trace store, or null.
    TraceStore* getTraceStore() const { return traceStore.get(); }
    // The kept reachability search, or null.
    ReachabilityFilter* getKeptSearch() const { return keptSearch.get(); }

    // The formula of the job's query as written (not negated).
    TCTLExpressionHandle buildFormula(const AbstractJob& job);

  protected:
    void activated() override;
    void deactivating() override;

  private:
    struct ReachabilityDeleter {
        void operator()(ReachabilityFilter* filter) const;
    };

    void publishSettings();
    void setUpCostFunctions();
    void setUpRegistry();
    // Drops the kept search, store and start state.
    void dropKept();

    TCTLExpressionHandle searchedFormula(const AbstractJob& job);
    void checkProperty(const NormalisationInfo& info, AbstractJob& job);
    // Reuse decision, refusals, trace store, start state, normalisation.
    // Takes start (gives it back when the kept one stays).
    void prepareSearch(GlobalState* start, NormalisationInfo info, bool luAllowed);
    // The registry name "normalisation-filter" stands for; refuses one the
    // options rule out.
    const char* chooseNormalisation(bool differenceConstraints, bool luAllowed) const;
    ReachabilityFilter* getReachabilityFilter();
    SearchOutcome checkReachability(const TCTLExpressionHandle& formula);
    SearchOutcome checkLiveness(const TCTLExpressionHandle& formula);
    SearchOutcome checkLeadsTo(const TCTLExpressionHandle& formula);
    SearchOutcome runSearch(QueryKind kind, const TCTLExpressionHandle& formula);

    CheckerOptions options;
    StateCostFunction infimumCost = nullptr;
    StateCostFunction supremumCost = nullptr;
    StateCostFunction pruningCost = nullptr;
    ObjectHandle<FilterConfiguration> registry;
    std::unique_ptr<ReachabilityFilter, ReachabilityDeleter> keptSearch;
    AbstractJob* job = nullptr;
    GlobalState* searchStart = nullptr;
    NormalisationInfo keptInfo;
    bool differenceConstraints = false;
    bool lastLUAllowed = false;
    ObjectHandle<TraceStore> traceStore;
    bool reused = false;
    // Settings handed to the searches by address. The factories make the
    // lists chooseStores gives for the options, over the current System.
    PassedWaitingListFactory passedWaitingListFactory;
    PassedListFactory passedListFactory;
    bool silent = true;
    // The checker whose settings are published now.
    static ModelChecker* publisher;
};

using ModelCheckerHandle = ObjectHandle<ModelChecker>;

#endif
