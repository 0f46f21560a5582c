// Activation of models in turn (the process-wide tables, the diagram package,
// the published settings), failed activations, and the set-up operations:
// cost functions, list factories, transitions and successors.
#include "tests/server/checker/checker_fixture.h"

#include "diagrams/cdd.h"
#include "engine/search/filter_configuration.h"
#include "engine/search/sorting_random_filter.h"
#include "engine/stores/passed_list.h"
#include "engine/stores/passed_waiting_list.h"
#include "engine/stores/store_choice.h"
#include "engine/trace/one_step_trace.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/edge.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/variable_info.h"
#include "server/checker/choose_stores.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace checker_test;

namespace {

// s can be left only through s -> u: its invariant x <= 2 rules out the guard x >= 3 on s -> t,
// and s -> u sets a to 1.
const char* const MODEL_A =
    "clock x;\n"
    "int[0,2] a;\n"
    "process P() { state s { x <= 2 }, t, u; init s;\n"
    "  trans s -> t { guard x >= 3; }, s -> u { guard x >= 1; assign a = 1; }; }\n"
    "system P;\n";
// Q and R synchronise on go, so R reaches r only while Q moves to v; after that neither process
// has an edge.
const char* const MODEL_B = "clock y, z;\n"
                            "int b, c;\n"
                            "chan go;\n"
                            "process Q() { state u, v; init u; trans u -> v { sync go!; }; }\n"
                            "process R() { state w, r; init w; trans w -> r { sync go?; }; }\n"
                            "system Q, R;\n";

// Clock names in table order, so the tables of two activations of the same model can be compared.
std::vector<std::string> clockNames() {
    std::vector<std::string> names;
    for (const ClockEntry& e : ClockInfo::entries()) {
        names.push_back(e.name);
    }
    return names;
}

std::vector<std::string> variableNames(const VariableInfo& table) {
    std::vector<std::string> names;
    for (const VariableEntry& e : table.entries()) {
        names.push_back(e.name);
    }
    return names;
}

// What the process-wide state looks like when no model is active: no active checker, empty clock
// and variable tables, no tau clock, and the diagram package down.
void expectNothingActive() {
    EXPECT_EQ(nullptr, TivaneSystem::getActive());
    EXPECT_EQ(0u, ClockInfo::size());
    EXPECT_EQ(0, integerVariables.size());
    EXPECT_EQ(0, metaVariables.size());
    EXPECT_EQ(-1, tauClockIndex);
    EXPECT_FALSE(cdd::cddIsInitialised());
}

TEST(CheckerActivation, ModelsInTurnOwnTheTables) {
    // Loading a model activates nothing; a model is activated only when a checker is constructed
    // for it.
    auto modelA = loadModel(MODEL_A);
    auto modelB = loadModel(MODEL_B);
    // The third makeOptions argument selects what the assertions show: 3 gives the Fastest trace
    // with a "#tau" clock and tauCost, 2 the Shortest trace with the "#depth" meta variable and
    // depthCost, and 1 no infimum cost.
    ModelCheckerHandle a(new ModelChecker(modelA.get(), makeOptions(0, 0, 3)));
    std::vector<std::string> clocksA = clockNames();
    std::vector<std::string> integersA = variableNames(integerVariables);
    ASSERT_EQ(3u, clocksA.size());
    EXPECT_EQ("#tau", clocksA.back());
    EXPECT_EQ(2, tauClockIndex);
    EXPECT_EQ('T', check(*a, "E<> P.u && a == 1"));
    SystemHandle oldSystemA = a->getSystem();

    // Constructing B activates it at once: the tables now hold B's clocks and no tau, plus
    // "#depth", with depthCost as the published cost function.
    ModelCheckerHandle b(new ModelChecker(modelB.get(), makeOptions(1, 0, 2)));
    EXPECT_EQ(b.get(), TivaneSystem::getActive());
    EXPECT_EQ(3u, ClockInfo::size());
    EXPECT_EQ(-1, tauClockIndex);
    EXPECT_GE(metaVariables.find("#depth"), 0);
    EXPECT_EQ(&depthCost, GlobalState::getCostFunction());
    EXPECT_EQ(b->getSystem().get(), TivaneSystem::getActive()->getSystem().get());
    EXPECT_EQ(TraceKind::Shortest, b->getOptions().trace);
    EXPECT_EQ('T', check(*b, "E<> R.r"));

    // A again: built afresh, its tables alone, its settings published.
    SystemHandle systemA = a->getSystem();
    EXPECT_EQ(a.get(), TivaneSystem::getActive());
    // Calling getSystem on the inactive checker reactivates it and builds a new System, so the
    // handle taken before B no longer matches.
    EXPECT_NE(oldSystemA.get(), systemA.get());
    // The rebuild produces the same clock and integer tables, in the same order, as A's first
    // activation.
    EXPECT_EQ(clocksA, clockNames());
    EXPECT_EQ(integersA, variableNames(integerVariables));
    EXPECT_EQ(2, tauClockIndex);
    // The cost function and depth index that B published are withdrawn once A is active again.
    EXPECT_EQ(nullptr, GlobalState::getCostFunction());
    EXPECT_EQ(-1, depthVariableIndex());
    EXPECT_EQ(systemA.get(), TivaneSystem::getActive()->getSystem().get());
    EXPECT_EQ(TraceKind::Fastest, a->getOptions().trace);
    // Nothing of the old System is held or in use any more.
    EXPECT_EQ(1, oldSystemA->getRefCount());
    EXPECT_EQ(oldSystemA->getBlockCount(), oldSystemA->getFreeCount());
    EXPECT_EQ('T', check(*a, "E<> P.u && a == 1"));
    // The search starts from a state of the rebuilt System, not the old one.
    EXPECT_EQ(systemA.get(), a->getSearchStartState()->system);

    // Destroying the inactive checker leaves the active one's settings.
    b = nullptr;
    EXPECT_EQ(systemA.get(), TivaneSystem::getActive()->getSystem().get());
    EXPECT_EQ(a.get(), TivaneSystem::getActive());
    // Releasing the last checker leaves nothing active and clears every table, while the System
    // handle held here outlives it with all its blocks free.
    a = nullptr;
    EXPECT_EQ(nullptr, TivaneSystem::getActive());
    expectNothingActive();
    EXPECT_EQ(systemA->getBlockCount(), systemA->getFreeCount());
}

// Kept searches over deadlock formulas hold diagrams: they go before the
// diagram package is shut down when another model is activated.
TEST(CheckerActivation, DeadlockSearchesAcrossActivations) {
    auto modelA = loadModel(MODEL_A);
    auto modelB = loadModel(MODEL_B);
    ModelCheckerHandle a(new ModelChecker(modelA.get(), makeOptions(0, 0, 1, true)));
    EXPECT_EQ('T', check(*a, "E<> deadlock"));
    ModelCheckerHandle b(new ModelChecker(modelB.get(), makeOptions(0, 0, 1, true)));
    EXPECT_EQ('T', check(*b, "E<> deadlock && R.r"));
    // Checking A again reactivates it; wasReused is false, so the search kept from A's first check
    // was not carried across B's activation.
    EXPECT_EQ('T', check(*a, "E<> deadlock"));
    EXPECT_FALSE(a->wasReused());
    // R is in w only in the start state, where Q and R can still synchronise on go, so no deadlock
    // state has R in w.
    EXPECT_EQ('F', check(*b, "E<> deadlock && R.w"));
}

TEST(CheckerActivation, FailedActivationsLeaveNothingActive) {
    auto good = loadModel(MODEL_A);
    ModelCheckerHandle a(new ModelChecker(good.get(), makeOptions(0, 0, 0)));
    // Each text is meant to be refused, either when loaded or when activated: a division by zero
    // in a constant, an initial value outside int[0,1], and an invariant with a very large
    // constant.
    const char* const broken[] = {
        "const int K = 1 / 0;\nint i = K;\nprocess P() { state s; init s; }\nsystem P;\n",
        "int[0,1] i = 2;\nprocess P() { state s; init s; }\nsystem P;\n",
        "clock x;\nconst int BIG = 2000000000;\n"
        "process P() { state s { x <= BIG }; init s; }\nsystem P;\n",
    };
    int refused = 0;
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        std::unique_ptr<ZELK::TimedAutomataSystem> model;
        try {
            model = loadModel(text);
        } catch (const std::runtime_error&) {
            // A model the loader refuses is not counted; at least two of the three must be refused
            // at activation.
            continue; // refused while loading: nothing to activate
        }
        try {
            ModelCheckerHandle c(new ModelChecker(model.get(), makeOptions(0, 0, 0)));
            ADD_FAILURE() << "activated";
        } catch (const UnsupportedError&) {
            ++refused;
        } catch (const CannotEvaluateExpression&) {
            ++refused;
        } catch (const RuntimeError&) {
            ++refused;
        }
        // After a refused activation nothing is active, A included, even though A was active
        // before the attempt.
        expectNothingActive();
    }
    EXPECT_GE(refused, 2);
    // A diagram package set up by someone else is a fault of the program.
    ASSERT_EQ(0, cdd::cddInitPackage(64, 100, 100));
    EXPECT_THROW(ModelCheckerHandle(new ModelChecker(good.get(), makeOptions(0, 0, 0))), Bug);
    EXPECT_EQ(nullptr, TivaneSystem::getActive());
    cdd::cddShutdownPackage();
    // Once the foreign package is shut down, A can still be reactivated and checked.
    EXPECT_EQ('T', check(*a, "E<> P.u"));
}

