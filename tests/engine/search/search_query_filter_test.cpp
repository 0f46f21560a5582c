/*
 * Tests QueryFilter, which takes a delayed start state and passes on one state for each
 * conjunction of the query's normal form that holds in it, each narrowed to that conjunction's
 * clock bounds. The fixture builds a one-clock model, restarts the decision-diagram package for
 * its clocks and connects the filter to a BoundsSink that records the bounds of x for each state
 * it receives. compile turns a query text into an expression, splicing in the deadlock atom, and
 * run installs it through settings::send and puts the start state. TearDown clears the expression
 * and requires every state block to be free again, so each test also checks for leaks.
 */
#include "diagrams/cdd.h"
#include "engine/deadlock/deadlock_expr.h"
#include "engine/search/query_filter.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "runtime/model/diagnostics.h"
#include "runtime/query/and_expr.h"
#include "runtime/query/deadlock_formula.h"
#include "runtime/query/or_expr.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records x's bounds (raw, lower as x >= from row 0) of every state it gets.
class BoundsSink : public pipeline::PureSink<GlobalState> {
  public:
    // throwAt is compared with the number of states recorded so far, so throwAt = 1 lets the first
    // state through and throws on the second; the default -1 never matches.
    bool put(GlobalState* state) override {
        if (throwAt == static_cast<int>(seen.size())) {
            throw std::bad_alloc();
        }
        seen.emplace_back(state->zone->at(0, 1), state->zone->at(1, 0));
        return true;
    }
    std::vector<std::pair<RawBound, RawBound>> seen;
    int throwAt = -1;
};

using Bounds = std::vector<std::pair<RawBound, RawBound>>;

// x in [0, 5] at L; L -> M needs x <= 3, so L deadlocks for x > 3.
class QueryFilterTest : public testing::Test {
  protected:
    void SetUp() override {
        // The factory is installed before the model is built and removed in TearDown, so no test
        // leaves it set for the next.
        setDeadlockFormulaFactory(makeDeadlockFormula);
        model = RuntimeModel::fromText("clock x; int v;\n"
                                       "process P() { state L { x <= 5 }, M; init L;\n"
                                       "  trans L -> M { guard x <= 3; }, M -> M {}; }\n"
                                       "system P;\n");
        model->system->analyseProcesses();
        // Shutting the package down first lets every test start from a fresh package; the clocks
        // are added after the model text is parsed.
        cdd::cddShutdownPackage();
        cdd::cddInitPackage(64, 10000, 10000);
        cdd::cddAddClocks(static_cast<int>(ClockInfo::size()));
        filter.setSink(&sink);
    }

    void TearDown() override {
        // The handle is dropped and the filter's expression cleared before the pool check, so the
        // block count is compared only once the filter holds nothing.
        formula.drop();
        settings::send(filter, settings::EXPRESSION, nullptr);
        // No test gives back the states it puts, so this holds only if the filter releases the
        // state it is given and those it passes on.
        EXPECT_EQ(model->system->getFreeCount(), model->system->getBlockCount());
        cdd::cddShutdownPackage();
        setDeadlockFormulaFactory(nullptr);
    }

    GlobalState* start() {
        GlobalState* s = model->system->getInitialState();
        // Delaying the start state widens x up to L's invariant, giving the zone [0, 5] that the
        // expected bounds below are cut from.
        s->delay();
        EXPECT_TRUE(model->system->checkInvariants(s));
        return s;
    }

    // The query, where "deadlock" stands for the deadlock atom (the query
    // parser used here knows no such keyword): "D && q", "q && D", "D || q".
    TCTLExpressionHandle compile(const std::string& query) {
        TCTLExpressionHandle deadlock = makeDeadlockFormula(*model->system);
        const std::string d = "deadlock";
        // rfind with position 0 is a prefix test; d.size() + 4 skips "deadlock && ", so "deadlock
        // && x > 4" leaves "x > 4".
        if (query.rfind(d + " && ", 0) == 0) {
            return makeAndExpr(deadlock, model->query(query.substr(d.size() + 4)));
        }
        if (query.rfind(d + " || ", 0) == 0) {
            return TCTLExpressionHandle(
                new OrExpr(deadlock, model->query(query.substr(d.size() + 4))));
        }
        // The suffix form keeps the text before " && deadlock": for "x > 4 && deadlock" at is 5
        // and the query part is "x > 4".
        std::size_t at = query.find(" && " + d);
        if (at != std::string::npos) {
            return makeAndExpr(model->query(query.substr(0, at)), deadlock);
        }
        return model->query(query);
    }

    Bounds run(const std::string& query) {
        formula = compile(query);
        settings::send(filter, settings::EXPRESSION, formula.get());
        sink.seen.clear();
        // The sink always answers true, so put must answer true whether or not any conjunction
        // held.
        EXPECT_TRUE(filter.put(start()));
        return sink.seen;
    }

