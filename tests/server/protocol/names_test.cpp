/*
 * Checks the two lines printVariableAndClockNames writes: first the integer variables, with array
 * elements and process-local names spelled out, then the clocks led by t(0), each name followed by
 * a blank.
 */
#include "runtime/model/clock_info.h"
#include "server/protocol/process_printer.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

std::string names() {
    std::ostringstream out;
    printVariableAndClockNames(out);
    return out.str();
}

TEST(Names, VariablesThenClocksEachFollowedByABlank) {
    auto model = RuntimeModel::fromText("clock x, y; int i; bool b[2];\n"
                                        "process P() { int j; clock z; state s; init s; }\n"
                                        "system P;\n");
    EXPECT_EQ(names(), "i b[0] b[1] P.j \nt(0) x y P.z \n");
    // Storing the index of a clock added as #tau leaves both printed lines unchanged.
    tauClockIndex = ClockInfo::addClock("#tau");
    EXPECT_EQ(names(), "i b[0] b[1] P.j \nt(0) x y P.z \n");
}

TEST(Names, AModelWithoutVariablesHasAnEmptyVariableLine) {
    auto model = RuntimeModel::fromText("process P() { state s; init s; } system P;");
    EXPECT_EQ(names(), "\nt(0) \n");
}

} // namespace
