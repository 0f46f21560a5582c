/*
 * Checks queries over the checker's model. Each job's formula is compiled and negated for Always
 * and Eventually. A NormalisationInfo is collected from it, and checkProperty runs the check.
 * prepareSearch either reuses the kept search or replaces the trace store, start state and
 * normalisation alias. runSearch then dispatches to a reachability, liveness or leads-to search,
 * and the outcome is mapped to a job result and optional traces. The kept search, start state,
 * trace store, kept info and current job persist between checks and are shared by these methods.
 */
#include "server/checker/model_checker.h"

#include "engine/liveness/leads_to_checker.h"
#include "engine/liveness/liveness_checker.h"
#include "engine/search/filter_configuration.h"
#include "engine/search/reachability_filter.h"
#include "engine/trace/memory_trace_store.h"
#include "foundation/settings_keys.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/exceptions.h"
#include "runtime/query/or_expr.h"
#include "server/checker/contains_deadlock.h"
#include "server/checker/job.h"
#include "server/checker/property_record.h"
#include "server/checker/stop_sink.h"
#include "server/checker/trace_stop_sink.h"
#include "server/protocol/server_exceptions.h"

#include <memory>

namespace {

// Written into the tau clock's maximal upper bound when the fastest trace is asked for.
constexpr int32_t TAU_UPPER_BOUND = 1073741823;

const char* const DIFFERENCE_NEEDED =
    "Need difference extrapolation for system with difference constraints";
const char* const LU_REFUSED = "Cannot use LU extrapolation for this property";
const char* const UNDER_REFUSED =
    "Cannot use under-approximation for system with expressions over clock differences and "
    "non-zero assignments to clocks.";

bool negatedKind(QueryKind kind) {
    // Always and Eventually are searched as their negation, so a found state refutes them.
    switch (kind) {
    case QueryKind::Always:
    case QueryKind::Eventually:
        return true;
    case QueryKind::Reachable:
    case QueryKind::PossiblyAlways:
    case QueryKind::LeadsTo:
        return false;
    }
    throw Bug("Invalid property type");
}

void refuseRepresentation(const CheckerOptions& options) {
    if (!options.representation) {
        throw ProtocolError("Representation not supported");
    }
}

// Whether a found state may be a false one: under-approximation.
bool underApproximates(const CheckerOptions& options) {
    return options.representation == Representation::UnderApproximation;
}

// A state of the System owned here until given away.
struct StateGuard {
    GlobalState* state;
    ~StateGuard() {
        if (state != nullptr) {
            state->giveBack();
        }
    }
    GlobalState* take() {
        GlobalState* taken = state;
        state = nullptr;
        return taken;
    }
};

// Disconnects a kept search from a sink that lives shorter than it.
struct SinkConnection {
    ReachabilityFilter* search;
    // Declared after the sink it points to, so it is destroyed first and the kept search never
    // holds a freed sink.
    ~SinkConnection() { search->setSink(nullptr); }
};

} // namespace

TCTLExpressionHandle ModelChecker::buildFormula(const AbstractJob& job) {
    ZELK::ExprNode formula = job.getFormula();
    const CommonBuilderHandle& builder = getBuilder();
    switch (job.getKind()) {
    case QueryKind::Always:
    case QueryKind::Reachable:
    case QueryKind::PossiblyAlways:
    case QueryKind::Eventually:
        return builder->compileProperty(formula);
    case QueryKind::LeadsTo:
        // formula[0] is p and formula[1] is q; the pair is not negated.
        return TCTLExpressionHandle(
            new OrExpr(builder->compileProperty(formula[0]), builder->compileProperty(formula[1])));
    }
    throw Bug("Invalid property type");
}

TCTLExpressionHandle ModelChecker::searchedFormula(const AbstractJob& job) {
    TCTLExpressionHandle formula = buildFormula(job);
    return negatedKind(job.getKind()) ? formula->negate() : formula;
}

