/*
 * Exercises the model-level parts of the state runtime: guard, invariant and update evaluation on
 * edges and locations, prioritised transition tuples, committed, urgent and store location
 * queries, the chained after-update expression with its depth counter, the visitor walk order, and
 * the search for an enabled urgent synchronisation. Each test declares global clock, integer and
 * channel tables and builds a fixture::Network. It calls finish, and analyseProcesses where
 * location or channel analysis is needed, before taking the initial state, and it gives every
 * state back. Test doubles from doubles:: supply expressions that yield a value, fail with a
 * message or count their evaluations. Stderr is captured to check the diagnostic lines exactly.
 */
#include "runtime/expressions/comma_expression.h"
#include "runtime/model/channel_info.h"
#include "runtime/model/diagnostics.h"
#include "runtime/model/model_visitor.h"
#include "runtime/state/prioritised_transition.h"
#include "tests/support/model_network.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

class SystemTest : public ::testing::Test {
  protected:
    // The tables and the diagnosticsEnabled flag are process-wide, so both are cleared before and
    // after every test; otherwise one test's channels or diagnostics setting would leak into the
    // next.
    void SetUp() override {
        fixture::resetTables();
        diagnosticsEnabled = false;
    }
    void TearDown() override {
        fixture::resetTables();
        diagnosticsEnabled = false;
    }
};

TEST_F(SystemTest, GuardFailuresAreFalseAndReportedOnlyWithDiagnostics) {
    fixture::declareClocks(1);
    fixture::Network network({2});
    Edge* edge = network.addEdge(0, 0, 1);
    // The data guard and the clock-guard formula fail with distinct messages, so the captured text
    // shows that each evaluation path reports its own failure, the data guard first.
    edge->setGuard(doubles::failing("Division by zero at line 4"),
                   doubles::failingFormula("Negative shift at line 5"), "x / 0");
    network.finish();
    GlobalState* s = network.system->getInitialState();
    // Runs once silent and once with diagnostics: the return value stays false either way, and
    // only the stderr text depends on the flag.
    for (bool diagnostics : {false, true}) {
        diagnosticsEnabled = diagnostics;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(edge->evaluateDataGuard(s));
        EXPECT_FALSE(edge->applyClockGuard(s));
        const std::string text = testing::internal::GetCapturedStderr();
        EXPECT_EQ(text, diagnostics ? "Cannot evaluate guard: Division by zero at line 4\n"
                                      "Cannot evaluate guard: Negative shift at line 5\n"
                                    : "");
    }
    // A prioritised transition fails silently.
    Edge* tuple[2] = {edge, nullptr};
    // The loop ends with diagnosticsEnabled still true, so the empty stderr below shows that the
    // transition suppresses the message itself rather than relying on the flag. The tuple is a
    // null-terminated array of edges.
    PrioritisedTransition transition(tuple);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(transition.applyClockGuards(s));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Releases the transition's own copy of the tuple; the state is given back separately.
    transition.giveBack();
    // Update failures pass through.
    edge->setUpdate(doubles::failing("Out of range at line 6"), "x = 9");
    // Unlike guards, which turn a failure into false, a failing update reaches the caller as an
    // exception.
    EXPECT_THROW(edge->applyUpdate(s), CannotEvaluateExpression);
    s->giveBack();
}

TEST_F(SystemTest, PrioritisedTransitionsCopyTheTupleAndShareItShallowly) {
    fixture::declareClocks(2);
    fixture::Network network({2});
    Edge* first = network.addEdge(0, 0, 1);
    Edge* second = network.addEdge(0, 1, 0);
    second->setGuard(doubles::value(1), doubles::constraints({{1, 0, makeRawBound(3, false)}}),
                     "x <= 3");
    network.finish();
    Edge* scratch[3] = {first, second, nullptr};
    // The constructor copies the null-terminated tuple, so clearing scratch[0] afterwards leaves
    // a's first edge intact.
    PrioritisedTransition a(scratch);
    scratch[0] = nullptr;
    EXPECT_EQ(a.getEdges()[0], first);
    EXPECT_EQ(a.getPriority(), 0);
    // Copying is shallow: b points at the same edge array as a, which is why only one of them is
    // given back below.
    PrioritisedTransition b = a;
    EXPECT_EQ(b.getEdges(), a.getEdges());
    // Both have priority 0, so neither is higher than the other.
    EXPECT_FALSE(PrioritisedTransition::higherPriority(a, b));
    GlobalState* s = network.system->getInitialState();
    // Delay lifts the upper bounds so that the guard x <= 3 has something to narrow; first has no
    // guard set, and second contributes the bound at zone entry (1, 0).
    s->delay();
    EXPECT_TRUE(a.applyClockGuards(s));
    EXPECT_EQ(s->zone->at(1, 0), makeRawBound(3, false)) << "guards narrow the zone";
    b.giveBack(); // frees the array for both copies (ASan reports a second free)
    Edge* none[1] = {nullptr};
    PrioritisedTransition empty(none);
    // A tuple holding only the terminator applies no guards and succeeds.
    EXPECT_TRUE(empty.applyClockGuards(s));
    empty.giveBack();
    s->giveBack();
}

