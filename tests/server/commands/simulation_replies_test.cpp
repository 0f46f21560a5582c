/*
 * These tests check the server's simulation replies and request parsing one at a time: the
 * initial-state reply, the transitions reply, the successor request check, the verdict reply and
 * the reading of query text. Each test builds its model from text with activeModel, which restarts
 * the diagram package with the model's clocks. States are made from lines in minimal form and
 * printed back in the same form to compare. statesOut checks that every state made has been given
 * back, including when a formatter throws.
 */
#include "diagrams/cdd.h"
#include "engine/search/filter_configuration.h"
#include "engine/trace/null_trace.h"
#include "engine/trace/one_step_trace.h"
#include "engine/trace/trace.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/process.h"
#include "server/checker/job.h"
#include "server/commands/simulation_replies.h"
#include "server/protocol/server_exceptions.h"
#include "server/protocol/state_printer.h"
#include "server/protocol/state_reader.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// The diagram package goes down with the tests.
class DiagramPackage : public testing::Environment {
  public:
    // Shuts the diagram package down once after all tests, since activeModel leaves it running.
    void TearDown() override { cdd::cddShutdownPackage(); }
};

// Registered during static initialisation; googletest takes over the environment object.
const testing::Environment* const diagramPackage =
    testing::AddGlobalTestEnvironment(new DiagramPackage);

// A model built with the diagram package started for its clocks, as model
// activation leaves it.
std::unique_ptr<RuntimeModel> activeModel(const std::string& text) {
    // The package is shut down and started again for each model, so its clock count follows
    // ClockInfo::size() as it stands after this model was built.
    auto model = RuntimeModel::fromText(text);
    model->system->analyseProcesses();
    cdd::cddShutdownPackage();
    cdd::cddInitPackage(64, 10000, 10000);
    cdd::cddAddClocks(static_cast<int>(ClockInfo::size()));
    return model;
}

// States made and not given back.
int statesOut(const RuntimeModel& model) {
    // Blocks made minus blocks free; 0 means every state has been given back.
    return static_cast<int>(model.system->getBlockCount() - model.system->getFreeCount());
}

// The state read from its lines.
StateHandle stateOf(const RuntimeModel& model, const std::string& lines) {
    // A new state from the model's system, filled from the lines; the handle owns it.
    StateHandle state(model.system->newState());
    std::istringstream in(lines);
    readState(in, state.get());
    return state;
}

// Minimal form, the same form as the expected strings in the cases.
std::string linesOf(const GlobalState* state) {
    std::ostringstream out;
    printState(out, state, MINIMAL_ZONE_FORMAT);
    return out.str();
}

