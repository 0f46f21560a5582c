/*
 * Checks that ProcessTables::reset empties every process-wide table and setting and records the
 * object passed as the new owner, or null by default. It clears clocks, the tau clock index,
 * channels and their urgent count, integer and meta variables with their name lookup, and the cost
 * function. The tables can be filled again after a reset.
 */
#include "foundation/object.h"
#include "runtime/model/channel_info.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/variable_info.h"
#include "runtime/state/global_state.h"
#include "runtime/state/process_tables.h"
#include "tests/support/model_network.h"

#include <gtest/gtest.h>

namespace {

// A non-null cost function, so that reset can be seen to clear it.
int zeroCost(GlobalState* /*state*/) {
    return 0;
}

class ProcessTablesTest : public ::testing::Test {
  protected:
    void SetUp() override { fixture::resetTables(); }
    void TearDown() override {
        // The owner is cleared here as well as the tables, so no test leaves an owner set.
        ProcessTables::reset();
        fixture::resetTables();
    }

    // Something in every table and setting the reset covers.
    static void fillTables() {
        fixture::declareClocks(3);
        // The three declared clocks plus #tau make the four the test asserts.
        tauClockIndex = ClockInfo::addClock("#tau");
        ChannelInfo::addChannel(true, false, "c", 0);
        fixture::declareIntegers(2);
        metaVariables.add("m", 0, 1, 0);
        GlobalState::setCostFunction(&zeroCost);
    }

    static void expectEmpty() {
        EXPECT_EQ(0u, ClockInfo::size());
        EXPECT_EQ(-1, tauClockIndex);
        EXPECT_EQ(0u, ChannelInfo::size());
        EXPECT_EQ(0, ChannelInfo::urgentChannelCount());
        EXPECT_TRUE(integerVariables.entries().empty());
        EXPECT_TRUE(metaVariables.entries().empty());
        EXPECT_EQ(-1, integerVariables.find("i0")); // the name index goes too
        EXPECT_EQ(nullptr, GlobalState::getCostFunction());
    }
};

TEST_F(ProcessTablesTest, ResetEmptiesEveryTableAndSetting) {
    fillTables();
    ASSERT_EQ(4u, ClockInfo::size());
    ASSERT_EQ(1, ChannelInfo::urgentChannelCount());
    ProcessTables::reset();
    expectEmpty();
    EXPECT_EQ(nullptr, ProcessTables::owner());
}

TEST_F(ProcessTablesTest, ResetNamesTheNewOwnerAndForgetsTheOld) {
    base::Object first;
    base::Object second;
    ProcessTables::reset(&first);
    EXPECT_EQ(&first, ProcessTables::owner());
    fillTables();
    ProcessTables::reset(&second);
    expectEmpty();
    EXPECT_EQ(&second, ProcessTables::owner());
    // The tables can be filled again after a reset.
    fillTables();
    EXPECT_EQ(4u, ClockInfo::size());
    ProcessTables::reset();
    EXPECT_EQ(nullptr, ProcessTables::owner());
}

} // namespace