    std::unique_ptr<RuntimeModel> model;
    QueryFilter filter;
    BoundsSink sink;
    TCTLExpressionHandle formula;
};

// The second argument of makeRawBound marks a strict bound; lower bounds are stored negated, so x
// >= 1 shows as le(-1) and x > 3 as lt(-3).
RawBound le(int c) {
    return makeRawBound(c, false);
}
RawBound lt(int c) {
    return makeRawBound(c, true);
}

// Each expected list has one bound pair per state passed on, in conjunction order; "deadlock || x
// < 1" gives the deadlock region (3, 5] first, then [0, 1).
TEST_F(QueryFilterTest, OnePassPerSatisfiedConjunction) {
    struct Case {
        const char* query;
        Bounds expected;
    };
    const std::vector<Case> cases = {
        {"x < 2 || x > 3", {{le(0), lt(2)}, {lt(-3), le(5)}}},
        {"x >= 1 && x <= 4", {{le(-1), le(4)}}},
        {"P.M", {}},
        {"x > 7 || P.M", {}},
        // A failing atom makes its conjunction false only.
        {"(1 / v > 0 && x < 1) || x >= 4", {{le(-4), le(5)}}},
        // Atoms that are not convex come after the convex ones.
        {"deadlock && x > 4", {{lt(-4), le(5)}}},
        {"x > 4 && deadlock", {{lt(-4), le(5)}}},
        {"deadlock && x < 2", {}},
        {"x < 2 && deadlock", {}},
        {"deadlock || x < 1", {{lt(-3), le(5)}, {le(0), lt(1)}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.query), c.expected) << c.query;
    }
}

TEST_F(QueryFilterTest, EvaluationFailureReportedWithDiagnostics) {
    // The flag is put back right after the capture, so the second run below executes with
    // diagnostics at their saved value and must write nothing.
    bool saved = diagnosticsEnabled;
    diagnosticsEnabled = true;
    testing::internal::CaptureStderr();
    Bounds seen = run("1 / v > 0 || x >= 4");
    std::string written = testing::internal::GetCapturedStderr();
    diagnosticsEnabled = saved;
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(written.rfind("Cannot evaluate property: ", 0), 0u) << written;
    EXPECT_EQ(written.back(), '\n');
    testing::internal::CaptureStderr();
    run("1 / v > 0 || x >= 4");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// With no expression set, no conjunction can hold: the sink gets nothing, yet put still answers
// true.
TEST_F(QueryFilterTest, WithoutExpressionNothingHolds) {
    settings::send(filter, settings::EXPRESSION, nullptr);
    EXPECT_TRUE(filter.put(start()));
    EXPECT_TRUE(sink.seen.empty());
}

TEST_F(QueryFilterTest, ConvexAtomsFirstInEachConjunction) {
    // The second disjunct nests one conjunction inside another; a normal form of size 2 shows the
    // nested parts were merged into a single conjunction.
    TCTLExpressionHandle deadlock = makeDeadlockFormula(*model->system);
    formula = TCTLExpressionHandle(new OrExpr(
        makeAndExpr(deadlock, model->query("x > 4")),
        makeAndExpr(makeAndExpr(model->query("x < 1"), deadlock), model->query("v == 0"))));
    settings::send(filter, settings::EXPRESSION, formula.get());
    const TCTLNormalForm& form = filter.getNormalForm();
    ASSERT_EQ(form.size(), 2u);
    for (const auto& conjunction : form) {
        bool seenNonConvex = false;
        for (const TCTLExpressionHandle& atom : conjunction) {
            // Once a non-convex atom has been seen in a conjunction, any later convex atom fails
            // this check.
            EXPECT_FALSE(seenNonConvex && atom->isConvex());
            seenNonConvex = seenNonConvex || !atom->isConvex();
        }
        EXPECT_TRUE(seenNonConvex);
    }
}

TEST_F(QueryFilterTest, FailureDownstreamReleasesEverything) {
    // For each query the sink throws on its first state (k = 0) and then on its second (k = 1); "x
    // > 4 && deadlock" passes only one state, so with k = 1 it completes without throwing.
    for (const char* query : {"x < 2 || x > 3", "deadlock || x < 1", "x > 4 && deadlock"}) {
        formula = compile(query);
        settings::send(filter, settings::EXPRESSION, formula.get());
        for (int k = 0; k < 2; ++k) {
            sink.seen.clear();
            sink.throwAt = k;
            GlobalState* s = start();
            try {
                filter.put(s);
            } catch (const std::bad_alloc&) {
            }
            EXPECT_EQ(model->system->getFreeCount(), model->system->getBlockCount()) << query;
        }
    }
    // Reset so no later put in this fixture throws.
    sink.throwAt = -1;
}

} // namespace
