/*
 * Tests the global model tables and the exception types. Exception messages are checked for
 * formatting, a 255-character cut and unrelated catch types; the clock table for its 255-clock
 * limit and refused removal; VariableInfo for its errors and lookup speed; ChannelInfo for its ids
 * and urgent count. TablesTest clears the shared tables before and after each test, while
 * ExceptionsTest touches no table and uses a plain TEST.
 */
#include "runtime/model/channel_info.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/variable_info.h"
#include "tests/support/model_network.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <type_traits>

namespace {

class TablesTest : public ::testing::Test {
  protected:
    void SetUp() override { fixture::resetTables(); }
    void TearDown() override { fixture::resetTables(); }
};

// Copies what() into a std::string so results compare by value while the exception temporary still
// lives.
template <class E>
std::string messageOf(const E& e) {
    return e.what();
}

TEST(ExceptionsTest, MessagesAreFormattedAndCutAt255Characters) {
    const std::string longText(400, 'a');
    // The 400-character argument is cut to 255 characters; in the RuntimeError case the trailing
    // '!' falls past the cut and is lost.
    EXPECT_EQ(messageOf(Bug("%s", longText.c_str())), std::string(255, 'a'));
    EXPECT_EQ(messageOf(RuntimeError("%s!", longText.c_str())), std::string(255, 'a'));
    EXPECT_EQ(messageOf(CannotEvaluateExpression("Division by zero at line %d", 7)),
              "Division by zero at line 7");
    EXPECT_EQ(messageOf(UnsupportedError("plain text")), "plain text");
    // A format without conversions is its own message, even with a percent
    // sequence written through %s.
    EXPECT_EQ(messageOf(Bug("%s", "100% sure")), "100% sure");

    // Copies carry the buffer; the classes are unrelated.
    const Bug original("x=%d", 3);
    const Bug copy = original;
    EXPECT_STREQ(copy.what(), "x=3");
    static_assert(!std::is_base_of_v<Bug, RuntimeError> && !std::is_base_of_v<RuntimeError, Bug>);
    static_assert(!std::is_base_of_v<Bug, UnsupportedError>);
    static_assert(std::is_base_of_v<std::exception, CannotEvaluateExpression>);
    // Since RuntimeError does not derive from Bug, the Bug handler is skipped and the
    // std::exception handler catches it.
    try {
        throw RuntimeError("limit");
    } catch (const Bug&) {
        FAIL() << "a Bug handler caught a RuntimeError";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "limit");
    }
}

TEST_F(TablesTest, ClockTableRefusesThe256thClock) {
    // declareClocks names clock 0 "t(0)", and each clock's index equals its position.
    fixture::declareClocks(255);
    EXPECT_EQ(ClockInfo::size(), 255u);
    EXPECT_EQ(ClockInfo::at(0).name, "t(0)");
    EXPECT_EQ(ClockInfo::at(254).index, 254);
    try {
        ClockInfo::addClock("#tau");
        FAIL() << "a 256th clock was accepted";
    } catch (const RuntimeError& e) {
        EXPECT_STREQ(e.what(), "Cannot handle systems with more than 255 clocks");
    }
    // The refused add leaves the table at 255 clocks.
    EXPECT_EQ(ClockInfo::size(), 255u);
    // After clear, indices restart at 0, and adding the same name twice is accepted.
    ClockInfo::clear();
    EXPECT_EQ(ClockInfo::addClock("t(0)"), 0);
    EXPECT_EQ(ClockInfo::addClock("t(0)"), 1) << "names are not checked";
}

TEST_F(TablesTest, ClockRemovalIsNotSupported) {
    fixture::declareClocks(2);
    try {
        ClockInfo::removeClock(1);
        FAIL();
    } catch (const Bug& e) {
        // The message begins with "NI: " followed by the full function signature, and the table is
        // left unchanged.
        EXPECT_STREQ(e.what(), "NI: static void ClockInfo::removeClock(int)");
    }
    EXPECT_EQ(ClockInfo::size(), 2u);
}

TEST_F(TablesTest, VariableTableErrors) {
    VariableInfo table;
    // add returns the new entry's index in insertion order.
    EXPECT_EQ(table.add("a", 0, 5, 2), 0);
    EXPECT_EQ(table.add("b", -1, 1, 0), 1);
    try {
        table.add("a", 0, 1, 0);
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_STREQ(e.what(), "Duplicate variables added to VariableInfo.");
    }
    EXPECT_EQ(table.size(), 2);
    EXPECT_EQ(table.find("b"), 1);
    EXPECT_EQ(table.find("c"), -1);
    const VariableEntry& a = table.lookup("a");
    EXPECT_EQ(a.min, 0);
    EXPECT_EQ(a.max, 5);
    EXPECT_EQ(a.init, 2);
    EXPECT_EQ(a.index, 0);
    // Both below zero and at or above the size are refused, up to a very large index.
    for (int bad : {-1, 2, 1 << 30}) {
        try {
            table.at(bad);
            FAIL() << bad;
        } catch (const RuntimeError& e) {
            EXPECT_STREQ(e.what(), "Index out of range in VariableInfo.");
        }
    }
    try {
        // A missing name raises the same range error as at(-1), not the duplicate error.
        table.lookup("c");
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_STREQ(e.what(), "Index out of range in VariableInfo.") << "not the duplicate error";
    }
    table.clear();
    EXPECT_EQ(table.size(), 0);
    EXPECT_EQ(table.find("a"), -1);
    EXPECT_EQ(table.add("a", 0, 1, 0), 0) << "a cleared name can be added again";
}

TEST_F(TablesTest, HundredThousandVariablesAreAddedAndFoundQuickly) {
    // Uses the global integerVariables table, which the fixture clears afterwards. The loop stops
    // at the first add that does not return its own position.
    const auto start = std::chrono::steady_clock::now();
    for (int v = 0; v < 100000; ++v) {
        ASSERT_EQ(integerVariables.add("a[" + std::to_string(v) + "]", 0, 1, 0), v);
    }
    for (int v = 0; v < 100000; v += 997) {
        EXPECT_EQ(integerVariables.find("a[" + std::to_string(v) + "]"), v);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A scan per add costs about 5e9 compares (minutes); an index well under this.
    EXPECT_LT(seconds, 20.0);
}

TEST_F(TablesTest, ChannelIdsAndUrgentCount) {
    // Ids start at 1. urgentChannelCount counts every urgent channel, broadcast ones included, so
    // "b" and "c" give 2.
    EXPECT_EQ(ChannelInfo::addChannel(false, false, "a", 0), 1);
    EXPECT_EQ(ChannelInfo::addChannel(true, false, "b", 0), 2);
    EXPECT_EQ(ChannelInfo::addChannel(true, true, "c", 0), 3);
    EXPECT_EQ(ChannelInfo::urgentChannelCount(), 2);
    EXPECT_EQ(ChannelInfo::byId(3).name, "c");
    EXPECT_TRUE(ChannelInfo::byId(3).broadcast);
    // at is zero-based by position, so entry 1 has id 2.
    EXPECT_EQ(ChannelInfo::at(1).id, 2);
    ChannelInfo::clear();
    // clear resets both the urgent count and the id sequence.
    EXPECT_EQ(ChannelInfo::urgentChannelCount(), 0);
    EXPECT_EQ(ChannelInfo::size(), 0u);
    EXPECT_EQ(ChannelInfo::addChannel(false, true, "d", 0), 1);
}

} // namespace