void ModelChecker::checkJob(AbstractJob& job) {
    activate();
    refuseRepresentation(options);
    TCTLExpressionHandle formula = searchedFormula(job);
    NormalisationInfo info;
    formula->accept(static_cast<TCTLVisitor&>(info));
    checkProperty(info, job);
}

void ModelChecker::checkJobs(const std::vector<AbstractJob*>& jobs) {
    activate();
    refuseRepresentation(options);
    if (!options.reuse) {
        for (AbstractJob* each : jobs) {
            checkJob(*each);
        }
        return;
    }
    // With reuse every formula feeds one info before any check, so each job passes the same info
    // and a kept search can match keptInfo.
    NormalisationInfo info;
    for (AbstractJob* each : jobs) {
        searchedFormula(*each)->accept(static_cast<TCTLVisitor&>(info));
    }
    for (AbstractJob* each : jobs) {
        checkProperty(info, *each);
    }
}

void ModelChecker::checkProperty(const NormalisationInfo& info, AbstractJob& checked) {
    // getReachabilityFilter sends this pointer and prepareSearch reports to it; it is cleared on
    // both the normal and the throwing path.
    job = &checked;
    checked.setResult(JobResult::Running);
    try {
        TCTLExpressionHandle formula = searchedFormula(checked);
        StateGuard start{newState()};
        checked.getInitialState(start.state);
        QueryKind kind = checked.getKind();
        // LU extrapolation is allowed only for Always and Reachable queries whose formula contains
        // no deadlock.
        bool luAllowed = (kind == QueryKind::Always || kind == QueryKind::Reachable) &&
                         !containsDeadlock(checked.getFormula());
        prepareSearch(start.take(), info, luAllowed);

        bool under = underApproximates(options);
        // Difference constraints together with a non-zero clock reset make a found state count as
        // over-approximate.
        bool mixed = differenceConstraints && hasNonZeroClockReset();
        bool over = options.representation == Representation::OverApproximation || mixed;

        SearchOutcome outcome;
        try {
            outcome = runSearch(kind, formula);
        } catch (...) {
            // A search that raised may have left its list half expanded.
            keptSearch.reset();
            throw;
        }
        // Index 0 is Satisfied, 1 Maybe, 2 NotSatisfied. Example: Always, exact search,
        // counterexample found gives 0, flipped to 2, NotSatisfied. An under-approximate search
        // that finds nothing stays 1, Maybe.
        int k = outcome.found ? (over ? 1 : 0) : (under ? 1 : 2);
        if (negatedKind(kind) || kind == QueryKind::LeadsTo) {
            k = 2 - k;
        }
        // Traces are set only for an exact find with a trace store; the second trace goes from the
        // first id to the second.
        if (outcome.found && !over && options.trace != TraceKind::None && traceStore) {
            checked.setTraces(traceStore->createTrace(outcome.first),
                              traceStore->createTrace(outcome.first, outcome.second));
        }
        static constexpr JobResult RESULTS[] = {JobResult::Satisfied, JobResult::Maybe,
                                                JobResult::NotSatisfied};
        checked.setResult(RESULTS[k]);
    } catch (...) {
        job = nullptr;
        throw;
    }
    job = nullptr;
}

const char* ModelChecker::chooseNormalisation(bool difference, bool luAllowed) const {
    // The fastest trace forces extrapolation 3: its refusals are the
    // query's, not the process's.
    auto refuse = [this](const char* message) {
        if (options.trace == TraceKind::Fastest) {
            throw ProtocolError("%s", message);
        }
        throw SystemException("%s", message);
    };
    // Automatic picks difference when needed, else LU local when allowed, else local. Local or LU
    // local with difference constraints refuses, and LU local refuses when LU is not allowed.
    switch (options.extrapolation) {
    case Extrapolation::Automatic:
        if (difference) {
            return "difference-normalisation-filter";
        }
        return luAllowed ? "lu-local-normalisation-filter" : "local-normalisation-filter";
    case Extrapolation::Difference:
        return "difference-normalisation-filter";
    case Extrapolation::Local:
        if (difference) {
            refuse(DIFFERENCE_NEEDED);
        }
        return "local-normalisation-filter";
    case Extrapolation::LowerUpperLocal:
        if (difference) {
            refuse(DIFFERENCE_NEEDED);
        }
        if (!luAllowed) {
            refuse(LU_REFUSED);
        }
        return "lu-local-normalisation-filter";
    }
    throw Bug("Extrapolation not supported");
}

