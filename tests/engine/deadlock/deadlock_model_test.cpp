/*
 * Tests the deadlock formula on small models given as text. Loaded builds a model, restarts the
 * diagram package over the model's clock table and installs the deadlock formula factory, undoing
 * these in reverse in its destructor. Its delayed and successor helpers step states as the delay
 * and successor stages do. The tests check several things: deadlock evaluation and restriction
 * respect source invariants and either conjunction order, an interval limit failure becomes a
 * refusal that holds no states, and checkTransition rejects malformed edge tuples. Each test gives
 * back every state it takes, and statesOut confirms the count.
 */
#include "diagrams/cdd.h"
#include "engine/deadlock/deadlock_expr.h"
#include "engine/step/delay_filter.h"
#include "engine/step/successor_filter.h"
#include "engine/step/transition_check.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "runtime/model/exceptions.h"
#include "runtime/query/and_expr.h"
#include "runtime/query/deadlock_formula.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

namespace {

// A model text built and activated as far as the stages need: processes
// analysed, the diagram package started over the clock table, the deadlock
// factory installed.
class Loaded {
  public:
    explicit Loaded(const std::string& text) {
        // The factory is installed before the model text is read.
        setDeadlockFormulaFactory(makeDeadlockFormula);
        model = RuntimeModel::fromText(text);
        model->system->analyseProcesses();
        // The package is restarted after the model is analysed, so ClockInfo::size() gives this
        // model's clock count.
        cdd::cddShutdownPackage();
        cdd::cddInitPackage(64, 10000, 10000);
        cdd::cddAddClocks(static_cast<int>(ClockInfo::size()));
    }
    ~Loaded() {
        // The model is released before the package shuts down and the factory is cleared last.
        model.reset();
        cdd::cddShutdownPackage();
        setDeadlockFormulaFactory(nullptr);
    }
    // Copying is deleted because a second destructor would shut the package down again and clear
    // the factory twice.
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    System& system() { return *model->system; }
    Edge* edge(int p, int k) { return system().getProcess(p)->edges[static_cast<size_t>(k)].get(); }
    // States in use are the blocks handed out minus the free ones.
    uint32_t statesOut() { return system().getBlockCount() - system().getFreeCount(); }

    // The state delayed as the delay stage does; null when its invariants fail.
    GlobalState* delayed(GlobalState* s) {
        // Time passes only when it can; the invariants are checked either way, and a failing state
        // goes back to its pool.
        if (timeCanPass(s)) {
            s->delay();
        }
        if (!system().checkInvariants(s)) {
            s->giveBack();
            return nullptr;
        }
        return s;
    }

    // The delayed successor of a delayed state along the one-edge tuple.
    GlobalState* successor(GlobalState* s, Edge* e) {
        // A local sink records only the first state of the item it receives.
        class Take : public pipeline::PureSink<TransitionItem> {
          public:
            bool put(TransitionItem* item) override {
                taken = item->first;
                return true;
            }
            GlobalState* taken = nullptr;
        } take;
        NewSuccessorFilter successors;
        successors.setSink(&take);
        // The filter receives the system as a setting before its first put.
        settings::send(successors, settings::SYSTEM, &system());
        // The tuple holds one edge and ends with null.
        Edge* tuple[2] = {e, nullptr};
        TransitionItem item(s, ConstEdgeArray::intern(tuple));
        successors.put(&item);
        // When the filter emits nothing, no successor exists and null is returned.
        return take.taken == nullptr ? nullptr : delayed(take.taken);
    }

