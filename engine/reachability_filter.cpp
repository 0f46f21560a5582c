/*
 * Builds and runs a reachability search as a compound of configured stages. The constructor
 * creates the stages, and activate wires them into a loop. A waiting state enters the transition
 * stage; pairs pass through the progress, successor, sorting and trace stages to a store-flag
 * stage that turns them back into states. Those states pass through the delay, clock-reduction and
 * normalisation stages to the fork, whose sink is the passed/waiting list and whose then stage is
 * the goal test. put seeds the list or re-expands its passed states, then takes waiting states
 * until the list is empty or STOP arrives. requireChain refuses a put before activation or after a
 * new list was made.
 */
#include "engine/reachability_filter.h"

#include "engine/expansion_filter.h"
#include "engine/filter_configuration.h"
#include "engine/query_filter.h"
#include "engine/sorting_filter.h"
#include "engine/stores/list_factory.h"
#include "engine/stores/passed_waiting_list.h"
#include "engine/successor_store_flag_filter.h"
#include "foundation/settings_keys.h"
#include "runtime/exceptions.h"
#include "runtime/global_state.h"
#include "runtime/state_handle.h"
#include "runtime/system.h"

#include <memory>

// owned keeps the state while test examines it, so a false answer or a throw leaves the state with
// the handle. Only on true does it go on to then.
bool ReachabilityFork::put(GlobalState* state) {
    StateHandle owned(state);
    if (!test->put(state)) {
        return false;
    }
    then->put(owned.take());
    return true;
}

ReachabilityFilter::ReachabilityFilter(const FilterConfiguration& configuration) {
    // Each stage goes to the front of the members: broadcasts reach the
    // observer stage first and the clock-reduction stage last.
    using StateFilter = pipeline::Filter<GlobalState, GlobalState>;
    // A configured stage may come back null. activate skips absent optional stages, and
    // requireChain refuses a missing transition, successor or delay stage.
    clockReductionStage = configuration.createAs<StateFilter>("clock-reduction-filter");
    members.add(clockReductionStage);
    normalisationStage = configuration.createAs<StateFilter>("normalisation-filter");
    members.add(normalisationStage);
    expansionStage = new ExpansionFilter();
    members.add(expansionStage);
    delayStage = configuration.createAs<StateFilter>("delay-filter");
    members.add(delayStage);
    goalTest = new QueryFilter();
    members.add(goalTest);
    successorStage = configuration.createAs<pipeline::Filter<Pair, Pair>>("new-successor-filter");
    members.add(successorStage);
    transitionStage =
        configuration.createAs<pipeline::Filter<GlobalState, Pair>>("new-transition-filter");
    members.add(transitionStage);
    progressStage = configuration.createAs<pipeline::Filter<Pair, Pair>>("progress-filter");
    members.add(progressStage);
    traceStage = configuration.createAs<pipeline::Filter<Pair, Pair>>("tracestore-filter");
    members.add(traceStage);
    fork = new ReachabilityFork();
    members.add(fork);
    storeFlagStage = createSuccessorToGlobalStateFilter();
    members.add(storeFlagStage);
    sortingStage = configuration.createAs<SortingFilter>("sorting-filter");
    members.add(sortingStage);
    // The observer stage wraps the sorting stage and, once activated, feeds the transition stage.
    observerStage = new pipeline::ObservableFilter<GlobalState>(sortingStage);
    members.add(observerStage);
}

ReachabilityFilter::~ReachabilityFilter() {
    // Gives back the start-state copy kept by keepStartState.
    if (startState != nullptr) {
        startState->giveBack();
    }
}

void ReachabilityFilter::setProperty(const char* key, void* value) {
    if (key == settings::STOP) {
        // STOP only sets the flag. The search loops check it between states, and the next put
        // clears it.
        stop = true;
    } else if (key == settings::SILENT) {
        silent = settings::SILENT.readOr(value, false);
    } else if (key == settings::REUSE) {
        reuse = settings::REUSE.readOr(value, false);
    } else if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
    } else if (key == settings::PWLISTFACTORY) {
        // Only the first factory that yields a list is used; later factories are ignored while a
        // list is held.
        if (list == nullptr && value != nullptr) {
            PassedWaitingList* made = (*static_cast<PassedWaitingListFactory*>(value))();
            if (made != nullptr) {
                // The collection deletes the list when it cannot keep it:
                // list is set only once the list is a member.
                members.add(made);
                list = made;
                // Sending through this object lands in setProperty again, where PWLIST falls
                // through to setPropertyAll and reaches every member.
                settings::send(*this, settings::PWLIST, list);
            }
        }
    } else if (key == settings::TRACESTORE) {
        // Only whether a trace store was given is recorded. It decides whether the trace stage is
        // linked in.
        traceFlag = settings::TRACESTORE.read(value) != nullptr;
    }
    // Every key is forwarded to the members as well, including the keys handled above.
    members.setPropertyAll(key, value);
}

