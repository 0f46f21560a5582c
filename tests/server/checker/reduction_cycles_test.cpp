// State-space reduction on networks whose location graphs have cycles: every
// query ends, and its verdict is the one without reduction (and the explicit
// search's), for runs of queries on one checker with and without reuse of the
// stored state space. Each run of queries goes in a child process with a time
// bound, so that a search that never ends, or one that overflows the stack,
// fails its check.
#include "tests/server/checker/checker_fixture.h"
#include "tests/support/bounded_run.h"
#include "tests/support/explicit_search.h"
#include "tests/support/reduction_models.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

using namespace checker_test;

namespace {

using explicit_search::Explorer;
using explicit_search::GenModel;
using explicit_search::State;

constexpr int timeLimitMs = 15000;

struct CheckerRun {
    int reduction;
    bool reuse;
    int representation;
    int trace;

    std::string name() const {
        return "reduction " + std::to_string(reduction) + " reuse " + std::to_string(reuse) +
               " representation " + std::to_string(representation) + " trace " +
               std::to_string(trace);
    }
};

// E<> and A[] not for every location of every process, a location of P0
// with one of P1, and an integer value.
std::vector<std::string> queriesFor(const GenModel& model) {
    std::vector<std::string> queries;
    for (size_t p = 0; p < model.processes.size(); ++p) {
        for (size_t l = 0; l < model.processes[p].kinds.size(); ++l) {
            const std::string at = "P" + std::to_string(p) + ".l" + std::to_string(l);
            queries.push_back("E<> " + at);
            queries.push_back("A[] not " + at);
        }
    }
    const size_t last0 = model.processes[0].kinds.size() - 1;
    const size_t last1 = model.processes[1].kinds.size() - 1;
    queries.push_back("E<> P0.l" + std::to_string(last0) + " && P1.l" + std::to_string(last1));
    queries.push_back("E<> v == 2");
    return queries;
}

// The verdicts of the explicit search, one letter per query of queriesFor.
std::string exactVerdicts(const GenModel& model) {
    const std::set<State> reachable = Explorer(model).reachable();
    auto someState = [&reachable](auto&& predicate) {
        for (const State& s : reachable) {
            if (predicate(s)) {
                return true;
            }
        }
        return false;
    };
    std::string verdicts;
    for (size_t p = 0; p < model.processes.size(); ++p) {
        for (size_t l = 0; l < model.processes[p].kinds.size(); ++l) {
            const bool reached =
                someState([p, l](const State& s) { return s.locations[p] == static_cast<int>(l); });
            verdicts += reached ? "TF" : "FT";
        }
    }
    const int last0 = static_cast<int>(model.processes[0].kinds.size()) - 1;
    const int last1 = static_cast<int>(model.processes[1].kinds.size()) - 1;
    verdicts += someState([last0, last1](const State& s) {
        return s.locations[0] == last0 && s.locations[1] == last1;
    })
                    ? 'T'
                    : 'F';
    verdicts += someState([](const State& s) { return s.v == 2; }) ? 'T' : 'F';
    return verdicts;
}

// The verdicts of the queries, asked in a row of one checker, in a child
// process with a time bound.
bounded_run::Outcome checkedVerdicts(const std::string& text,
                                     const std::vector<std::string>& queries,
                                     const CheckerRun& run) {
    return bounded_run::run(
        [&] {
            auto model = loadModel(text);
            CheckerOptions options = makeOptions(run.representation, 0, run.trace, run.reuse);
            options.reduction = reductionFromCode(run.reduction);
            ModelCheckerHandle checker(new ModelChecker(model.get(), options));
            std::string verdicts;
            for (const std::string& query : queries) {
                verdicts += check(*checker, query);
            }
            return verdicts;
        },
        timeLimitMs);
}

std::vector<CheckerRun> everyRun() {
    std::vector<CheckerRun> runs;
    for (int reduction : {0, 1, 2}) {
        for (bool reuse : {false, true}) {
            for (int representation : {0, 1}) {
                for (int trace : {0, 1}) {
                    runs.push_back({reduction, reuse, representation, trace});
                }
            }
        }
    }
    return runs;
}

TEST(ReductionCyclesChecker, BothFixturesEndAndAgreeWithoutReduction) {
    for (const GenModel& model :
         {reduction_models::sharedClosingEdge(), reduction_models::besideAReceivingCycle()}) {
        const std::string text = explicit_search::modelText(model);
        SCOPED_TRACE(text);
        const std::vector<std::string> queries = queriesFor(model);
        const std::string exact = exactVerdicts(model);
        for (const CheckerRun& run : everyRun()) {
            const bounded_run::Outcome outcome = checkedVerdicts(text, queries, run);
            ASSERT_TRUE(outcome.finished) << run.name() << ": " << outcome.text;
            EXPECT_EQ(exact, outcome.text) << run.name();
        }
    }
}

TEST(ReductionCyclesChecker, RandomCyclicNetworksAgreeWithoutReduction) {
    std::mt19937 random(2512);
    int found = 0;
    for (int round = 0; round < 12; ++round) {
        const GenModel model = reduction_models::generateWithCycles(random, round % 3 != 0);
        const std::string text = explicit_search::modelText(model);
        SCOPED_TRACE(text);
        const std::vector<std::string> queries = queriesFor(model);
        const std::string exact = exactVerdicts(model);
        for (bool reuse : {false, true}) {
            const bounded_run::Outcome unreduced = checkedVerdicts(text, queries, {0, reuse, 0, 0});
            ASSERT_TRUE(unreduced.finished) << "reuse " << reuse << ": " << unreduced.text;
            EXPECT_EQ(exact, unreduced.text) << "reuse " << reuse;
            for (int reduction : {1, 2}) {
                const CheckerRun run{reduction, reuse, 0, 0};
                const bounded_run::Outcome reduced = checkedVerdicts(text, queries, run);
                ASSERT_TRUE(reduced.finished) << run.name() << ": " << reduced.text;
                EXPECT_EQ(unreduced.text, reduced.text) << run.name();
            }
        }
        found += static_cast<int>(std::count(exact.begin(), exact.end(), 'T'));
    }
    EXPECT_GT(found, 50) << "the queries are not all trivially false";
}

} // namespace