TEST_F(SystemTest, InvariantsNarrowTheZoneAndFailuresViolateThem) {
    fixture::declareClocks(2);
    fixture::Network network({1, 1});
    // The invariant bounds clock 1 against the reference clock 0 at entry (1, 0); false in
    // makeRawBound goes with the non-strict "<=" in the text.
    network.location(0, 0)->setInvariant(doubles::constraints({{1, 0, makeRawBound(4, false)}}),
                                         "x <= 4");
    network.finish();
    GlobalState* s = network.system->getInitialState();
    s->delay();
    const Constraint upTo10{1, 0, makeRawBound(10, false)};
    // The zone is first opened by delay and then cut at 10, so the tighter invariant bound of 4 is
    // what checkInvariants must leave at (1, 0).
    ASSERT_TRUE(s->constrain(&upTo10, 1));
    EXPECT_TRUE(network.system->checkInvariants(s));
    EXPECT_EQ(s->zone->at(1, 0), makeRawBound(4, false));

    // Process 1's location now has an invariant that cannot be evaluated; checkInvariants reports
    // it and answers false, treating the failure as a violation.
    network.location(1, 0)->setInvariant(doubles::failingFormula("Bad index at line 9"), "a[i]");
    diagnosticsEnabled = true;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(network.system->checkInvariants(s));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cannot evaluate invariant: Bad index at line 9\n");
    s->giveBack();
}

TEST_F(SystemTest, CommittedUrgentAndStoreLocations) {
    fixture::declareClocks(1);
    fixture::Network network({2, 2});
    Edge* loop = network.addEdge(0, 0, 0); // location 0 of process 0 becomes a store location
    Edge* away = network.addEdge(1, 0, 1);
    // Process 1's location 1 is committed and process 0's location 1 is urgent; both processes
    // start in location 0, so the queries below begin at zero and false.
    network.location(1, 1)->committed = true;
    network.location(0, 1)->urgent = true;
    network.finish();
    // analyseProcesses is what marks store locations, so it must run before outsideStoreLocations
    // is asked.
    network.system->analyseProcesses();
    GlobalState* s = network.system->getInitialState();
    EXPECT_EQ(network.system->countCommitted(s), 0);
    EXPECT_FALSE(network.system->inUrgentLocation(s));
    Edge* both[3] = {loop, away, nullptr};
    Edge* onlyAway[2] = {away, nullptr};
    Edge* empty[1] = {nullptr};
    // A null or empty tuple answers false. While process 0 sits in its store location 0, a tuple
    // containing the loop edge answers false, and a tuple of process 1's edge alone answers true.
    EXPECT_FALSE(network.system->outsideStoreLocations(nullptr, s));
    EXPECT_FALSE(network.system->outsideStoreLocations(empty, s));
    EXPECT_FALSE(network.system->outsideStoreLocations(both, s));
    EXPECT_TRUE(network.system->outsideStoreLocations(onlyAway, s));
    // Moving both processes to location 1 makes one committed and one urgent; with process 0 out
    // of its store location, the tuple with the loop now answers true too.
    s->locations()[1] = network.location(1, 1);
    s->locations()[0] = network.location(0, 1);
    EXPECT_EQ(network.system->countCommitted(s), 1);
    EXPECT_TRUE(network.system->inUrgentLocation(s));
    EXPECT_TRUE(network.system->outsideStoreLocations(both, s));
    s->giveBack();
}

