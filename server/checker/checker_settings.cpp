#include "server/checker/checker_settings.h"

#include "engine/stores/passed_list.h"
#include "engine/stores/passed_waiting_list.h"
#include "foundation/settings_keys.h"
#include "runtime/exceptions.h"
#include "runtime/global_state.h"
#include "runtime/region.h"

namespace {

// Allocated once and never freed: read by searches until the very end.
SystemHandle& activeSystemHolder() {
    static auto* holder = new SystemHandle();
    return *holder;
}

CheckerOptions& optionsHolder() {
    static auto* holder = new CheckerOptions();
    return *holder;
}

int depthIndex = -1;

// Waiting order of the stores: queue or stack.
constexpr int QUEUE_ORDER = 0;
constexpr int STACK_ORDER = 1;

void refuseRepresentation(int representation) {
    if (representation < 0 || representation > 3) {
        throw Bug("Representation not supported");
    }
}

template <class List>
List* withReduce(List* list, const CheckerOptions& options) {
    bool reduce = options.representation == 1;
    list->setProperty(settings::REDUCE, &reduce);
    return list;
}

} // namespace

System* activeSystem() {
    return activeSystemHolder().get();
}
void setActiveSystem(System* system) {
    activeSystemHolder() = system;
}
const CheckerOptions& globalCheckerOptions() {
    return optionsHolder();
}
void setGlobalCheckerOptions(const CheckerOptions& options) {
    optionsHolder() = options;
}
int depthVariableIndex() {
    return depthIndex;
}
void setDepthVariableIndex(int index) {
    depthIndex = index;
}

int depthCost(GlobalState* state) {
    return state->getMetaVariables()[depthIndex];
}

int tauCost(GlobalState* state) {
    int64_t raw = state->zone->at(0, static_cast<uint32_t>(tauClockIndex));
    return static_cast<int>(-(raw >> 1));
}

PassedWaitingList* makePassedWaitingList() {
    const CheckerOptions& options = globalCheckerOptions();
    if (options.representation > 3) {
        throw Bug("Representation not supported");
    }
    int order;
    switch (options.order) {
    case 0:
        order = QUEUE_ORDER;
        break;
    case 1:
    case 2:
        order = STACK_ORDER;
        break;
    default:
        throw Bug("Order not supported");
    }
    refuseRepresentation(options.representation);
    if (options.representation == 2) {
        return makeBitStateHashingPassedWaitingList(order);
    }
    int setKind = options.representation == 3 ? 1 : 0;
    PassedWaitingList* list;
    if (options.sweepLine) {
        System* system = activeSystem();
        if (system == nullptr) {
            throw Bug("No active system for the sweep-line list");
        }
        list = makeSweepLinePassedWaitingList(order, setKind, system->getProgressMeasures());
    } else {
        list = makeSimplePassedWaitingList(order, setKind);
    }
    return withReduce(list, options);
}

PassedList* makePassedList() {
    const CheckerOptions& options = globalCheckerOptions();
    PassedList* list;
    switch (options.representation) {
    case 0:
    case 1:
        list = makeStoragePassedList();
        break;
    case 2:
        list = makeBitStatePassedList();
        break;
    case 3:
        list = makeConvexHullPassedList();
        break;
    default:
        throw Bug("Representation not supported");
    }
    return withReduce(list, options);
}