TEST(CheckerActivation, CostFunctions) {
    auto model = loadModel(MODEL_A);
    {
        ModelCheckerHandle fastest(new ModelChecker(model.get(), makeOptions(0, 0, 3)));
        // Fastest traces use tauCost as the infimum cost, which reads tau's lower bound from entry
        // (0, tau).
        EXPECT_EQ(&tauCost, fastest->getInfimumCost());
        GlobalState* state = fastest->getInitialState();
        // In the initial state tau is 0, so the cost is 0.
        EXPECT_EQ(0, tauCost(state));
        state->zone->at(0, static_cast<uint32_t>(tauClockIndex)) = -7; // 0 - tau <= -4
        EXPECT_EQ(4, tauCost(state));
        state->zone->at(0, static_cast<uint32_t>(tauClockIndex)) = -8; // 0 - tau < -4
        // A strict bound tau > 4 still costs 4: the infimum does not depend on strictness.
        EXPECT_EQ(4, tauCost(state));
        state->giveBack();
    }
    ModelCheckerHandle shortest(new ModelChecker(model.get(), makeOptions(0, 0, 2)));
    EXPECT_EQ(&depthCost, shortest->getInfimumCost());
    // Shortest traces use depthCost both as the infimum cost and as the pruning cost, and
    // depthCost reads the "#depth" meta variable.
    EXPECT_EQ(&depthCost, shortest->getPruningCost());
    EXPECT_EQ(metaVariables.lookup("#depth").index, depthVariableIndex());
    GlobalState* start = shortest->getInitialState();
    EXPECT_EQ(0, depthCost(start));
    // After the delay and the invariant check, x lies in [0, 2], where only s -> u (x >= 1) is
    // enabled.
    start->delay();
    ASSERT_TRUE(shortest->getSystem()->checkInvariants(start));
    std::vector<TivaneSystem::Pair> pairs;
    shortest->getTransitions(start, pairs);
    ASSERT_EQ(1u, pairs.size());
    GlobalState* next =
        shortest->getSuccessor(start, ObjectHandle<Trace>(new OneStepTrace(pairs[0].second)));
    ASSERT_NE(nullptr, next);
    // One step deeper gives depth 1, and the successor keeps that value as its cost.
    EXPECT_EQ(1, depthCost(next));
    EXPECT_EQ(1, next->getCost());
    next->giveBack();
    // Each pair's state belongs to the caller and is given back like any other state.
    pairs[0].first->giveBack();
    start->giveBack();
    ModelCheckerHandle plain(new ModelChecker(model.get(), makeOptions(0, 0, 1)));
    // With no trace kind that needs one, there is no infimum cost and no depth variable.
    EXPECT_EQ(nullptr, plain->getInfimumCost());
    EXPECT_EQ(-1, depthVariableIndex());
}