    std::unique_ptr<RuntimeModel> model;
};

void releaseAll(std::list<GlobalState*>& states) {
    for (GlobalState* s : states) {
        s->giveBack();
    }
    states.clear();
}

TEST(DeadlockModel, WaitingInTheSourceKeepsItsInvariant) {
    Loaded m("clock x, y;\n"
             "process P() { state I { y <= 5 }, A { x <= 5 }, B; init I;\n"
             "  trans I -> A { assign x = 0; }, A -> B { guard y >= 8; assign x = 0; },\n"
             "        B -> B { }; }\n"
             "system P;\n");
    // x is reset on entering A while y is at most 5, so y - x lies between 0 and 5 in A.
    GlobalState* atA = m.successor(m.delayed(m.system().getInitialState()), m.edge(0, 0));
    ASSERT_NE(atA, nullptr);
    const TCTLExpressionHandle deadlock = makeDeadlockFormula(m.system());
    EXPECT_TRUE(deadlock->evaluate(atA));
    // Restriction works on a clone, since atA is still needed below.
    std::list<GlobalState*> parts{atA->clone()};
    deadlock->restrictStates(parts);
    ASSERT_FALSE(parts.empty());
    for (GlobalState* part : parts) {
        // y - x < 3: from there y >= 8 needs x > 5.
        EXPECT_LE(part->zone->at(2, 1), makeRawBound(3, true));
    }
    releaseAll(parts);
    // A point with y - x = 3 can wait until x = 5, y = 8 and go.
    GlobalState* three = atA->clone();
    // The two constraints bound y - x above and below by 3, leaving exactly y - x = 3.
    const Constraint at3[2] = {{2, 1, makeRawBound(3, false)}, {1, 2, makeRawBound(-3, false)}};
    ASSERT_TRUE(region::constrain(three->zone, at3, 2));
    EXPECT_FALSE(deadlock->evaluate(three));
    three->giveBack();
    atA->giveBack();
    EXPECT_EQ(m.statesOut(), 0u);
}

TEST(DeadlockModel, NegationHoldsWhereSomeValuationLives) {
    Loaded m("clock x;\n"
             "process P() { state L; init L; trans L -> L { guard x <= 3; assign x = 0; }; }\n"
             "system P;\n");
    // After delay x is unbounded, and past 3 the self-loop is disabled.
    GlobalState* s = m.delayed(m.system().getInitialState());
    const TCTLExpressionHandle deadlock = makeDeadlockFormula(m.system());
    EXPECT_TRUE(deadlock->evaluate(s));
    EXPECT_TRUE(deadlock->negate()->evaluate(s)); // A[] deadlock must not hold
    s->giveBack();
}

TEST(DeadlockModel, ConjunctionsRestrictExactlyInEitherOrder) {
    Loaded m("clock x;\n"
             "process P() { state L, M; init L; trans L -> M { guard x <= 3; }, M -> M { }; }\n"
             "system P;\n");
    // The query grammar makes "deadlock" an atom; here the atom is made directly.
    const TCTLExpressionHandle deadlock = makeDeadlockFormula(m.system());
    // Each conjunction is built in both orders. Only x < 2, where the edge is enabled, must leave
    // nothing.
    for (const char* text :
         {"deadlock && x < 2", "x < 2 && deadlock", "deadlock && x > 4", "x > 4 && deadlock"}) {
        const std::string t(text);
        const TCTLExpressionHandle clock =
            m.model->query(t.find("x < 2") != std::string::npos ? "x < 2" : "x > 4");
        // rfind from 0 tests whether the text starts with deadlock, which then becomes the left
        // operand.
        const TCTLExpressionHandle query = t.rfind("deadlock", 0) == 0
                                               ? makeAndExpr(deadlock, clock)
                                               : makeAndExpr(clock, deadlock);
        std::list<GlobalState*> states{m.delayed(m.system().getInitialState())};
        query->restrictStates(states);
        EXPECT_EQ(states.empty(), std::string(text).find("x < 2") != std::string::npos) << text;
        for (GlobalState* s : states) {
            // Under x > 4 the remaining states keep that bound in their zone.
            EXPECT_LE(s->zone->at(0, 1), makeRawBound(-4, true)) << text; // x > 4
        }
        releaseAll(states);
    }
    EXPECT_EQ(m.statesOut(), 0u);
}

TEST(DeadlockModel, TooManyIntervalsIsARefusal) {
    std::string text = "clock x;\n"
                       "process P() { state A { x <= 200 }, U, B; urgent U; init A;\n"
                       "  trans A -> U { }";
    for (int k = 0; k < 40; ++k) {
        // The 40 guards x == 0, 5, ..., 195 split the clock's line into 40 points and 41 gaps, 81
        // intervals in all.
        text += ", U -> B { guard x == " + std::to_string(5 * k) + "; }";
    }
    text += "; }\nsystem P;\n";
    Loaded m(text);
    GlobalState* atU = m.successor(m.delayed(m.system().getInitialState()), m.edge(0, 0));
    ASSERT_NE(atU, nullptr);
    const TCTLExpressionHandle deadlock = makeDeadlockFormula(m.system());
    // The count is taken before the check so the refusal can be shown to hold no extra states.
    const uint32_t out = m.statesOut();
    try {
        deadlock->evaluate(atU);
        FAIL() << "no refusal";
    } catch (const UnsupportedError& e) {
        EXPECT_STREQ(e.what(), "Deadlock check exceeds the diagram interval limit");
    }
    EXPECT_EQ(m.statesOut(), out);
    atU->giveBack();
    // The next check works.
    GlobalState* s = m.delayed(m.system().getInitialState());
    // The initial state at A can take A -> U, so it is not a deadlock.
    EXPECT_FALSE(deadlock->evaluate(s));
    s->giveBack();
    EXPECT_EQ(m.statesOut(), 0u);
}

TEST(DeadlockModel, ClientTuplesAreCheckedBeforeTheyAreReplayed) {
    Loaded m(
        "int i; chan c;\n"
        "process P() { state s; init s; trans s -> s { guard i == 1; }, s -> s { sync c!; }; }\n"
        "process Q() { state q; init q; trans q -> q { sync c?; }; }\n"
        "system P, Q;\n");
    // The state is not delayed; checkTransition gets the tuple and the number of its edges to
    // read.
    GlobalState* s = m.system().getInitialState();
    Edge* tuple[2] = {m.edge(0, 0), m.edge(0, 1)};
    EXPECT_EQ(checkTransition(s, tuple, 1).status, TransitionStatus::NotEnabled); // i == 1 at 0
    EXPECT_EQ(checkTransition(s, tuple, 2).status, TransitionStatus::Refused); // one process twice
    EXPECT_EQ(checkTransition(s, tuple, 0).status, TransitionStatus::Refused); // no edge
    tuple[0] = m.edge(0, 1);
    EXPECT_EQ(checkTransition(s, tuple, 1).status,
              TransitionStatus::Refused); // a binary send alone
    tuple[1] = m.edge(1, 0);
    // The send paired with its receive from the other process is enabled.
    EXPECT_EQ(checkTransition(s, tuple, 2).status, TransitionStatus::Enabled);
    s->getIntegers()[0] = 1;
    tuple[0] = m.edge(0, 0);
    EXPECT_EQ(checkTransition(s, tuple, 1).status, TransitionStatus::Enabled);
    s->giveBack();
}

} // namespace