void ReachabilityFilter::activate() {
    if (transitionStage != nullptr) {
        observerStage->setSink(transitionStage);
        // With a sorting stage configured, states enter through the observer stage; otherwise they
        // go straight to the transition stage.
        entry = sortingStage != nullptr ? static_cast<pipeline::Sink<GlobalState>*>(observerStage)
                                        : transitionStage;
        // transition -> progress (unless silent) -> successor
        if (!silent && progressStage != nullptr) {
            transitionStage->setSink(progressStage);
            progressStage->setSink(successorStage);
        } else {
            transitionStage->setSink(successorStage);
        }
    } else {
        entry = nullptr;
    }
    // successor -> sorting -> trace (when recording) -> store flag
    pipeline::Generator<Pair>* last = successorStage;
    // Each present stage becomes the sink of the previous one, so absent optional stages drop out
    // of the chain without leaving a gap.
    auto link = [&last](pipeline::Filter<Pair, Pair>* stage) {
        if (last != nullptr) {
            last->setSink(stage);
        }
        last = stage;
    };
    if (sortingStage != nullptr) {
        link(sortingStage);
    }
    if (traceFlag && traceStage != nullptr) {
        link(traceStage);
    }
    if (last != nullptr) {
        last->setSink(storeFlagStage);
    }
    // store flag -> delay -> clock reduction -> normalisation -> fork
    storeFlagStage->setSink(delayStage);
    pipeline::Generator<GlobalState>* lastState = delayStage;
    // Clock reduction runs before normalisation. If both are absent, the delay stage feeds the
    // fork directly.
    for (auto* stage : {clockReductionStage, normalisationStage}) {
        if (stage != nullptr) {
            if (lastState != nullptr) {
                lastState->setSink(stage);
            }
            lastState = stage;
        }
    }
    if (lastState != nullptr) {
        lastState->setSink(fork);
    }
    fork->setSink(list);
    // wiredList remembers which list was wired here, so requireChain can detect a list made after
    // this activation.
    wiredList = list;
    fork->setThen(goalTest);
    goalTest->setSink(next);
    // With reuse, passed states skip the list and go through the expansion stage straight to the
    // goal test.
    if (reuse) {
        expansionStage->setSink(goalTest);
        expansionEntry = expansionStage;
    } else {
        expansionEntry = nullptr;
    }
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
    // entry is null when the activation found no transition stage.
    if (entry == nullptr || wiredList != list) {
        throw Bug("Reachability search not activated since its list was made");
    }
}

bool ReachabilityFilter::put(GlobalState* state) {
    // A STOP left over from an earlier search is cleared, so this search runs.
    stop = false;
    requireChain();
    if (state != nullptr) {
        // A new start state clears the list. A null state resumes from the current list, and with
        // reuse it first re-expands the passed states.
        startFrom(state);
    } else if (expansionEntry != nullptr) {
        expandPassed();
    }
    GlobalStateReference* waiting = nullptr;
    // The answer is always true, whether the search ended by exhausting the list or by STOP.
    while (!stop && list->get(waiting)) {
        expandWaiting(waiting);
    }
    return true;
}

void ReachabilityFilter::keepStartState(const GlobalState* state) {
    // The clone is made before the old copy is given back. If cloning throws, the previous start
    // state stays, and passing the kept start state itself still works.
    GlobalState* copy = state->clone();
    if (startState != nullptr) {
        startState->giveBack();
    }
    startState = copy;
}

void ReachabilityFilter::startFrom(GlobalState* state) {
    list->clear();
    keepStartState(state);
    GlobalState* start = state->clone();
    // The start clone enters at the delay stage with storeFlag 1, so it passes the delay,
    // reduction, normalisation and fork stages as a successor would, but skips the transition
    // stage.
    start->storeFlag = 1;
    delayStage->put(start);
}

void ReachabilityFilter::expandPassed() {
    // The unique_ptr owns the enumerator and deletes it on every exit, including a throw from
    // expansionEntry.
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
        // newState provides the storage, which getState then fills from the reference.
        state.reset(system->newState());
        waiting->getState(state.get());
    } catch (...) {
        // The reference must end even when its state could not be read.
        waiting->finish(false);
        throw;
    }
    // finish is told whether the read state's storeFlag is 0, and the state then goes to entry in
    // either case.
    waiting->finish(state->storeFlag == 0);
    entry->put(state.take());
}

ReachabilityFilter* makeReachabilityFilter(const FilterConfiguration& configuration) {
    return new ReachabilityFilter(configuration);
}