TEST(CheckerActivation, TransitionsAndSuccessors) {
    auto model = loadModel(MODEL_A);
    ModelCheckerHandle checker(new ModelChecker(model.get(), makeOptions(0, 0, 0)));
    SystemHandle system = checker->getSystem();
    GlobalState* start = checker->getInitialState();
    std::vector<TivaneSystem::Pair> pairs;
    // Undelayed, x is 0: neither guard can be met.
    checker->getTransitions(start, pairs);
    EXPECT_TRUE(pairs.empty());
    start->delay();
    ASSERT_TRUE(system->checkInvariants(start));
    GlobalState* before = start->clone();
    checker->getTransitions(start, pairs);
    ASSERT_EQ(1u, pairs.size());
    // getTransitions must leave the source state unchanged.
    EXPECT_TRUE(start->equals(before));
    EXPECT_EQ("u", pairs[0].second[0]->target->name);
    EXPECT_EQ(-1, pairs[0].first->zone->at(0, 1)); // x >= 1
    EXPECT_EQ(5, pairs[0].first->zone->at(1, 0));  // x <= 2

    // The successor follows the pair's edge tuple: it ends in location u with a set to 1 by the
    // assignment.
    GlobalState* successor =
        checker->getSuccessor(start, ObjectHandle<Trace>(new OneStepTrace(pairs[0].second)));
    ASSERT_NE(nullptr, successor);
    EXPECT_EQ("u", successor->locations()[0]->name);
    EXPECT_EQ(1, successor->getIntegers()[0]);
    successor->giveBack();

    Process* process = system->getProcess(0);
    Edge* toT = nullptr;
    for (const EdgeHandle& e : process->getEdges()) {
        if (e->target->name == "t") {
            toT = e.get();
        }
    }
    ASSERT_NE(nullptr, toT);
    // The tuple holds the single edge to t and ends with nullptr.
    Edge* tuple[] = {toT, nullptr};
    // The guard x >= 3 on s -> t cannot hold under the invariant x <= 2, so no successor exists.
    EXPECT_EQ(nullptr, checker->getSuccessor(start, ObjectHandle<Trace>(new OneStepTrace(
                                                        ConstEdgeArray::intern(tuple)))));

    std::vector<GlobalState*> states;
    // Starting from the undelayed copy, the one-step trace yields two states: the start in s and
    // the successor in u.
    checker->collectTraceStates(ObjectHandle<Trace>(new OneStepTrace(pairs[0].second)), before,
                                states);
    ASSERT_EQ(2u, states.size());
    EXPECT_EQ("s", states[0]->locations()[0]->name);
    EXPECT_EQ("u", states[1]->locations()[0]->name);
    for (GlobalState* s : states) {
        s->giveBack();
    }
    pairs[0].first->giveBack();
    before->giveBack();
    start->giveBack();
    // With every state given back, releasing the checker must leave every block of the System
    // free.
    checker = nullptr;
    EXPECT_EQ(system->getBlockCount(), system->getFreeCount());
}

