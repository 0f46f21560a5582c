/*
 * Drives the forward reachability search over the stages of the chain table. The constructor makes
 * every stage, setProperty records the driver's settings and passes every key on to all members,
 * activate links the stages that take part and the goal side, and put runs the search. A list must
 * be made through the factory setting and activate called after that, before put, or requireChain
 * raises Bug. put sends a clone of the start state in at the delay stage, or, with null and reuse,
 * the passed states through the expansion stage. Then it expands waiting states until the list is
 * empty or stop is set.
 */
#include "engine/search/reachability_filter.h"

#include "engine/search/chain_links.h"
#include "engine/search/expansion_filter.h"
#include "engine/search/filter_configuration.h"
#include "engine/search/query_filter.h"
#include "engine/search/sorting_filter.h"
#include "engine/step/successor_store_flag_filter.h"
#include "engine/stores/list_factory.h"
#include "engine/stores/passed_waiting_list.h"
#include "foundation/settings_keys.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/global_state.h"
#include "runtime/state/state_handle.h"
#include "runtime/state/system.h"

#include <cstddef>
#include <iterator>
#include <memory>

bool ReachabilityFork::put(GlobalState* state) {
    // The handle owns the state while the list decides. When test answers false, returning drops
    // the handle, which gives the state back. When it answers true, take moves ownership to the
    // goal test.
    StateHandle owned(state);
    if (!test->put(state)) {
        return false;
    }
    then->put(owned.take());
    return true;
}

ReachabilityFilter::ReachabilityFilter(const FilterConfiguration& configuration) {
    // Made in the reverse of the broadcast order: each new member goes to
    // the front.
    for (std::size_t k = std::size(SEARCH_BROADCAST_ORDER); k-- > 0;) {
        makeStage(SEARCH_BROADCAST_ORDER[k], configuration);
    }
}

void ReachabilityFilter::makeStage(ChainSlot slot, const FilterConfiguration& configuration) {
    using StateFilter = pipeline::Filter<GlobalState, GlobalState>;
    using PairFilter = pipeline::Filter<Pair, Pair>;
    const char* name = chainName(slot);
    switch (slot) {
    case ChainSlot::Observer:
        // The sorting stage, which observes it, is made before it.
        observerStage = adopt(new pipeline::ObservableFilter<GlobalState>(sortingStage));
        return;
    case ChainSlot::Transition:
        transitionStage = adopt(configuration.createAs<pipeline::Filter<GlobalState, Pair>>(name));
        return;
    case ChainSlot::Progress:
        progressStage = adopt(configuration.createAs<PairFilter>(name));
        return;
    case ChainSlot::Successor:
        successorStage = adopt(configuration.createAs<PairFilter>(name));
        return;
    case ChainSlot::Sorting:
        sortingStage = adopt(configuration.createAs<SortingFilter>(name));
        return;
    case ChainSlot::Trace:
        traceStage = adopt(configuration.createAs<PairFilter>(name));
        return;
    case ChainSlot::StoreFlag:
        // Driver-made: the store flag stage has no registry name.
        storeFlagStage = adopt(createSuccessorToGlobalStateFilter());
        return;
    case ChainSlot::Delay:
        delayStage = adopt(configuration.createAs<StateFilter>(name));
        return;
    case ChainSlot::ClockReduction:
        clockReductionStage = adopt(configuration.createAs<StateFilter>(name));
        return;
    case ChainSlot::Normalisation:
        normalisationStage = adopt(configuration.createAs<StateFilter>(name));
        return;
    case ChainSlot::Fork:
        fork = adopt(new ReachabilityFork());
        return;
    case ChainSlot::GoalTest:
        goalTest = adopt(new QueryFilter());
        return;
    case ChainSlot::Expansion:
        expansionStage = adopt(new ExpansionFilter());
        return;
    }
}

ReachabilityFilter::~ReachabilityFilter() {
    if (startState != nullptr) {
        // Only the driver's own copy of the start state is given back here.
        startState->giveBack();
    }
}

void ReachabilityFilter::setProperty(const char* key, void* value) {
    if (key == settings::STOP) {
        stop = true;
    } else if (key == settings::SILENT) {
        silent = settings::SILENT.readOr(value, false);
    } else if (key == settings::REUSE) {
        reuse = settings::REUSE.readOr(value, false);
    } else if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
    } else if (key == settings::PWLISTFACTORY) {
        // Only the first factory makes a list; later ones are ignored once list is set. A list
        // made after activate makes requireChain fail until activate runs again.
        if (list == nullptr && value != nullptr) {
            PassedWaitingList* made = (*settings::PWLISTFACTORY.read(value))();
            if (made != nullptr) {
                // The collection deletes the list when it cannot keep it:
                // list is set only once the list is a member.
                members.add(made);
                list = made;
                // The announcement reaches this setProperty again and so every member.
                settings::send(*this, settings::PWLIST, list);
            }
        }
    } else if (key == settings::TRACESTORE) {
        traceFlag = settings::TRACESTORE.read(value) != nullptr;
    }
    // Keys handled above still go to every member.
    members.setPropertyAll(key, value);
}

