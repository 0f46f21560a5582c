// Verdicts of small models with known answers under every representation and
// trace option, and the refusals the options imply.
#include "tests/server/checker/checker_fixture.h"
#include "tests/support/fischer.h"

#include "server/protocol/server_exceptions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace checker_test;

namespace {

// Builds an n-process text with the given guard on entering. Per CASES, "x > K" keeps the critical
// sections exclusive and "x > 0" lets two processes in at once.
std::string fischer(int n, const std::string& enterGuard) {
    return fischer::text({.processes = n, .enterGuard = enterGuard});
}

const std::map<std::string, std::string>& models() {
    // The table is built once. Because it is a std::map, the test visits the models in key order.
    static const std::map<std::string, std::string> table = {
        // a must be left between 3 and 5.
        {"forced", "clock x;\n"
                   "process P() { state a { x <= 5 }, b; init a;\n"
                   "  trans a -> b { guard x >= 3; }; }\n"
                   "system P;\n"},
        // a may be kept for ever.
        {"unforced", "clock x;\n"
                     "process P() { state a, b; init a;\n"
                     "  trans a -> b { guard x >= 3; }; }\n"
                     "system P;\n"},
        // b is a dead end; c loops without time bound.
        {"deadlock", "process P() { state a, b; init a; trans a -> b {}; }\nsystem P;\n"},
        {"timelock", "clock x;\n"
                     "process P() { state a { x <= 2 }; init a;\n"
                     "  trans a -> a { guard x >= 3; }; }\n"
                     "system P;\n"},
        {"loop", "clock x;\n"
                 "process P() { state a { x <= 1 }, b { x <= 1 }; init a;\n"
                 "  trans a -> b { assign x = 0; }, b -> a { assign x = 0; }; }\n"
                 "system P;\n"},
        {"fischer2", fischer(2, "x > K")},
        {"fischer3", fischer(3, "x > K")},
        {"wrong2", fischer(2, "x > 0")},
        {"wrong3", fischer(3, "x > 0")},
        // A difference guard after a clock assignment of 5.
        {"difference", "clock x, y;\n"
                       "process P() { state a, b, c, d; init a;\n"
                       "  trans a -> b { assign x = 5; },\n"
                       "        b -> c { guard x - y >= 5; },\n"
                       "        b -> d { guard x - y > 5; }; }\n"
                       "system P;\n"},
    };
    return table;
}

struct Case {
    const char* model;
    const char* query;
    // The verdict is 'T' or 'F'.
    char exact;
};

// The cases are grouped by model name, and each test loops over all of them and skips the other
// models.
const Case CASES[] = {
    {"forced", "E<> P.b", 'T'},
    {"forced", "E<> P.b && x < 3", 'F'},
    {"forced", "E<> P.a && x > 5", 'F'},
    {"forced", "A[] P.b || x <= 5", 'T'},
    {"forced", "A[] P.a", 'F'},
    {"forced", "A<> P.b", 'T'},
    {"forced", "E[] P.a", 'F'},
    {"forced", "P.a --> P.b", 'T'},
    {"unforced", "A<> P.b", 'F'},
    {"unforced", "E[] P.a", 'T'},
    {"unforced", "P.a --> P.b", 'F'},
    {"unforced", "E<> P.b && x == 3", 'T'},
    {"deadlock", "E<> deadlock", 'T'},
    {"deadlock", "A[] not deadlock", 'F'},
    {"deadlock", "E<> P.a && deadlock", 'F'},
    {"timelock", "E<> deadlock", 'T'},
    {"loop", "A[] not deadlock", 'T'},
    {"loop", "E[] P.a || P.b", 'T'},
    {"loop", "A<> P.b", 'T'},
    {"loop", "P.b --> P.a", 'T'},
    {"loop", "E[] P.a", 'F'},
    {"fischer2", "A[] not (P1.cs && P2.cs)", 'T'},
    {"fischer2", "E<> P1.cs", 'T'},
    {"fischer2", "A[] not P2.cs", 'F'},
    {"fischer2", "P1.req --> P1.wait", 'T'},
    {"fischer2", "P1.wait --> P1.cs", 'F'},
    {"fischer3", "A[] not (P1.cs && P2.cs) && not (P2.cs && P3.cs) && not (P1.cs && P3.cs)", 'T'},
    {"wrong2", "A[] not (P1.cs && P2.cs)", 'F'},
    {"wrong2", "E<> P1.cs && P2.cs", 'T'},
    {"wrong3", "E<> P1.cs && P3.cs", 'T'},
    {"difference", "E<> P.c", 'T'},
    {"difference", "E<> P.d", 'F'},
};

bool isExistential(const std::string& query) {
    // rfind at position 0 is a prefix test, so both E<> and E[] count as existential.
    return query.rfind("E", 0) == 0;
}

bool mentionsDeadlock(const std::string& query) {
    return query.find("deadlock") != std::string::npos;
}

bool livenessQuery(const std::string& query) {
    // E[] and A<> are recognised by prefix, and a leads-to by "-->" anywhere in the query.
    return query.rfind("E[]", 0) == 0 || query.rfind("A<>", 0) == 0 ||
           query.find("-->") != std::string::npos;
}

// Whether the search finds a state (a witness or a counterexample).
bool found(const Case& c) {
    // An existential query that holds has a witness, and a universal one that fails has a
    // counterexample. For example, forced "A[] P.a" is not existential and has 'F', so false ==
    // false gives true.
    return isExistential(c.query) == (c.exact == 'T');
}

// Returns the expected refusal message, or an empty string when the check must run. Trace 3 is
// tested first, so on the difference model it gives the difference-extrapolation message under
// every representation. Liveness and deadlock queries are refused only when the model is not the
// difference model.
std::string refusalOf(const Case& c, int trace, int representation) {
    bool difference = std::string(c.model) == "difference";
    if (trace == 3) {
        if (difference) {
            return "Need difference extrapolation for system with difference constraints";
        }
        if (livenessQuery(c.query) || mentionsDeadlock(c.query)) {
            return "Cannot use LU extrapolation for this property";
        }
    }
    // The under-approximation (representation 2) refuses the difference model for its
    // clock-difference guard after x = 5.
    if (difference && representation == 2) {
        return "Cannot use under-approximation for system with expressions over clock "
               "differences and non-zero assignments to clocks.";
    }
    return "";
}

TEST(CheckerVerdicts, EveryRepresentationAndTrace) {
    int checks = 0;
    int refusals = 0;
    for (const auto& [name, text] : models()) {
        auto model = loadModel(text);
        for (int representation = 0; representation <= 3; ++representation) {
            for (int trace = 0; trace <= 3; ++trace) {
                // A fresh checker per model, representation and trace option keeps one
                // combination's search out of another's.
                ModelCheckerHandle checker(
                    new ModelChecker(model.get(), makeOptions(representation, 0, trace)));
                for (const Case& c : CASES) {
                    if (name != c.model) {
                        continue;
                    }
                    SCOPED_TRACE(name + ": " + c.query + " representation " +
                                 std::to_string(representation) + " trace " +
                                 std::to_string(trace));
                    std::string refusal = refusalOf(c, trace, representation);
                    if (!refusal.empty()) {
                        try {
                            check(*checker, c.query);
                            ADD_FAILURE() << "not refused";
                        } catch (const ProtocolError& e) {
                            EXPECT_EQ(refusal, e.what());
                            ++refusals;
                        }
                        continue;
                    }
                    ObjectHandle<Job> job;
                    char verdict = check(*checker, c.query, &job);
                    ++checks;
                    bool mixed = name == "difference";
                    // Representations 0 and 1 are exact except on the difference model, which is
                    // exact only when nothing has to be found. With a state to find,
                    // representation 3 and the difference model give 'M'. With nothing to find,
                    // representation 2 gives 'M'. For example, forced "E<> P.b" under
                    // representation 3 must give 'M'.
                    if ((representation <= 1 && !mixed) || (mixed && !found(c))) {
                        EXPECT_EQ(c.exact, verdict);
                    } else if ((representation == 3 || mixed) && found(c)) {
                        EXPECT_EQ('M', verdict);
                    } else if (representation == 2 && !found(c)) {
                        EXPECT_EQ('M', verdict);
                    } else {
                        // The remaining cases are representation 2 with a state found and
                        // representation 3 with none; there either the exact verdict or 'M' is
                        // accepted.
                        EXPECT_TRUE(verdict == c.exact || verdict == 'M') << verdict;
                    }
                    // A trace is expected exactly when the verdict is definite, a state was found
                    // and a trace option was given.
                    bool traced = verdict != 'M' && found(c) && trace != 0;
                    EXPECT_EQ(traced, job->getFirstTrace().get() != nullptr);
                }
            }
        }
    }
    // The counts confirm that most combinations ran and the refusal paths were taken.
    EXPECT_GT(checks, 300);
    EXPECT_GT(refusals, 20);
}

// Representation 16 and other values outside 0..3 are refused before any
// search; the model still gains "#passed mode".
TEST(CheckerVerdicts, UnknownRepresentationsAreRefused) {
    auto model = loadModel(models().at("forced"));
    // Values 16 and 17 are the passed-mode flag combined with a representation, 4 is just past the
    // range, and -1 has every bit set.
    for (int representation : {16, 17, 4, -1}) {
        ModelCheckerHandle checker(
            new ModelChecker(model.get(), makeOptions(representation, 0, 1)));
        // metaVariables.find gives a non-negative index when the name is present, which must be
        // exactly when the flag bit is set.
        EXPECT_EQ((representation & PASSED_MODE_FLAG) != 0,
                  metaVariables.find("#passed mode") >= 0);
        try {
            check(*checker, "E<> P.b");
            ADD_FAILURE() << representation;
        } catch (const ProtocolError& e) {
            // Each of these values is refused when a query is checked, not when the checker is
            // constructed.
            EXPECT_STREQ("Representation not supported", e.what());
        }
    }
}

// The fastest trace needs the lower/upper extrapolation; another one given
// directly contradicts it.
TEST(CheckerVerdicts, FastestTraceForcesExtrapolation) {
    auto model = loadModel(models().at("forced"));
    CheckerOptions options = makeOptions(0, 0, 3);
    // Local extrapolation together with trace 3 makes the constructor itself throw.
    options.extrapolation = Extrapolation::Local;
    try {
        ModelCheckerHandle checker(new ModelChecker(model.get(), options));
        ADD_FAILURE();
    } catch (const InvalidOptionsException& e) {
        EXPECT_STREQ("Must use LU normalisation for continous cost", e.what());
    }
    // A constructor that throws leaves no system active.
    EXPECT_EQ(nullptr, TivaneSystem::getActive());
    options.extrapolation = Extrapolation::Automatic;
    ModelCheckerHandle checker(new ModelChecker(model.get(), options));
    // Automatic resolves to LowerUpperLocal when trace 3 is asked for.
    EXPECT_EQ(Extrapolation::LowerUpperLocal, checker->getOptions().extrapolation);
    EXPECT_EQ('T', check(*checker, "E<> P.b"));
}

// An extrapolation option that the model rules out is the process's fault
// (not reachable through the protocol).
TEST(CheckerVerdicts, ExtrapolationOptionRefusals) {
    auto model = loadModel(models().at("difference"));
    CheckerOptions options = makeOptions(0, 0, 0);
    options.extrapolation = Extrapolation::Local;
    ModelCheckerHandle checker(new ModelChecker(model.get(), options));
    // An explicit Local extrapolation on a model with difference guards fails at the check, as a
    // SystemException rather than a ProtocolError.
    EXPECT_THROW(check(*checker, "E<> P.c"), SystemException);
    auto plain = loadModel(models().at("forced"));
    options.extrapolation = Extrapolation::LowerUpperLocal;
    ModelCheckerHandle lu(new ModelChecker(plain.get(), options));
    // LowerUpperLocal refuses the liveness query E[] but still answers reachability.
    EXPECT_THROW(check(*lu, "E[] P.a"), SystemException);
    EXPECT_EQ('T', check(*lu, "E<> P.b"));
}

} // namespace

