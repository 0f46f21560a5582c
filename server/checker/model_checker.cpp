/*
 * Builds the checker over a model from its options, then answers simulation requests over that
 * model. The constructor adjusts the options, picks the cost functions, registers the extra search
 * stages, takes the initial state and publishes the settings, in that order. The static publisher
 * marks which checker's depth index and cost function are in force. The activated and deactivating
 * hooks rebuild and drop that state around a change of System. Each simulation helper calls
 * activate first and builds its TraceSimulation over the registry.
 */
#include "server/checker/model_checker.h"

#include "engine/search/filter_configuration.h"
#include "engine/search/reachability_filter.h"
#include "engine/search/sorting_random_filter.h"
#include "engine/step/priority_transition_filter.h"
#include "engine/step/reduction_mode.h"
#include "foundation/connectable_collection.h"
#include "foundation/function_to_sink_adapter.h"
#include "foundation/settings_keys.h"
#include "runtime/model/diagnostics.h"
#include "runtime/model/variable_info.h"
#include "runtime/state/state_handle.h"
#include "server/checker/choose_stores.h"
#include "server/checker/job.h"
#include "server/checker/job_progress_filter.h"
#include "server/protocol/server_exceptions.h"

#include <new>

// Set by publishSettings; only the checker it names resets the global depth index when destroyed.
ModelChecker* ModelChecker::publisher = nullptr;

void ModelChecker::ReachabilityDeleter::operator()(ReachabilityFilter* filter) const {
    delete filter;
}

ModelChecker::ModelChecker(ZELK::TimedAutomataSystem* model, const CheckerOptions& options)
    : TivaneSystem(model, options.trace == TraceKind::Fastest, options.trace == TraceKind::Shortest,
                   options.passedMode),
      options(options), registry(new FilterConfiguration()), passedWaitingListFactory([this] {
          // The factories read this->options, the member copy that checkOptions adjusts, not the
          // constructor argument, and they build their lists over the System current at the time
          // of the call.
          return makePassedWaitingList(chooseStores(this->options),
                                       getSystem()->getProgressMeasures());
      }),
      passedListFactory([this] { return makePassedList(chooseStores(this->options)); }) {
    // With the fastest trace, Automatic extrapolation becomes LowerUpperLocal here, before the
    // registry or any search sees the options.
    checkOptions(this->options);
    setUpCostFunctions();
    setUpRegistry();
    // Until the first check, traces are replayed from this copy of the initial state.
    searchStart = getInitialState();
    publishSettings();
}

ModelChecker::~ModelChecker() {
    // Destroying a checker that is not the publisher leaves the other checker's published settings
    // in place.
    if (publisher == this) {
        setDepthVariableIndex(-1);
        publisher = nullptr;
    }
    // States and diagrams of the System go before the diagram package does.
    dropKept();
}

void ModelChecker::checkOptions(CheckerOptions& options) {
    if (options.trace != TraceKind::Fastest) {
        return;
    }
    // Example: Fastest with Automatic becomes LowerUpperLocal; Fastest with Difference throws.
    // Every other trace kind returns with the options unchanged.
    if (options.extrapolation == Extrapolation::Automatic) {
        options.extrapolation = Extrapolation::LowerUpperLocal;
    }
    if (options.extrapolation != Extrapolation::LowerUpperLocal) {
        throw InvalidOptionsException("Must use LU normalisation for continous cost");
    }
}

void ModelChecker::setUpCostFunctions() {
    switch (options.trace) {
    case TraceKind::None:
    case TraceKind::Some:
        // No cost function for these kinds; prepareSearch reuses a kept search only when all three
        // cost functions are null.
        infimumCost = pruningCost = nullptr;
        break;
    case TraceKind::Shortest:
        infimumCost = pruningCost = &depthCost;
        break;
    case TraceKind::Fastest:
        infimumCost = pruningCost = &tauCost;
        break;
    }
}

void ModelChecker::setUpRegistry() {
    registry->setFactory("progress-filter", &makeJobProgressFilter);
    // The sorting stage is registered only for random depth-first order, and the priority stage
    // only for a model with priorities.
    if (options.order == SearchOrder::RandomDepthFirst) {
        registry->setFactory("sorting-filter", &makeRandomSortingFilter);
    }
    if (getSystem()->usesPriorities) {
        registry->setFactory("new-transition-filter", &makePriorityTransitionFilter);
    }
}

