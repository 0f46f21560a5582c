#include "server/checker/model_checker.h"

#include "engine/filter_configuration.h"
#include "engine/liveness/leads_to_checker.h"
#include "engine/liveness/liveness_checker.h"
#include "engine/reachability_filter.h"
#include "engine/trace/memory_trace_store.h"
#include "foundation/settings_keys.h"
#include "runtime/clock_info.h"
#include "runtime/exceptions.h"
#include "runtime/query/or_expr.h"
#include "server/checker/contains_deadlock.h"
#include "server/checker/property_record.h"
#include "server/job.h"
#include "server/server_exceptions.h"
#include "server/stop_sink.h"
#include "server/trace_stop_sink.h"

#include <memory>

namespace {

constexpr int32_t TAU_UPPER_BOUND = 1073741823;

const char* const DIFFERENCE_NEEDED =
    "Need difference extrapolation for system with difference constraints";
const char* const LU_REFUSED = "Cannot use LU extrapolation for this property";
const char* const UNDER_REFUSED =
    "Cannot use under-approximation for system with expressions over clock differences and "
    "non-zero assignments to clocks.";

bool negatedKind(int kind) {
    return kind == PROPERTY_ALWAYS || kind == PROPERTY_EVENTUALLY;
}

void refuseRepresentation(const CheckerOptions& options) {
    if (options.representation < 0 || options.representation > 3) {
        throw ProtocolError("Representation not supported");
    }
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
    ~SinkConnection() { search->setSink(nullptr); }
};

} // namespace

TCTLExpressionHandle ModelChecker::buildFormula(const AbstractJob& job) {
    ZELK::ExprNode formula = job.getFormula();
    const CommonBuilderHandle& builder = getBuilder();
    switch (job.getKind()) {
    case PROPERTY_ALWAYS:
    case PROPERTY_REACHABLE:
    case PROPERTY_POSSIBLY_ALWAYS:
    case PROPERTY_EVENTUALLY:
        return builder->compileProperty(formula);
    case PROPERTY_LEADS_TO:
        return TCTLExpressionHandle(
            new OrExpr(builder->compileProperty(formula[0]), builder->compileProperty(formula[1])));
    default:
        throw Bug("Invalid property type");
    }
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
    NormalisationInfo info;
    for (AbstractJob* each : jobs) {
        searchedFormula(*each)->accept(static_cast<TCTLVisitor&>(info));
    }
    for (AbstractJob* each : jobs) {
        checkProperty(info, *each);
    }
}

void ModelChecker::checkProperty(const NormalisationInfo& info, AbstractJob& checked) {
    job = &checked;
    checked.setResult(JOB_RUNNING);
    try {
        TCTLExpressionHandle formula = searchedFormula(checked);
        StateGuard start{newState()};
        checked.getInitialState(start.state);
        int kind = checked.getKind();
        bool luAllowed = (kind == PROPERTY_ALWAYS || kind == PROPERTY_REACHABLE) &&
                         !containsDeadlock(checked.getFormula());
        prepareSearch(start.take(), info, luAllowed);

        bool under = options.representation == 2 || options.representation > 3;
        bool mixed = differenceConstraints && hasNonZeroClockReset();
        bool over = options.representation == 3 || mixed;

        SearchOutcome outcome;
        try {
            outcome = runSearch(kind, formula);
        } catch (...) {
            // A search that raised may have left its list half expanded.
            keptSearch.reset();
            throw;
        }
        int k = outcome.found ? (over ? 1 : 0) : (under ? 1 : 2);
        if (negatedKind(kind) || kind == PROPERTY_LEADS_TO) {
            k = 2 - k;
        }
        if (outcome.found && !over && options.trace != 0 && traceStore) {
            checked.setTraces(traceStore->createTrace(outcome.first),
                              traceStore->createTrace(outcome.first, outcome.second));
        }
        static constexpr int RESULTS[] = {JOB_SATISFIED, JOB_MAYBE, JOB_NOT_SATISFIED};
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
        if (options.trace == 3) {
            throw ProtocolError("%s", message);
        }
        throw SystemException("%s", message);
    };
    switch (options.extrapolation) {
    case 0:
        if (difference) {
            return "difference-normalisation-filter";
        }
        return luAllowed ? "lu-local-normalisation-filter" : "local-normalisation-filter";
    case 1:
        return "difference-normalisation-filter";
    case 2:
        if (difference) {
            refuse(DIFFERENCE_NEEDED);
        }
        return "local-normalisation-filter";
    case 3:
        if (difference) {
            refuse(DIFFERENCE_NEEDED);
        }
        if (!luAllowed) {
            refuse(LU_REFUSED);
        }
        return "lu-local-normalisation-filter";
    default:
        throw Bug("Extrapolation not supported");
    }
}