namespace {

// Witnesses of liveness and leads-to queries: the first trace leads from the
// search start to the witness's first state, the second from there to its
// second state; a loop ends where it started.
TEST(CheckerVerdicts, LivenessWitnessesReplay) {
    struct Row {
        const char* model;
        const char* query;
    };
    int loops = 0;
    for (Row row :
         {Row{"loop", "E[] P.a || P.b"}, Row{"unforced", "E[] P.a"}, Row{"unforced", "P.a --> P.b"},
          Row{"fischer2", "P1.wait --> P1.cs"}, Row{"deadlock", "E[] P.a || P.b"},
          Row{"unforced", "A<> P.b"}, Row{"loop", "E[] x <= 1"}}) {
        SCOPED_TRACE(std::string(row.model) + ": " + row.query);
        auto model = loadModel(models().at(row.model));
        // Both trace options 1 and 2 must produce both traces.
        for (int trace : {1, 2}) {
            ModelCheckerHandle checker(new ModelChecker(model.get(), makeOptions(0, 0, trace)));
            ObjectHandle<Job> job;
            check(*checker, row.query, &job);
            ASSERT_TRUE(job->getFirstTrace());
            ASSERT_TRUE(job->getSecondTrace());
            GlobalState* first = nullptr;
            ASSERT_TRUE(
                replay(*checker, job->getFirstTrace(), checker->getSearchStartState(), &first));
            GlobalState* second = nullptr;
            // The second trace starts where the first one ended.
            ASSERT_TRUE(replay(*checker, job->getSecondTrace(), first, &second));
            // Only a non-empty second trace is counted as a loop, and its end must equal its start
            // in the discrete part.
            if (job->getSecondTrace()->size() > 0) {
                ++loops;
                EXPECT_TRUE(first->equalsDiscrete(second));
            }
            // replay hands out clones, so both must be given back.
            first->giveBack();
            second->giveBack();
        }
    }
    // At least two of the rows have to end in a real loop.
    EXPECT_GE(loops, 2);
}

} // namespace