void ReachabilityFilter::activate() {
    ChainConditions conditions;
    conditions.reporting = !silent;
    conditions.recording = traceFlag;
    conditions.sorting = sortingStage != nullptr;
    conditions.reusing = reuse;
    ChainLinks chain(conditions);
    chain.place(ChainSlot::Observer, observerStage);
    chain.place(ChainSlot::Transition, transitionStage);
    chain.place(ChainSlot::Progress, progressStage);
    chain.place(ChainSlot::Successor, successorStage);
    chain.place(ChainSlot::Sorting, sortingStage);
    chain.place(ChainSlot::Trace, traceStage);
    chain.place(ChainSlot::StoreFlag, storeFlagStage);
    chain.place(ChainSlot::Delay, delayStage);
    chain.place(ChainSlot::ClockReduction, clockReductionStage);
    chain.place(ChainSlot::Normalisation, normalisationStage);
    chain.place(ChainSlot::Fork, fork);
    chain.link(list);
    // Without a transition stage entry stays null, which requireChain reports.
    entry = transitionStage != nullptr ? chain.stateEntry() : nullptr;
    // Remembered so that put can notice a list made after this activation.
    wiredList = list;
    // The fork's goal side, and the passed states of a kept list on reuse.
    fork->setThen(goalTest);
    goalTest->setSink(next);
    expansionEntry = nullptr;
    // The expansion stage is linked only with reuse; otherwise put(null) skips the passed states
    // and only continues the waiting ones.
    if (takesPart(ChainSlot::Expansion, conditions)) {
        expansionStage->setSink(goalTest);
        expansionEntry = expansionStage;
    }
    // Members are activated only after all links are set.
    members.activateAll();
}

void ReachabilityFilter::requireChain() const {
    if (list == nullptr) {
        throw Bug("Reachability search without a passed/waiting list");
    }
    if (transitionStage == nullptr) {
        throw Bug("Reachability search without a transition stage (new-transition-filter)");
    }
    if (successorStage == nullptr) {
        throw Bug("Reachability search without a successor stage (new-successor-filter)");
    }
    if (delayStage == nullptr) {
        throw Bug("Reachability search without a delay stage (delay-filter)");
    }
    if (system.isNull()) {
        throw Bug("Reachability search without a system");
    }
    // A null entry means activate never ran (or lacked a transition stage). A mismatch means the
    // list was replaced since.
    if (entry == nullptr || wiredList != list) {
        throw Bug("Reachability search not activated since its list was made");
    }
}

bool ReachabilityFilter::put(GlobalState* state) {
    // STOP sent before put has no effect. Only STOP arriving during the run ends it, and it is
    // checked before each list->get.
    stop = false;
    requireChain();
    if (state != nullptr) {
        startFrom(state);
    } else if (expansionEntry != nullptr) {
        expandPassed();
    }
    GlobalStateReference* waiting = nullptr;
    while (!stop && list->get(waiting)) {
        expandWaiting(waiting);
    }
    return true;
}

void ReachabilityFilter::keepStartState(const GlobalState* state) {
    // Clone first: if cloning throws, the previous start state is still kept.
    GlobalState* copy = state->clone();
    if (startState != nullptr) {
        startState->giveBack();
    }
    startState = copy;
}

void ReachabilityFilter::startFrom(GlobalState* state) {
    // The list is emptied so that a new start does not meet the states of an earlier search.
    list->clear();
    keepStartState(state);
    GlobalState* start = state->clone();
    // The start enters at delay, skipping transition to store flag. Its storeFlag is set here
    // instead, so the list stores it.
    start->storeFlag = 1;
    delayStage->put(start);
}

void ReachabilityFilter::expandPassed() {
    std::unique_ptr<pipeline::PureSource<GlobalStateReference*>> passed(list->enumeratePassed());
    if (passed == nullptr) {
        throw Bug("Reachability search reuse with a list that cannot enumerate its passed states");
    }
    GlobalStateReference* stored = nullptr;
    while (!stop && passed->get(stored)) {
        expansionEntry->put(stored);
    }
}

void ReachabilityFilter::expandWaiting(GlobalStateReference* waiting) {
    StateHandle state;
    try {
        state.reset(system->newState());
        // Both a failing newState and a failing getState end up here. The handle gives back any
        // state already made.
        waiting->getState(state.get());
    } catch (...) {
        // The reference must end even when its state could not be read.
        waiting->finish(false);
        throw;
    }
    waiting->finish(state->storeFlag == 0);
    // Ownership moves to the chain entry; the reference was finished before.
    entry->put(state.take());
}

ReachabilityFilter* makeReachabilityFilter(const FilterConfiguration& configuration) {
    return new ReachabilityFilter(configuration);
}