TEST_F(SystemTest, UpdatesChainAndTheDepthCounterIsAddedOnce) {
    fixture::declareClocks(1);
    fixture::declareIntegers(1);
    fixture::Network network({1});
    network.finish();
    System& system = *network.system;
    // Before any addAfterUpdate call the handle is null.
    EXPECT_TRUE(system.getAfterUpdate().isNull());
    system.addAfterUpdate(doubles::assignInteger(0, 3));
    system.addAfterUpdate(new doubles::FunctionExpression([](PublicState* p) {
        return p->getIntegers()[0] * 2; // sees the first update
    }));
    // The second call must not add a second meta variable: exactly one, "#depth", with the largest
    // int as its max.
    system.enableDepthCounter();
    system.enableDepthCounter();
    EXPECT_EQ(metaVariables.size(), 1);
    EXPECT_EQ(metaVariables.lookup("#depth").max, 0x7fffffff);
    GlobalState* s = system.getInitialState();
    // The chain runs the assignment, then the function, which reads the 3 and yields 6, then the
    // depth increment. The result is the increment's value 0, not 6, and the depth meta goes from
    // 0 to 1.
    EXPECT_EQ(system.getAfterUpdate()->evaluate(s), 0) << "the increment comes last";
    EXPECT_EQ(s->getIntegers()[0], 3);
    EXPECT_EQ(s->getMetaVariables()[0], 1);
    // Several after-updates are joined into one CommaExpression.
    EXPECT_NE(dynamic_cast<CommaExpression*>(system.getAfterUpdate().get()), nullptr);
    // Before-updates form a chain separate from the after-updates.
    system.addBeforeUpdate(doubles::value(8));
    EXPECT_EQ(system.getBeforeUpdate()->evaluate(s), 8);
    s->giveBack();
}

// Records the walk.
class WalkRecorder : public ModelVisitor {
  public:
    void visitSystem(System&) override { walk += "S"; }
    void visitProcess(Process& p) override { walk += "P" + std::to_string(p.index) + " "; }
    void visitLocation(ControlState& l) override { walk += "L" + std::to_string(l.id); }
    void visitEdge(Edge& e) override { walk += "E" + std::to_string(e.index); }
    // Accumulated markers: L with the location id, E with the edge index, P with the process index
    // and a space, and S for the system.
    std::string walk;
};

TEST_F(SystemTest, VisitorsWalkLocationsThenEdgesThenTheProcess) {
    fixture::declareClocks(1);
    fixture::Network network({2, 1});
    network.addEdge(0, 0, 1);
    network.addEdge(0, 1, 0);
    network.addEdge(1, 0, 0);
    network.finish();
    WalkRecorder recorder;
    network.system->accept(recorder);
    // Location ids run across the whole network, so process 1's location is L2, while edge indices
    // restart per process, so E0 appears again. Each process is visited after its locations and
    // edges, and the system comes last.
    EXPECT_EQ(recorder.walk, "L0L1E0E1P0 L2E0P1 S");
    // The base visitor's default hooks must let accept walk the whole model doing nothing.
    ModelVisitor silent;
    network.system->accept(silent);
}

// Reads the evaluation count kept by a counting test double; the reference dynamic_cast throws
// std::bad_cast if the expression is of any other kind.
int evaluationsOf(const ExpressionHandle& expression) {
    return dynamic_cast<const doubles::FunctionExpression&>(*expression).evaluations;
}

// Urgent synchronisation against a brute force over all pairs of edges.
// Every edge synchronises on one channel; a guard holds, fails or raises.
struct UrgentCase {
    // A positive id sends on channel |id| and a negative id receives, so a binary pair matches
    // when the ids are opposite; guard 0 is false, 1 is true and 2 fails.
    std::vector<std::vector<std::pair<int, int>>> edges; // per process: (signed id, guard)
};

