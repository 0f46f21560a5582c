// A run of compiled code allocates nothing unless it fails.
#include "runtime/model/exceptions.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"
#include "tests/support/compiler_fixture.h"

#include "tests/support/test_heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

using test_heap::allocations;

namespace {

TEST(CompilerAllocation, RunsAllocateNothingUnlessTheyFail) {
    // The model mixes a clock, a ranged array, two records and two functions, so the updates below
    // cover loops, reference parameters, record copies and assignable conditionals as well as
    // plain arithmetic.
    CompilerModel m("clock x; int id; int[0,9] cnt[4]; int total;\n"
                    "typedef struct { int a; bool b; } S; S r; S q;\n"
                    "void f(int n) { for (k : int[0, 3]) total += n; }\n"
                    "int g(S &s, int v) { s.a = v; return s.a; }\n");
    m.initialise();
    const char* const texts[] = {"id == 0 && cnt[id] < 5",
                                 "id = 1",
                                 "cnt[id] += 1",
                                 "f(id)",
                                 "x < 3 && x - 1 >= id",
                                 "g(r, 2) + g(q, 3)",
                                 "r = q",
                                 "total = 0",
                                 "(id ? cnt[0] : cnt[1]) = 4",
                                 "cnt[1] = 0",
                                 "id = 0"};
    std::vector<ExpressionHandle> compiled;
    for (const char* text : texts) {
        compiled.push_back(m.compiler->compileUpdate(m.parse(text)));
    }
    SystemHandle system(new System(0, 0));
    // The same compiled expressions also run on this second state, which comes from a separate
    // System rather than from the fixture.
    GlobalState* global = system->newState();
    // Each expression runs once on both states before counting starts, so any allocation made on
    // first use falls outside the measured rounds.
    for (const ExpressionHandle& e : compiled) { // warm up
        e->evaluate(m.state.get());
        e->evaluate(global);
    }
    const long before = allocations;
    for (int round = 0; round < 1000; ++round) {
        m.integer("total") = 0;
        for (const ExpressionHandle& e : compiled) {
            e->evaluate(m.state.get());
            e->evaluate(global);
        }
    }
    // A difference of zero covers 1000 rounds of 11 expressions on two states, that is 22000
    // evaluations.
    EXPECT_EQ(allocations - before, 0);

    const long beforeCheck = allocations;
    // This check shows the counter sees allocations through operator new, so a zero above is not
    // just a counter that never moves.
    delete new std::string(64, 'x');
    EXPECT_GT(allocations - beforeCheck, 0) << "the counter counts";
    // The state taken from newState is handed back before the test ends.
    global->giveBack();
}

} // namespace
