// Random small closed networks: E<> and A[] per location against an explicit
// search in integer time (exact for closed, diagonal-free automata), under
// every order and representation; traces replay from the search start and
// end where the query says, and the shortest ones are as short as the
// explicit search's.
#include "tests/server/checker/checker_fixture.h"
#include "tests/support/explicit_search.h"

#include "runtime/model/const_edge_array.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <string>

using namespace checker_test;

namespace {

using explicit_search::Explorer;
using explicit_search::GenModel;
using explicit_search::State;

// The fewest transitions to a state with process p in location l; -1 when
// none (time steps are free).
int shortestDepth(const Explorer& explorer, int p, int l) {
    // A 0-1 breadth-first search over the explicit states: a time step costs 0 and its successor
    // goes to the front of the deque, and a discrete transition costs 1 and goes to the back. The
    // deque therefore stays ordered by distance, with the front never more than one below the
    // back, so the first state popped with p in l has the fewest transitions.
    std::map<State, int> distance;
    std::deque<State> work;
    State start = explorer.initial();
    distance[start] = 0;
    work.push_back(start);
    while (!work.empty()) {
        State s = work.front();
        work.pop_front();
        // The distance is read from the map, not carried in the deque. A state pushed twice, after
        // a cheaper path to it was found, is expanded with its current best distance.
        int d = distance[s];
        // This returns on the first pop, not on the first push. A goal pushed with cost 1 could
        // still be reached later through a chain of free delays from an earlier state.
        if (s.locations[static_cast<size_t>(p)] == l) {
            return d;
        }
        State t;
        // Records next only when it is unseen or strictly cheaper than before. Equal costs do not
        // re-push, which keeps each state's re-expansion bounded.
        auto relax = [&](const State& next, int cost, bool front) {
            auto it = distance.find(next);
            if (it == distance.end() || it->second > d + cost) {
                distance[next] = d + cost;
                if (front) {
                    work.push_front(next);
                } else {
                    work.push_back(next);
                }
            }
        };
        // The explorer gives at most one delay successor, written into t.
        if (explorer.delay(s, t)) {
            relax(t, 0, true);
        }
        // Every synchronisation tuple enabled in s that the explorer can fire is a successor one
        // transition deeper.
        for (const auto& tuple : explorer.tuples(s)) {
            if (explorer.fire(s, tuple, t)) {
                relax(t, 1, false);
            }
        }
    }
    // The deque emptied, so every reachable state was expanded without p ever being in l.
    return -1;
}

// For example, p = 1 and l = 2 give "P1.l2".
std::string locationQuery(int p, int l) {
    return "P" + std::to_string(p) + ".l" + std::to_string(l);
}

// The location name is accepted either bare, as "l2", or qualified by its process, as "P1.l2".
bool inLocation(const GlobalState* state, int p, int l) {
    const ControlState* location = state->locations()[p];
    return location->name == "l" + std::to_string(l) ||
           location->name == "P" + std::to_string(p) + ".l" + std::to_string(l);
}

TEST(CheckerOracle, RandomClosedNetworks) {
    // The fixed seed makes the six generated networks the same on every run.
    std::mt19937 random(20);
    int agreed = 0;
    int traces = 0;
    int shortest = 0;
    for (int round = 0; round < 6; ++round) {
        GenModel generated = explicit_search::generate(random, true);
        std::string text = explicit_search::modelText(generated);
        SCOPED_TRACE(text);
        Explorer explorer(generated);
        std::set<State> reachable = explorer.reachable();
        auto model = loadModel(text);
        for (int representation = 0; representation <= 3; ++representation) {
            // Only representations 0 and 1 are run under orders 0, 1 and 2; representations 2 and
            // 3 are run under order 0 only.
            for (int order = 0; order <= (representation <= 1 ? 2 : 0); ++order) {
                // Representations 0 and 1 get trace 1 under orders 0 and 2, and trace 2 under
                // order 1. Representations 2 and 3 get trace 0.
                int trace = representation <= 1 ? 1 + (order % 2) : 0;
                ModelCheckerHandle checker(
                    new ModelChecker(model.get(), makeOptions(representation, order, trace)));
                for (int p = 0; p < static_cast<int>(generated.processes.size()); ++p) {
                    int locations = static_cast<int>(generated.processes[p].kinds.size());
                    for (int l = 0; l < locations; ++l) {
                        // Location l of process p counts as reached when any explicitly reachable
                        // state has p there.
                        bool reached = false;
                        for (const State& s : reachable) {
                            reached = reached || s.locations[static_cast<size_t>(p)] == l;
                        }
                        for (bool always : {false, true}) {
                            std::string query = always ? "A[] not " + locationQuery(p, l)
                                                       : "E<> " + locationQuery(p, l);
                            SCOPED_TRACE(query + " representation " +
                                         std::to_string(representation) + " order " +
                                         std::to_string(order));
                            // E<> is true exactly when the location is reached, and "A[] not"
                            // exactly when it is not. For example, reached with always = true
                            // gives 'F'.
                            char exact = reached != always ? 'T' : 'F';
                            ObjectHandle<Job> job;
                            char verdict = check(*checker, query, &job);
                            // Representations 0 and 1 must match the explicit search.
                            // Representations 2 and 3 may also answer 'M'.
                            if (representation <= 1) {
                                EXPECT_EQ(exact, verdict);
                                agreed += verdict == exact;
                            } else {
                                EXPECT_TRUE(verdict == exact || verdict == 'M') << verdict;
                            }
                            if (!job->getFirstTrace()) {
                                // A missing trace is accepted only when no trace was asked for or
                                // when the location is unreachable, so there is neither a witness
                                // nor a counterexample.
                                EXPECT_TRUE(trace == 0 || !reached);
                                continue;
                            }
                            ++traces;
                            GlobalState* end = nullptr;
                            // The trace, whether a witness of E<> or a counterexample of A[], must
                            // replay from the checker's search start and end with p in l.
                            ASSERT_TRUE(replay(*checker, job->getFirstTrace(),
                                               checker->getSearchStartState(), &end));
                            EXPECT_TRUE(inLocation(end, p, l));
                            end->giveBack();
                            // Reachability queries are expected to carry a second trace that is
                            // present but empty.
                            EXPECT_EQ(0, job->getSecondTrace()->size());
                            if (trace == 2) {
                                // Only trace option 2 is held to the explicit minimum number of
                                // transitions.
                                EXPECT_EQ(shortestDepth(explorer, p, l),
                                          job->getFirstTrace()->size());
                                ++shortest;
                            }
                        }
                    }
                }
            }
        }
    }
    // These lower bounds keep the test from passing when most cases were skipped or gave no trace.
    EXPECT_GT(agreed, 150);
    EXPECT_GT(traces, 50);
    EXPECT_GT(shortest, 15);
}

} // namespace
