/*
 * Builds a one-process model from plain model text and checks the process count, the table sizes,
 * and that a query mixing a location and a clock test compiles and is not clock-free.
 */
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

TEST(BuilderSmoke, BuildsAndCompilesAQuery) {
    auto m = RuntimeModel::fromText("clock x; int i;\n"
                                    "process P() { state s { x <= 5 }, t; init s;\n"
                                    "  trans s -> t { guard x > 2; assign i = 1, x = 0; }; }\n"
                                    "system P;\n");
    ASSERT_FALSE(m->system.isNull());
    EXPECT_EQ(m->system->getProcessCount(), 1);
    // Two clocks: the reference clock t(0) and x.
    EXPECT_EQ(ClockInfo::size(), 2u);
    // Only i is an integer variable.
    EXPECT_EQ(integerVariables.size(), 1);
    TCTLExpressionHandle q = m->query("P.t && x < 3");
    ASSERT_FALSE(q.isNull());
    EXPECT_FALSE(q->isClockFree());
}