void ModelChecker::prepareSearch(GlobalState* given, NormalisationInfo info, bool luAllowed) {
    StateGuard start{given};
    if (options.trace == 3) {
        info.maxUpperBounds.at(static_cast<size_t>(tauClockIndex)) = TAU_UPPER_BOUND;
    }
    bool difference;
    {
        NormalisationInfo withModel = info;
        getSystem()->accept(static_cast<ModelVisitor&>(withModel));
        difference = !withModel.differenceConstraints.empty();
    }
    // Refusals first, so that a refused query leaves everything kept as it was.
    const char* normalisation = chooseNormalisation(difference, luAllowed);
    bool under = options.representation == 2 || options.representation > 3;
    if (under && difference && hasNonZeroClockReset()) {
        job->reportError(UNDER_REFUSED);
    }
    differenceConstraints = difference;

    if (keptSearch && !difference && info.equals(keptInfo) && start.state->equals(searchStart) &&
        infimumCost == nullptr && supremumCost == nullptr && pruningCost == nullptr &&
        options.representation != 2 && options.reuse && luAllowed == lastLUAllowed) {
        reused = true;
        return;
    }
    reused = false;
    keptSearch.reset();
    traceStore = options.trace != 0 ? new MemoryTraceStore() : nullptr;
    if (searchStart != nullptr) {
        searchStart->giveBack();
    }
    searchStart = start.take();
    searchStart->traceIndex = traceStore ? traceStore->add(Trace::noTransition(), -1) : -1;
    keptInfo = info;
    lastLUAllowed = luAllowed;
    registry->alias("normalisation-filter", normalisation);
}

ReachabilityFilter* ModelChecker::getReachabilityFilter() {
    if (!keptSearch) {
        keptSearch.reset(makeReachabilityFilter(*registry));
        keptSearch->setProperty(settings::REUSE, &options.reuse);
        keptSearch->setProperty(settings::PWLISTFACTORY, &passedWaitingListFactory);
        keptSearch->setProperty(settings::SYSTEM, getSystem().get());
        keptSearch->setProperty(settings::TRACESTORE, traceStore.get());
    }
    keptSearch->setProperty(settings::EXPRESSION_INFO, &keptInfo);
    silent = !options.progress;
    keptSearch->setProperty(settings::SILENT, &silent);
    keptSearch->setProperty(settings::JOB, job);
    return keptSearch.get();
}

SearchOutcome ModelChecker::runSearch(int kind, const TCTLExpressionHandle& formula) {
    switch (kind) {
    case PROPERTY_ALWAYS:
    case PROPERTY_REACHABLE:
        return checkReachability(formula);
    case PROPERTY_POSSIBLY_ALWAYS:
    case PROPERTY_EVENTUALLY:
        return checkLiveness(formula);
    case PROPERTY_LEADS_TO:
        return checkLeadsTo(formula);
    default:
        throw Bug("Unsupported property type.");
    }
}

SearchOutcome ModelChecker::checkReachability(const TCTLExpressionHandle& formula) {
    ReachabilityFilter* search = getReachabilityFilter();
    std::unique_ptr<StopSink> sink;
    switch (options.trace) {
    case 0:
    case 1:
        sink = std::make_unique<StopSink>(search, infimumCost);
        break;
    case 2:
    case 3:
        sink = std::make_unique<MinCostSink>(search, infimumCost);
        break;
    default:
        throw Bug("Cannot handle the requested trace type.");
    }
    search->setSink(sink.get());
    SinkConnection connection{search};
    search->setProperty(settings::EXPRESSION, formula.get());
    search->setProperty(settings::PRUNING, pruningCost != nullptr ? &pruningCost : nullptr);
    search->setProperty(settings::INFCOST, infimumCost != nullptr ? &infimumCost : nullptr);
    search->setProperty(settings::SUPCOST, supremumCost != nullptr ? &supremumCost : nullptr);
    passedSize = options.passedSize;
    search->setProperty(settings::PASSEDSIZE, &passedSize);
    search->activate();
    search->put(reused ? nullptr : searchStart);
    search->deactivate();
    SearchOutcome outcome;
    if (GlobalState* goal = sink->getState()) {
        outcome.found = true;
        outcome.first = goal->traceIndex;
    }
    return outcome;
}

namespace {

// Settings of a liveness or leads-to search.
template <class Checker>
void configureLiveness(Checker& checker, PassedListFactory* factory, System* system,
                       TraceStore* store, NormalisationInfo* info, TCTLExpression* formula,
                       int* passedSize) {
    checker.setProperty(settings::PASSEDLISTFACTORY, factory);
    checker.setProperty(settings::SYSTEM, system);
    checker.setProperty(settings::TRACESTORE, store);
    checker.setProperty(settings::EXPRESSION_INFO, info);
    checker.setProperty(settings::EXPRESSION, formula);
    checker.setProperty(settings::PASSEDSIZE, passedSize);
}

} // namespace

SearchOutcome ModelChecker::checkLiveness(const TCTLExpressionHandle& formula) {
    std::unique_ptr<LivenessChecker> checker(makeLivenessChecker(registry.get()));
    TraceStopSink sink(checker.get());
    checker->setSink(&sink);
    passedSize = options.passedSize;
    configureLiveness(*checker, &passedListFactory, getSystem().get(), traceStore.get(), &keptInfo,
                      formula.get(), &passedSize);
    checker->activate();
    checker->put(searchStart);
    checker->deactivate();
    return {sink.isFound(), sink.getFirstId(), sink.getSecondId()};
}

SearchOutcome ModelChecker::checkLeadsTo(const TCTLExpressionHandle& formula) {
    ReachabilityFilter* search = getReachabilityFilter();
    std::unique_ptr<LeadsToChecker> checker(makeLeadsToChecker(search, registry.get()));
    TraceStopSink sink(checker.get());
    checker->setSink(&sink);
    passedSize = options.passedSize;
    configureLiveness(*checker, &passedListFactory, getSystem().get(), traceStore.get(), &keptInfo,
                      formula.get(), &passedSize);
    checker->activate();
    checker->put(reused ? nullptr : searchStart);
    checker->deactivate();
    // A witness is a run from p that avoids q: the query fails.
    return {sink.isFound(), sink.getFirstId(), sink.getSecondId()};
}