void ModelChecker::prepareSearch(GlobalState* given, NormalisationInfo info, bool luAllowed) {
    StateGuard start{given};
    if (options.trace == TraceKind::Fastest) {
        // info is a copy, so the bound goes into keptInfo and takes part in later equality tests.
        info.maxUpperBounds.at(static_cast<size_t>(tauClockIndex)) = TAU_UPPER_BOUND;
    }
    bool difference;
    {
        // The model's constraints are added to a copy, so the info kept and compared holds only
        // what the queries contributed.
        NormalisationInfo withModel = info;
        getSystem()->accept(static_cast<ModelVisitor&>(withModel));
        difference = !withModel.differenceConstraints.empty();
    }
    // Refusals first, so that a refused query leaves everything kept as it was.
    const char* normalisation = chooseNormalisation(difference, luAllowed);
    if (underApproximates(options) && difference && hasNonZeroClockReset()) {
        // Reported on the job while the check goes on.
        job->reportError(UNDER_REFUSED);
    }
    differenceConstraints = difference;

    // Reuse needs a kept search, no difference constraints, equal info and start state, no cost
    // function, no under-approximation, the reuse option and the same LU decision. The guard then
    // gives the new start back.
    if (keptSearch && !difference && info.equals(keptInfo) && start.state->equals(searchStart) &&
        infimumCost == nullptr && supremumCost == nullptr && pruningCost == nullptr &&
        !underApproximates(options) && options.reuse && luAllowed == lastLUAllowed) {
        reused = true;
        return;
    }
    reused = false;
    keptSearch.reset();
    // The trace store is replaced only together with the kept search, which receives it when it is
    // rebuilt.
    traceStore = options.trace != TraceKind::None ? new MemoryTraceStore() : nullptr;
    if (searchStart != nullptr) {
        searchStart->giveBack();
    }
    searchStart = start.take();
    // The start state becomes the store's root: a no-transition entry with parent -1, or -1
    // without a store.
    searchStart->traceIndex = traceStore ? traceStore->add(Trace::noTransition(), -1) : -1;
    keptInfo = info;
    lastLUAllowed = luAllowed;
    // The normalisation stage the searches ask for by this name resolves to the one chosen above.
    registry->alias("normalisation-filter", normalisation);
}

ReachabilityFilter* ModelChecker::getReachabilityFilter() {
    if (!keptSearch) {
        // Store, System, list factory and reuse go to a search only when it is built; info,
        // silence and job are sent on every check.
        keptSearch.reset(makeReachabilityFilter(*registry));
        settings::send(*keptSearch, settings::REUSE, &options.reuse);
        settings::send(*keptSearch, settings::PWLISTFACTORY, &passedWaitingListFactory);
        settings::send(*keptSearch, settings::SYSTEM, getSystem().get());
        settings::send(*keptSearch, settings::TRACESTORE, traceStore.get());
    }
    settings::send(*keptSearch, settings::EXPRESSION_INFO, &keptInfo);
    // A member because the search receives its address.
    silent = !options.progress;
    settings::send(*keptSearch, settings::SILENT, &silent);
    settings::send(*keptSearch, settings::JOB, job);
    return keptSearch.get();
}