// Reference answer: an urgent broadcast send whose guard holds is enough on its own; otherwise an
// urgent binary channel needs a sender and a receiver in two different processes whose guards both
// hold. A failing guard counts as false.
bool bruteUrgent(const UrgentCase& c) {
    auto guardHolds = [](int guard) { return guard == 1; };
    for (const auto& process : c.edges) {
        for (const auto& [id, guard] : process) {
            const ChannelEntry& channel = ChannelInfo::byId(std::abs(id));
            if (channel.urgent && channel.broadcast && id > 0 && guardHolds(guard)) {
                return true;
            }
        }
    }
    // Pairs take p < q, and since otherId == -id accepts either sign, both send and receive
    // directions between the two processes are covered. Two edges of one process never pair.
    for (size_t p = 0; p < c.edges.size(); ++p) {
        for (size_t q = p + 1; q < c.edges.size(); ++q) {
            for (const auto& [id, guard] : c.edges[p]) {
                for (const auto& [otherId, otherGuard] : c.edges[q]) {
                    const ChannelEntry& channel = ChannelInfo::byId(std::abs(id));
                    if (channel.urgent && !channel.broadcast && otherId == -id &&
                        guardHolds(guard) && guardHolds(otherGuard)) {
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

TEST_F(SystemTest, UrgentSynchronisationAgainstBruteForce) {
    fixture::declareClocks(1);
    // Channel ids follow insertion order starting at 1: 1 is a, 2 u, 3 v, 4 ub and 5 b, matching
    // the ids drawn below.
    ChannelInfo::addChannel(false, false, "a", 0);
    ChannelInfo::addChannel(true, false, "u", 0);
    ChannelInfo::addChannel(true, false, "v", 0);
    ChannelInfo::addChannel(true, true, "ub", 0);
    ChannelInfo::addChannel(false, true, "b", 0);
    // A fixed seed makes every round reproducible, so the round number printed on a failure can be
    // replayed.
    std::mt19937 random(7);
    int positives = 0;
    int reported = 0;
    diagnosticsEnabled = true;
    for (int round = 0; round < 2000; ++round) {
        UrgentCase c;
        // Each round has 1 to 4 processes of two locations each, and each process gets 0 to 2
        // edges from location 0 to 1 on a random channel id in ±1..5.
        const int processes = 1 + static_cast<int>(random() % 4);
        fixture::Network network(std::vector<int>(static_cast<size_t>(processes), 2));
        c.edges.resize(static_cast<size_t>(processes));
        std::vector<ExpressionHandle> raising;
        for (int p = 0; p < processes; ++p) {
            const int count = static_cast<int>(random() % 3);
            for (int k = 0; k < count; ++k) {
                const int id = (1 + static_cast<int>(random() % 5)) * (random() % 2 ? 1 : -1);
                const int guard = static_cast<int>(random() % 3); // 0 false, 1 true, 2 raises
                Edge* edge = network.addSyncEdge(p, 0, 1, id);
                // Only the raising guards are kept, so their evaluation counts give the exact
                // number of diagnostic lines to expect.
                ExpressionHandle data = guard == 2 ? doubles::failing("Division by zero at line 9")
                                                   : doubles::value(guard);
                if (guard == 2) {
                    raising.push_back(data);
                }
                // The clock guard always holds, so only the data guard decides whether an edge is
                // enabled.
                edge->setGuard(data, doubles::holds(), "");
                c.edges[static_cast<size_t>(p)].push_back({id, guard});
            }
        }
        network.finish();
        network.system->analyseProcesses();
        GlobalState* s = network.system->getInitialState();
        const bool expected = bruteUrgent(c);
        testing::internal::CaptureStderr();
        const bool answered = network.system->hasEnabledUrgentSync(s);
        const std::string text = testing::internal::GetCapturedStderr();
        ASSERT_EQ(answered, expected) << "round " << round;
        // One diagnostic line per evaluation of a raising guard, nothing else:
        // a guard failure counts as false and the search goes on.
        int evaluations = 0;
        // The expected text is built from how often the search actually evaluated each raising
        // guard, so the test does not assume how many times or in what order the search looks at
        // an edge.
        for (const ExpressionHandle& guard : raising) {
            evaluations += evaluationsOf(guard);
        }
        std::string lines;
        for (int k = 0; k < evaluations; ++k) {
            lines += "Cannot evaluate guard: Division by zero at line 9\n";
        }
        ASSERT_EQ(text, lines) << "round " << round;
        reported += evaluations;
        positives += expected ? 1 : 0;
        s->giveBack();
    }
    // These bounds check that the random cases are neither almost all true nor almost all false,
    // so both answers are exercised.
    EXPECT_GT(positives, 100);
    EXPECT_LT(positives, 1800);
    EXPECT_GT(reported, 100) << "raising guards were evaluated";
}

TEST_F(SystemTest, UrgentSynchronisationEdgeCases) {
    fixture::declareClocks(1);
    // No urgent channel: nothing is evaluated.
    ChannelInfo::addChannel(false, false, "a", 0);
    {
        fixture::Network network({1, 1});
        Edge* e = network.addSyncEdge(0, 0, 0, 1);
        // This guard would print "never" if it were evaluated; the empty stderr shows that no
        // guard is evaluated when no channel is urgent.
        e->setGuard(doubles::failing("never"), doubles::holds(), "");
        network.finish();
        network.system->analyseProcesses();
        GlobalState* s = network.system->getInitialState();
        diagnosticsEnabled = true;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(network.system->hasEnabledUrgentSync(s));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        s->giveBack();
    }
    // The channels are declared again from scratch, so that in the blocks below id 1 is u and id 2
    // is ub.
    fixture::resetTables();
    fixture::declareClocks(1);
    ChannelInfo::addChannel(true, false, "u", 0);
    ChannelInfo::addChannel(true, true, "ub", 0);
    {
        // A broadcast sender alone is enough; two senders on u are not.
        fixture::Network network({1, 1});
        // Both processes send on u and nothing receives, so only the ub broadcast edge can make
        // the answer true.
        network.addSyncEdge(0, 0, 0, 1);
        network.addSyncEdge(1, 0, 0, 1);
        Edge* broadcast = network.addSyncEdge(1, 0, 0, 2);
        broadcast->setGuard(doubles::value(0), doubles::holds(), "");
        network.finish();
        network.system->analyseProcesses();
        GlobalState* s = network.system->getInitialState();
        EXPECT_FALSE(network.system->hasEnabledUrgentSync(s));
        // Changing the guard after analyseProcesses takes effect on the next query without
        // analysing again.
        broadcast->setGuard(doubles::value(1), doubles::holds(), "");
        EXPECT_TRUE(network.system->hasEnabledUrgentSync(s));
        s->giveBack();
    }
    {
        // The sender's synchronisation is evaluated before its guard; a failing
        // one ends that edge with a message, and the next edge is tried.
        fixture::Network network({1, 1});
        Edge* broken = network.addSyncEdge(0, 0, 0, 1);
        // The synchronisation expression of this edge fails; process 0's second sender on u and
        // process 1's receiver still form an enabled pair, so the answer is true after exactly one
        // message.
        broken->setSynchronisation(doubles::failing("Bad channel index at line 2"), {1}, "c[i]!");
        const ExpressionHandle brokenGuard = doubles::value(1);
        broken->setGuard(brokenGuard, doubles::holds(), "");
        network.addSyncEdge(0, 0, 0, 1);
        network.addSyncEdge(1, 0, 0, -1);
        network.finish();
        network.system->analyseProcesses();
        GlobalState* s = network.system->getInitialState();
        diagnosticsEnabled = true;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(network.system->hasEnabledUrgentSync(s));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Cannot evaluate synchronisation: Bad channel index at line 2\n");
        EXPECT_EQ(evaluationsOf(brokenGuard), 0)
            << "the failing sync ends the edge before its guard";
        s->giveBack();
    }
    {
        // Pairs are taken with the first process before the second only: the
        // later process's edges are evaluated as partners, never as the first
        // edge of a pair.
        fixture::Network network({1, 1});
        // Process 0 holds the receiver and process 1 holds the sender, whose guard is false, so
        // each expression is evaluated exactly once and the answer is false.
        Edge* receiver = network.addSyncEdge(0, 0, 0, -1);
        Edge* sender = network.addSyncEdge(1, 0, 0, 1);
        const ExpressionHandle receiverSync = doubles::value(-1);
        const ExpressionHandle senderSync = doubles::value(1);
        const ExpressionHandle senderGuard = doubles::value(0);
        receiver->setSynchronisation(receiverSync, {-1}, "u?");
        sender->setSynchronisation(senderSync, {1}, "u!");
        sender->setGuard(senderGuard, doubles::holds(), "");
        network.finish();
        network.system->analyseProcesses();
        GlobalState* s = network.system->getInitialState();
        EXPECT_FALSE(network.system->hasEnabledUrgentSync(s));
        EXPECT_EQ(evaluationsOf(receiverSync), 1);
        EXPECT_EQ(evaluationsOf(senderSync), 1);
        EXPECT_EQ(evaluationsOf(senderGuard), 1);
        s->giveBack();
    }
}

} // namespace