void ModelChecker::publishSettings() {
    diagnosticsEnabled = options.diagnostics;
    reductionMode = options.reduction;
    if (options.trace == TraceKind::Shortest) {
        // The shortest trace publishes the index of the "#depth" meta variable and makes depth the
        // global cost; any other trace kind publishes -1.
        setDepthVariableIndex(metaVariables.lookup("#depth").index);
        GlobalState::setCostFunction(&depthCost);
    } else {
        setDepthVariableIndex(-1);
    }
    publisher = this;
}

void ModelChecker::activated() {
    // The System is new: everything of the old one went in deactivating.
    keptInfo = NormalisationInfo();
    searchStart = getInitialState();
    publishSettings();
}

void ModelChecker::deactivating() {
    dropKept();
}

void ModelChecker::dropKept() {
    // Clears the kept search, trace store, start state, job and reuse flag, so the next check
    // cannot pick up anything from before.
    keptSearch.reset();
    traceStore = nullptr;
    if (searchStart != nullptr) {
        searchStart->giveBack();
        searchStart = nullptr;
    }
    job = nullptr;
    reused = false;
}

ObjectHandle<TraceSimulation> ModelChecker::makeSimulation(ObjectHandle<Trace> trace,
                                                           const GlobalState* start) {
    activate();
    return ObjectHandle<TraceSimulation>(
        new TraceSimulation(trace, getSystem().get(), start, *registry));
}

GlobalState* ModelChecker::delayStart(const GlobalState* state) {
    activate();
    using StateFilter = pipeline::Filter<GlobalState, GlobalState>;
    pipeline::ConnectableCollection members;
    // Builds a one-off pipeline: the registry's delay stage feeding a sink that records the states
    // it is given.
    auto* delay = registry->createAs<StateFilter>("delay-filter");
    members.add(delay);
    if (delay == nullptr) {
        // With no delay stage registered, the state is returned as a plain clone.
        return state->clone();
    }
    GlobalState* delayed = nullptr;
    // Each state reaching the sink overwrites delayed, so the last state emitted is returned;
    // delayed stays null when none arrives.
    auto keep = [&delayed](GlobalState* reached) {
        delayed = reached;
        return true;
    };
    auto* sink = new pipeline::FunctionToSinkAdapter<decltype(keep), GlobalState>(keep);
    members.add(sink);
    delay->setSink(sink);
    // The stage gets the System before activation; the clone is put in and the pipeline is
    // deactivated before delayed is read.
    settings::sendAll(members, settings::SYSTEM, getSystem().get());
    members.activateAll();
    delay->put(state->clone());
    members.deactivateAll();
    return delayed;
}

GlobalState* ModelChecker::getSuccessor(const GlobalState* state, ObjectHandle<Trace> trace) {
    activate();
    try {
        ObjectHandle<TraceSimulation> simulation = makeSimulation(trace, state);
        while (!simulation->atEnd()) {
            simulation->step();
        }
        GlobalState* successor = simulation->getState();
        // The clone is taken while the simulation still holds its state; the handle releases the
        // simulation on return.
        return successor == nullptr ? nullptr : successor->clone();
    } catch (const std::bad_alloc&) {
        // Memory exhaustion passes through unchanged; any other standard exception becomes a
        // SystemException carrying its message.
        throw;
    } catch (const std::exception& e) {
        throw SystemException("%s", e.what());
    }
}

void ModelChecker::collectTraceStates(ObjectHandle<Trace> trace, const GlobalState* start,
                                      std::vector<GlobalState*>& states) {
    ObjectHandle<TraceSimulation> simulation = makeSimulation(trace, start);
    for (;;) {
        // Example: a trace whose simulation reaches its end after two steps appends three clones,
        // the start and one after each step.
        GlobalState* state = simulation->getState();
        if (state == nullptr) {
            return;
        }
        states.push_back(state->clone());
        if (simulation->atEnd()) {
            return;
        }
        simulation->step();
    }
}

ObjectHandle<TraceSimulation> ModelChecker::makeSimulationFromInitialiser(ObjectHandle<Trace> trace,
                                                                          AbstractJob& job) {
    // The handle holds the fresh state only while the job fills it and the simulation is built
    // from it.
    const StateHandle start(newState());
    job.getInitialState(start.get());
    return makeSimulation(trace, start.get());
}