SearchOutcome ModelChecker::runSearch(QueryKind kind, const TCTLExpressionHandle& formula) {
    switch (kind) {
    case QueryKind::Always:
    case QueryKind::Reachable:
        return checkReachability(formula);
    case QueryKind::PossiblyAlways:
    case QueryKind::Eventually:
        return checkLiveness(formula);
    case QueryKind::LeadsTo:
        return checkLeadsTo(formula);
    }
    throw Bug("Unsupported property type.");
}

SearchOutcome ModelChecker::checkReachability(const TCTLExpressionHandle& formula) {
    ReachabilityFilter* search = getReachabilityFilter();
    std::unique_ptr<StopSink> sink;
    switch (options.trace) {
    case TraceKind::None:
    case TraceKind::Some:
        // Trace kinds without a cost stop at the first goal; shortest and fastest use MinCostSink
        // with infimumCost.
        sink = std::make_unique<StopSink>(search, infimumCost);
        break;
    case TraceKind::Shortest:
    case TraceKind::Fastest:
        sink = std::make_unique<MinCostSink>(search, infimumCost);
        break;
    }
    search->setSink(sink.get());
    SinkConnection connection{search};
    settings::send(*search, settings::EXPRESSION, formula.get());
    settings::send(*search, settings::PRUNING, pruningCost != nullptr ? &pruningCost : nullptr);
    settings::send(*search, settings::INFCOST, infimumCost != nullptr ? &infimumCost : nullptr);
    settings::send(*search, settings::SUPCOST, supremumCost != nullptr ? &supremumCost : nullptr);
    search->activate();
    // A reused search is put null, so it continues its kept state space rather than restarting
    // from the start state.
    search->put(reused ? nullptr : searchStart);
    search->deactivate();
    SearchOutcome outcome;
    if (GlobalState* goal = sink->getState()) {
        outcome.found = true;
        // The goal's trace index is the end of the trace setProperty later builds.
        outcome.first = goal->traceIndex;
    }
    return outcome;
}

namespace {

// Settings of a liveness or leads-to search.
template <class Checker>
void configureLiveness(Checker& checker, PassedListFactory* factory, System* system,
                       TraceStore* store, NormalisationInfo* info, TCTLExpression* formula) {
    settings::send(checker, settings::PASSEDLISTFACTORY, factory);
    settings::send(checker, settings::SYSTEM, system);
    settings::send(checker, settings::TRACESTORE, store);
    settings::send(checker, settings::EXPRESSION_INFO, info);
    settings::send(checker, settings::EXPRESSION, formula);
}

} // namespace

SearchOutcome ModelChecker::checkLiveness(const TCTLExpressionHandle& formula) {
    // Liveness builds a fresh checker on every call and always starts from searchStart; it never
    // continues a kept search.
    std::unique_ptr<LivenessChecker> checker(makeLivenessChecker(registry.get()));
    TraceStopSink sink(checker.get());
    checker->setSink(&sink);
    configureLiveness(*checker, &passedListFactory, getSystem().get(), traceStore.get(), &keptInfo,
                      formula.get());
    checker->activate();
    checker->put(searchStart);
    checker->deactivate();
    return {sink.isFound(), sink.getFirstId(), sink.getSecondId()};
}

SearchOutcome ModelChecker::checkLeadsTo(const TCTLExpressionHandle& formula) {
    ReachabilityFilter* search = getReachabilityFilter();
    // Leads-to runs on the kept reachability search, so it can continue a reused state space.
    std::unique_ptr<LeadsToChecker> checker(makeLeadsToChecker(search, registry.get()));
    TraceStopSink sink(checker.get());
    checker->setSink(&sink);
    configureLiveness(*checker, &passedListFactory, getSystem().get(), traceStore.get(), &keptInfo,
                      formula.get());
    checker->activate();
    checker->put(reused ? nullptr : searchStart);
    checker->deactivate();
    // A witness is a run from p that avoids q: the query fails.
    return {sink.isFound(), sink.getFirstId(), sink.getSecondId()};
}