TEST(InitialStateReply, TimePassesUnlessUrgencyForbidsIt) {
    struct Case {
        const char* name;
        const char* model;
        const char* reply; // state lines (minimal form) or "."
    };
    // The committed, urgent and enabled-urgent-synchronisation cases all expect the same zone
    // lines, unlike Unbounded, where time may pass. The urgent channel without a partner matches
    // Unbounded, and an invariant that fails on the initial values gives ".".
    const Case cases[] = {
        {"DelayedWithinTheInvariant",
         "clock x; process P() { state a { x <= 5 }; init a; } system P;",
         "0\n.\n0\n1\n0\n.\n1\n0\n10\n.\n.\n.\n"},
        {"Unbounded", "clock x; process P() { state a; init a; } system P;",
         "0\n.\n0\n1\n0\n.\n.\n.\n"},
        {"Committed", "clock x; process P() { state a; commit a; init a; } system P;",
         "0\n.\n0\n1\n0\n.\n1\n0\n0\n.\n.\n.\n"},
        {"Urgent", "clock x; process P() { state a; urgent a; init a; } system P;",
         "0\n.\n0\n1\n0\n.\n1\n0\n0\n.\n.\n.\n"},
        {"UrgentSynchronisationEnabled",
         "clock x; urgent chan u;\n"
         "process P() { state a; init a; trans a -> a { sync u!; }; }\n"
         "process Q() { state b; init b; trans b -> b { sync u?; }; }\n"
         "system P, Q;",
         "0\n0\n.\n0\n1\n0\n.\n1\n0\n0\n.\n.\n.\n"},
        {"UrgentSynchronisationWithoutPartner",
         "clock x; urgent chan u;\n"
         "process P() { state a; init a; trans a -> a { sync u!; }; }\n"
         "system P;",
         "0\n.\n0\n1\n0\n.\n.\n.\n"},
        {"InvariantFailsOnTheInitialValues",
         "clock x; int i = 3; process P() { state a { i < 2 }; init a; } system P;", ".\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = activeModel(c.model);
        // Each case gets a fresh model, and the handle gives the initial state back.
        StateHandle state(model->system->getInitialState());
        EXPECT_EQ(formatInitialState(state.get(), MINIMAL_ZONE_FORMAT), c.reply);
    }
}

// a has an invariant and an edge to b; b has no edge; c only loops on itself.
const char* const TWO_STEPS = "clock x; int i;\n"
                              "process P() { state a { x <= 5 }, b, c; init a;\n"
                              "  trans a -> b { guard x >= 2; }, c -> c { }; }\n"
                              "system P;\n";

TEST(TransitionsReply, TransitionsThenDeadlockedPartsThenTheEnd) {
    auto model = activeModel(TWO_STEPS);
    // A null-terminated tuple holding process 0's first edge, a -> b.
    Edge* aToB[] = {model->system->getProcess(0)->getEdges()[0].get(), nullptr};
    {
        // At a with x <= 5 the edge can always be reached by waiting: one
        // transition, no deadlocked part.
        StateHandle state = stateOf(*model, "0\n.\n1\n0\n10\n.\n.\n0\n.\n");
        StateHandle narrowed = stateOf(*model, "0\n.\n1\n0\n10\n.\n0\n1\n-4\n.\n.\n0\n.\n");
        // The reply is the narrowed state, the edge line "0 1", "." ending the entry, and a final
        // ".".
        std::string expected = linesOf(narrowed.get()) + "0 1\n.\n.\n";
        std::vector<Transition> transitions{{narrowed.take(), ConstEdgeArray::intern(aToB)}};
        EXPECT_EQ(formatTransitions(std::move(state), transitions, MINIMAL_ZONE_FORMAT), expected);
        // formatTransitions takes over the transitions' states and empties the vector.
        EXPECT_TRUE(transitions.empty());
    }
    {
        // b has no edge: the whole state is its deadlocked part.
        StateHandle state = stateOf(*model, "1\n.\n1\n0\n7\n.\n.\n0\n.\n");
        std::string expected = linesOf(state.get()) + ".\n.\n";
        std::vector<Transition> none;
        EXPECT_EQ(formatTransitions(std::move(state), none, MINIMAL_ZONE_FORMAT), expected);
    }
    {
        // c loops: nothing to answer but the end.
        std::vector<Transition> none;
        // The loop at c gives no transition here, and no deadlocked part either, so the reply is
        // only ".".
        EXPECT_EQ(formatTransitions(stateOf(*model, "2\n.\n.\n0\n.\n"), none, FULL_ZONE_FORMAT),
                  ".\n");
    }
    EXPECT_EQ(statesOut(*model), 0);
}

TEST(TransitionsReply, FailuresGiveEveryStateBack) {
    // Forty exact points of x in an urgent location need more intervals than
    // a diagram node holds: the deadlock computation is refused.
    std::string text = "clock x;\nprocess P() { state a { x <= 200 }, u, c; urgent u; init a;\n"
                       "  trans a -> u { }";
    // Forty exact guards on x leaving the urgent location u, at 0, 5, ... 195.
    for (int k = 0; k < 40; ++k) {
        text += ", u -> c { guard x == " + std::to_string(5 * k) + "; }";
    }
    text += "; }\nsystem P;\n";
    auto model = activeModel(text);
    StateHandle copy = stateOf(*model, "1\n.\n1\n0\n400\n.\n.\n.\n");
    // Trace::noTransition stands in for the tuple; the refusal must come before it is used.
    std::vector<Transition> transitions{{copy.take(), Trace::noTransition()}};
    try {
        formatTransitions(stateOf(*model, "1\n.\n1\n0\n400\n.\n.\n.\n"), transitions,
                          MINIMAL_ZONE_FORMAT);
        ADD_FAILURE() << "no refusal";
    } catch (const UnsupportedError& e) {
        EXPECT_STREQ(e.what(), "Deadlock check exceeds the diagram interval limit");
    }
    EXPECT_EQ(statesOut(*model), 0);

    // A failure while printing: the same.
    auto small = activeModel(TWO_STEPS);
    std::vector<Transition> one{{stateOf(*small, "0\n.\n.\n0\n.\n").take(), Trace::noTransition()}};
    // 7 is not one of the zone formats used elsewhere here, and it raises Bug; the states must
    // still all come back.
    EXPECT_THROW(formatTransitions(stateOf(*small, "1\n.\n.\n0\n.\n"), one, 7), Bug);
    EXPECT_EQ(statesOut(*small), 0);
}

// P's edges are numbered 1 to 4: a -> b with a guard, a -> b sending on c, a -> a, b -> a. Q's
// only edge, number 1, receives on c.
const char* const SUCCESSOR_MODEL = "clock x; int i; chan c;\n"
                                    "process P() { state a, b; init a;\n"
                                    "  trans a -> b { guard i == 1; }, a -> b { sync c!; },\n"
                                    "        a -> a { }, b -> a { }; }\n"
                                    "process Q() { state q; init q; trans q -> q { sync c?; }; }\n"
                                    "system P, Q;\n";

TEST(SuccessorRequest, ChecksTheEdgesAsOneTransition) {
    struct Case {
        const char* rest; // after the state lines
        const char* message;
        TransitionStatus status;
        const char* unread; // the input left after a refusal
    };
    const char* notOne = "Not a transition of the current system";
    // Starting from a, q with i = 0: (0,3) is the loop on a, and (0,2) with (1,1), in either
    // order, is the synchronisation. `unread` shows where reading stopped: after a bad count the
    // pairs are left unread, and after a process that does not exist its edge number is consumed
    // but "." is not. 2000000000 still reads as an integer, whereas 99999999999 does not.
    const Case cases[] = {
        {"1\n0\n3\n.\n", "", TransitionStatus::Enabled, ""},
        {"2\n0\n2\n1\n1\n.\n", "", TransitionStatus::Enabled, ""},
        {"2\n1\n1\n0\n2\n.\n", "", TransitionStatus::Enabled, ""}, // a permutation
        {"1\n0\n1\n.\n", "", TransitionStatus::NotEnabled, ""},    // i == 1 at i = 0
        {"0\n0\n3\n.\n", notOne, TransitionStatus::Refused, "0\n3\n.\n"},
        {"3\n0\n3\n.\n", notOne, TransitionStatus::Refused, "0\n3\n.\n"},
        {"-1\n", notOne, TransitionStatus::Refused, ""},
        {"2000000000\n", notOne, TransitionStatus::Refused, ""},
        {"99999999999\n", "Bad integer value", TransitionStatus::Refused, ""},
        {"2\n0\n3\n0\n1\n.\n", notOne, TransitionStatus::Refused, ""}, // one process twice
        {"1\n0\n2\n.\n", notOne, TransitionStatus::Refused, ""},       // a lone send
        {"1\n0\n4\n.\n", notOne, TransitionStatus::Refused, ""},       // not from a
        {"1\n0\n3\nx\n", "End of request expected", TransitionStatus::Refused, ""},
        {"2\n0\n3\n.\n", "Bad integer value", TransitionStatus::Refused, ""},
        {"1\n2\n1\n.\n", "Edge inconsistent with current system", TransitionStatus::Refused, ".\n"},
    };
    auto model = activeModel(SUCCESSOR_MODEL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        // A fresh state for each case, so a case cannot leave changes behind for the next.
        StateHandle state = stateOf(*model, "0\n0\n.\n.\n0\n.\n");
        std::string before = linesOf(state.get());
        std::istringstream in(c.rest);
        try {
            TransitionCheck check = readSuccessorRequest(in, state.get());
            EXPECT_STREQ("", c.message);
            EXPECT_EQ(check.status, c.status);
            // A tuple is returned exactly when the status is Enabled.
            EXPECT_EQ(check.tuple.isNull(), c.status != TransitionStatus::Enabled);
        } catch (const ProtocolError& e) {
            EXPECT_STREQ(e.what(), c.message);
            // The rest of the input, to compare with what the case expects to be left.
            std::string unread((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(unread, c.unread);
        }
        EXPECT_EQ(linesOf(state.get()), before); // the state is not changed
    }
}

TEST(VerdictReply, VerdictThenTracesOrTheEnd) {
    auto model = activeModel(TWO_STEPS);
    ObjectHandle<FilterConfiguration> registry(new FilterConfiguration);
    StateHandle start(model->system->getInitialState());
    int made = 0;
    // Counts its calls, so the test can tell when a trace simulation was built.
    SimulationMaker maker = [&](ObjectHandle<Trace> trace) {
        ++made;
        return ObjectHandle<TraceSimulation>(
            new TraceSimulation(trace, model->system.get(), start.get(), *registry));
    };
    Job job(model->system.get(), 1, 0, QueryKind::Reachable, ZELK::ExprNode(),
            TCTLExpressionHandle());
    // Codes outside the enumeration as well.
    for (int result :
         {static_cast<int>(JobResult::None), static_cast<int>(JobResult::Running), 5, -1}) {
        job.setResult(static_cast<JobResult>(result));
        try {
            formatVerdict(job, maker);
            ADD_FAILURE() << result;
        } catch (const Bug& e) {
            EXPECT_STREQ(e.what(), "Internal error");
        }
    }
    job.setResult(JobResult::Satisfied);
    EXPECT_EQ(formatVerdict(job, maker), "T\n.\n");
    job.setResult(JobResult::NotSatisfied);
    EXPECT_EQ(formatVerdict(job, maker), "F\n.\n");
    job.setResult(JobResult::Maybe);
    EXPECT_EQ(formatVerdict(job, maker), "M\n.\n");
    // Plain verdicts without traces never call the maker.
    EXPECT_EQ(made, 0);

    // A trace of length 0 (E<> true with traces on): "0", "0", ".".
    job.setResult(JobResult::Satisfied);
    job.setTraces(new NullTrace, new NullTrace);
    EXPECT_EQ(formatVerdict(job, maker), "T\n0\n0\n.\n");

    Edge* aToB[] = {model->system->getProcess(0)->getEdges()[0].get(), nullptr};
    // The one-step trace's reply begins "T", "1", "0" and ends with the edge line "0 1" and two
    // "."; each of the two replies with traces called the maker once.
    job.setTraces(new OneStepTrace(ConstEdgeArray::intern(aToB)), new NullTrace);
    std::string reply = formatVerdict(job, maker);
    EXPECT_EQ(reply.substr(0, 6), "T\n1\n0\n");
    EXPECT_EQ(reply.substr(reply.size() - 8), "0 1\n.\n.\n");
    EXPECT_EQ(made, 2); // one per trace reply
}

TEST(QueryText, BlockOrProtocolViolation) {
    // The query lines up to the "." line are returned with their newlines, and the rest of the
    // input is left unread. Input with no "." line is a protocol violation.
    std::istringstream good("E<> true\n.\nrest\n");
    EXPECT_EQ(readQueryText(good), "E<> true\n");
    std::istringstream cut("E<> true\n");
    try {
        readQueryText(cut);
        ADD_FAILURE() << "read";
    } catch (const ProtocolError& e) {
        EXPECT_STREQ(e.what(), "Protocol violation when receiving property");
    }
}

} // namespace
