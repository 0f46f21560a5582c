/*
 * Builds the runtime form of one model and makes it the owner of the process-wide clock, variable
 * and channel tables and the diagram package. Activation first deactivates the current owner and
 * empties the tables. It then builds a fresh System through a new CommonBuilder, adds the optional
 * internal clock, depth counter and meta variable, and sets up the diagram package. A failed
 * activation is undone completely. Every public operation activates first, so the shared tables
 * always describe this model. getTransitions wires a one-shot chain in which a transition filter
 * feeds a clock-guard filter, which feeds a collector.
 */
#include "server/checker/tivane_system.h"

#include "diagrams/cdd.h"
#include "engine/deadlock/deadlock_expr.h"
#include "engine/step/transition_filter.h"
#include "foundation/connectable_collection.h"
#include "foundation/settings_keys.h"
#include "runtime/model/channel_info.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/variable_info.h"
#include "runtime/query/deadlock_formula.h"
#include "runtime/state/global_state.h"
#include "runtime/state/process_tables.h"
#include "runtime/state/state_handle.h"
#include "server/checker/collect_successor_sink.h"
#include "server/checker/evaluate_clock_guard_filter.h"
#include "server/checker/property_builder.h"

#include <new>

namespace {

constexpr int CDD_MAX_CHILDREN = 64;
constexpr int CDD_CACHE_SIZE = 10000;
constexpr int CDD_STACK_SIZE = 10000;

void initDiagramPackage() {
    int status = cdd::cddInitPackage(CDD_MAX_CHILDREN, CDD_CACHE_SIZE, CDD_STACK_SIZE);
    // A status of -1 is treated as out of memory; any other nonzero status means the package was
    // already set up.
    if (status == -1) {
        throw std::bad_alloc();
    }
    if (status != 0) {
        throw Bug("Diagram package already initialised (%d)", status);
    }
    cdd::cddSetGcReporter(nullptr);
    cdd::cddSetRehashReporter(nullptr);
    // This runs at the end of build, so the clock count includes the #tau clock that build may
    // add.
    cdd::cddAddClocks(static_cast<int>(ClockInfo::size()));
}

} // namespace

TivaneSystem::TivaneSystem(ZELK::TimedAutomataSystem* model, bool addTau, bool addDepth,
                           bool addPassedMode)
    : model(model), addTau(addTau), addDepth(addDepth), addPassedMode(addPassedMode) {
    // This runs during construction, so the virtual activated() call inside reaches only the empty
    // base version.
    activate();
}

TivaneSystem::~TivaneSystem() {
    deactivate();
    // deactivate runs the deactivating hook while the System and builder still exist; only after
    // that are they released.
    system = nullptr;
    builder = nullptr;
}

TivaneSystem* TivaneSystem::getActive() {
    return static_cast<TivaneSystem*>(ProcessTables::owner());
}

void TivaneSystem::activate() {
    if (isActive()) {
        return;
    }
    // The previous owner shuts down its diagram package here, so initDiagramPackage below does not
    // find the package already set up.
    if (TivaneSystem* previous = getActive()) {
        previous->deactivate();
    }
    // Tables a failed build of another model left behind go first.
    ProcessTables::reset(this);
    try {
        build();
        activated();
    } catch (...) {
        // Undoes everything: the package and tables go, the System and builder are dropped, and
        // nothing is active. The bare throw rethrows the original exception.
        giveUpTables();
        system = nullptr;
        builder = nullptr;
        throw;
    }
}

void TivaneSystem::build() {
    setDeadlockFormulaFactory(&makeDeadlockFormula);
    system = nullptr;
    builder = new CommonBuilder(model);
    system = builder->build();
    if (addTau) {
        tauClockIndex = ClockInfo::addClock("#tau");
    }
    if (addDepth) {
        system->enableDepthCounter();
    }
    if (addPassedMode) {
        metaVariables.add("#passed mode", 0, 1, 0);
    }
    // This is read from the builder that made the System, before that builder can be replaced by
    // another activation.
    nonZeroClockReset = builder->hasNonZeroClockReset();
    system->analyseProcesses();
    initDiagramPackage();
}

void TivaneSystem::deactivate() {
    if (!isActive()) {
        return;
    }
    deactivating();
    giveUpTables();
}

void TivaneSystem::giveUpTables() {
    cdd::cddShutdownPackage();
    ProcessTables::reset();
}

SystemHandle TivaneSystem::getSystem() {
    activate();
    return system;
}

ObjectHandle<PropertyBuilder> TivaneSystem::makePropertyBuilder() {
    activate();
    return ObjectHandle<PropertyBuilder>(new PropertyBuilder(builder));
}

GlobalState* TivaneSystem::getInitialState() {
    activate();
    const StateHandle initial(system->getInitialState());
    // The caller gets a clone, never the System's own initial state.
    return initial->clone();
}

GlobalState* TivaneSystem::newState() {
    activate();
    return system->newState();
}

void TivaneSystem::giveBackState(GlobalState* state) {
    // This does not activate, because the state is given back to whatever it came from.
    state->giveBack();
}

void TivaneSystem::getTransitions(GlobalState* state, std::vector<Pair>& pairs) {
    activate();
    pipeline::ConnectableCollection chain;
    auto* guards = new EvaluateClockGuardFilter();
    chain.add(guards);
    NewTransitionFilter* transitions = createNewTransitionFilter();
    chain.add(transitions);
    CollectSuccessorSink collector(pairs);
    // Data flows transitions, then guards, then collector, whatever the order the stages were
    // added to the chain.
    transitions->setSink(guards);
    guards->setSink(&collector);
    // Every stage receives this System before it is activated.
    settings::sendAll(chain, settings::SYSTEM, system.get());
    chain.activateAll();
    // A clone goes into the chain, so the caller's state stays unchanged.
    GlobalState* copy = state->clone();
    transitions->put(copy);
    // This runs after put has returned, when pairs holds what the collector received.
    chain.deactivateAll();
}