TEST(CheckerActivation, ListFactoriesFollowTheOptions) {
    auto model = loadModel(MODEL_A);
    // With order 2 the configuration creates a RandomSortingFilter for "sorting-filter"; with
    // order 0 it does not.
    ModelCheckerHandle random(new ModelChecker(model.get(), makeOptions(0, 2, 0)));
    std::unique_ptr<pipeline::Connectable> sorting(
        random->getConfiguration().create("sorting-filter"));
    EXPECT_NE(nullptr, dynamic_cast<RandomSortingFilter*>(sorting.get()));
    ModelCheckerHandle plain(new ModelChecker(model.get(), makeOptions(0, 0, 0)));
    std::unique_ptr<pipeline::Connectable> none(plain->getConfiguration().create("sorting-filter"));
    EXPECT_EQ(nullptr, dynamic_cast<RandomSortingFilter*>(none.get()));

    const std::list<ProgressMeasure>& measures = plain->getSystem()->getProgressMeasures();
    // Each representation from 0 to 3, combined with each order from 0 to 2, must yield both a
    // passed-waiting list and a passed list.
    for (int representation = 0; representation <= 3; ++representation) {
        for (int order = 0; order <= 2; ++order) {
            StoreChoice choice = chooseStores(makeOptions(representation, order, 0));
            std::unique_ptr<PassedWaitingList> list(makePassedWaitingList(choice, measures));
            EXPECT_NE(nullptr, list.get());
            std::unique_ptr<PassedList> passed(makePassedList(choice));
            EXPECT_NE(nullptr, passed.get());
        }
    }
    struct Refused {
        int representation;
        int order;
        const char* message;
    };
    // Representations 16 and -1 and order 3 fall outside those ranges and throw Bug with exactly
    // these messages.
    for (Refused r :
         {Refused{16, 0, "Representation not supported"},
          Refused{-1, 0, "Representation not supported"}, Refused{0, 3, "Order not supported"}}) {
        try {
            delete makePassedWaitingList(chooseStores(makeOptions(r.representation, r.order, 0)),
                                         measures);
            ADD_FAILURE() << r.message;
        } catch (const Bug& e) {
            EXPECT_STREQ(r.message, e.what());
        }
    }
    // Representation 4 is refused with Bug when a passed list is made.
    EXPECT_THROW(delete makePassedList(chooseStores(makeOptions(4, 0, 0))), Bug);
}

} // namespace
