// Guards and invariants are evaluated for every transition: their formulas
// allocate nothing.
#include "runtime/model/edge.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"
#include "tests/support/runtime_model.h"

#include "tests/support/test_heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

using test_heap::allocations;

namespace {

// Each round resets work from sample, a delayed initial state, then evaluates the invariant of
// location 0 and both edges' clock and data guards. The allocations counter from test_heap must be
// unchanged after 1000 rounds.
TEST(FormulaAllocation, GuardsAndInvariantsAllocateNothing) {
    auto m = RuntimeModel::fromText(
        "clock x, y, c[3]; int[0,2] i = 1;\n"
        "process P() { state s { x <= 5 && c[i] < 4 }, t; init s;\n"
        "  trans s -> t { guard x > 1 && y - x <= 2 && i == 1; }, t -> s { guard x == 3; }; }\n"
        "system P;\n");
    GlobalState* sample = m->system->getInitialState();
    sample->delay();
    GlobalState* work = sample->clone();
    const Process& p = *m->system->getProcess(0);
    const long before = allocations;
    int held = 0;
    for (int round = 0; round < 1000; ++round) {
        work->copy(sample);
        held += p.locations[0]->invariant->evaluate(work) ? 1 : 0;
        for (const EdgeHandle& e : p.getEdges()) {
            held += e->applyClockGuard(work) ? 1 : 0;
            held += e->evaluateDataGuard(work) ? 1 : 0;
        }
    }
    EXPECT_EQ(allocations, before);
    // More than 2000 true results show the guards really held, so the loop did not skip the work
    // that could allocate.
    EXPECT_GT(held, 2000);
    // Both states are handed back with giveBack rather than deleted.
    work->giveBack();
    sample->giveBack();
}

} // namespace
