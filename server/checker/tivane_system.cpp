#include "server/checker/tivane_system.h"

#include "diagrams/cdd.h"
#include "engine/deadlock_expr.h"
#include "engine/transition_filter.h"
#include "foundation/connectable_collection.h"
#include "foundation/settings_keys.h"
#include "runtime/channel_info.h"
#include "runtime/clock_info.h"
#include "runtime/exceptions.h"
#include "runtime/global_state.h"
#include "runtime/query/deadlock_formula.h"
#include "runtime/variable_info.h"
#include "server/checker/property_builder.h"
#include "server/collect_successor_sink.h"
#include "server/evaluate_clock_guard_filter.h"

#include <new>

TivaneSystem* TivaneSystem::active = nullptr;

namespace {

constexpr int CDD_MAX_CHILDREN = 64;
constexpr int CDD_CACHE_SIZE = 10000;
constexpr int CDD_STACK_SIZE = 10000;

void initDiagramPackage() {
    int status = cdd::cddInitPackage(CDD_MAX_CHILDREN, CDD_CACHE_SIZE, CDD_STACK_SIZE);
    if (status == -1) {
        throw std::bad_alloc();
    }
    if (status != 0) {
        throw Bug("Diagram package already initialised (%d)", status);
    }
    cdd::cddSetGcReporter(nullptr);
    cdd::cddSetRehashReporter(nullptr);
    cdd::cddAddClocks(static_cast<int>(ClockInfo::size()));
}

} // namespace

TivaneSystem::TivaneSystem(ZELK::TimedAutomataSystem* model, bool addTau, bool addDepth,
                           bool addPassedMode)
    : model(model), addTau(addTau), addDepth(addDepth), addPassedMode(addPassedMode) {
    activate();
}

TivaneSystem::~TivaneSystem() {
    deactivate();
    system = nullptr;
    builder = nullptr;
}

void TivaneSystem::activate() {
    if (active == this) {
        return;
    }
    if (active != nullptr) {
        active->deactivate();
    }
    active = this;
    try {
        build();
        activated();
    } catch (...) {
        releaseTables();
        system = nullptr;
        builder = nullptr;
        throw;
    }
}

void TivaneSystem::build() {
    // Tables a failed build of another model left behind go first.
    clearTables();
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
    nonZeroClockReset = builder->hasNonZeroClockReset();
    system->analyseProcesses();
    initDiagramPackage();
}

void TivaneSystem::deactivate() {
    if (active != this) {
        return;
    }
    deactivating();
    releaseTables();
}

void TivaneSystem::releaseTables() {
    cdd::cddShutdownPackage();
    clearTables();
    GlobalState::setCostFunction(nullptr);
    active = nullptr;
}

void TivaneSystem::clearTables() {
    tauClockIndex = -1;
    ChannelInfo::clear();
    ClockInfo::clear();
    integerVariables.clear();
    metaVariables.clear();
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
    GlobalState* initial = system->getInitialState();
    GlobalState* copy;
    try {
        copy = initial->clone();
    } catch (...) {
        initial->release();
        throw;
    }
    initial->release();
    return copy;
}

GlobalState* TivaneSystem::newState() {
    activate();
    return system->newState();
}

void TivaneSystem::releaseState(GlobalState* state) {
    state->release();
}

void TivaneSystem::getTransitions(GlobalState* state, std::vector<Pair>& pairs) {
    activate();
    pipeline::ConnectableCollection chain;
    auto* guards = new EvaluateClockGuardFilter();
    chain.add(guards);
    NewTransitionFilter* transitions = createNewTransitionFilter();
    chain.add(transitions);
    CollectSuccessorSink collector(pairs);
    transitions->setSink(guards);
    guards->setSink(&collector);
    settings::sendAll(chain, settings::SYSTEM, system.get());
    chain.activateAll();
    GlobalState* copy = state->clone();
    transitions->put(copy);
    chain.deactivateAll();
}
