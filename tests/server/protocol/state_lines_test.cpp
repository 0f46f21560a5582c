/*
 * Exercises the state wire format on a small two-process model. It covers the readState refusals
 * and the zone, locations and integers a read builds, the reuse of state blocks, edge lookup by
 * process and edge number, and printing states and transitions. A state goes out as location
 * indices and a dot, then constraint triples i, j, w each followed by a dot, then a dot, then the
 * integer values and a dot. The fixture rebuilds the model for each test. readFrom keeps a state
 * only when it is read whole, and random zones printed in both formats must read back equal.
 */
#include "runtime/model/exceptions.h"
#include "runtime/model/limits.h"
#include "runtime/model/process.h"
#include "runtime/state/global_state.h"
#include "runtime/state/state_handle.h"
#include "server/protocol/server_exceptions.h"
#include "server/protocol/state_printer.h"
#include "server/protocol/state_reader.h"
#include "tests/support/runtime_model.h"
#include "zones/dbm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>

namespace {

// Two processes (three and one locations, two and one edges), clocks x and
// y (dimension 3), integers i and k.
const char* const MODEL = "clock x, y; int i; int[0,3] k = 1;\n"
                          "process P() { state a, b, c; init a;\n"
                          "  trans a -> b { guard x >= 2; }, b -> c { }; }\n"
                          "process Q() { state q; init q; trans q -> q { guard y < 1; }; }\n"
                          "system P, Q;\n";

class StateLines : public testing::Test {
  protected:
    void SetUp() override { model = RuntimeModel::fromText(MODEL); }

    // Reads the text into a fresh state; the message of the ProtocolError, or
    // "" when the state was read (then kept in read).
    std::string readFrom(const std::string& text) {
        std::istringstream in(text);
        StateHandle state(model->system->newState());
        try {
            readState(in, state.get());
        } catch (const ProtocolError& e) {
            return e.what();
        }
        // Only a successful read replaces read; a failed one leaves the previous state there.
        read = std::move(state);
        return "";
    }

    std::string print(const GlobalState* state, int format) {
        std::ostringstream out;
        printState(out, state, format);
        return out.str();
    }

    // read holds the last state that was read without error.
    std::unique_ptr<RuntimeModel> model;
    StateHandle read;
};

struct ReadCase {
    const char* text;
    const char* message;
};

TEST_F(StateLines, ReaderMessages) {
    // A wire bound of 2c is a non-strict bound on the constant c. These values are the largest and
    // smallest accepted constants and the first ones beyond them, on both the upper and the lower
    // side.
    const std::string wireMax = std::to_string(2 * MAX_CLOCK_CONSTANT);
    const std::string wireOver = std::to_string(2 * (MAX_CLOCK_CONSTANT + 1));
    const std::string wireMin = std::to_string(-2 * MAX_CLOCK_CONSTANT);
    const std::string wireUnder = std::to_string(-2 * (MAX_CLOCK_CONSTANT + 1));
    // Worked refusals: 3 as P's location is past its three locations; 0 1 gives Q a location it
    // lacks. Clock index 3 is past dimension 3. 1 0 1 is x < 0, and 1 1 1 is x - x < 0, so both
    // empty the zone. A single integer before the dot reads the dot as the second integer. Input
    // that ends after the locations reads an empty line as an integer.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0\n0\n.\n.\n0\n1\n.\n", ""},
        {"-1\n", "Bad control state"},
        {"3\n", "State inconsistent with current system"},
        {"0\n1\n", "State inconsistent with current system"},
        {"4294967296\n", "Bad integer value"},
        {"0\n0\nx\n", "No terminating . after control state"},
        {"0\n0\n0\n", "No terminating . after control state"},
        {"0\n0\n.\n-1\n", "Bad constraint"},
        {"0\n0\n.\n0\n-1\n", "Bad constraint"},
        {"0\n0\n.\n3\n", "State inconsistent with current system"},
        {"0\n0\n.\n0\n3\n", "State inconsistent with current system"},
        {"0\n0\n.\n2\n2\n0\n.\n.\n0\n1\n.\n", ""},
        {"0\n0\n.\n1\n0\n10\n5\n", "No terminating . after constraint"},
        {"0\n0\n.\n1\n0\n" + wireMax + "\n.\n.\n0\n1\n.\n", ""},
        {"0\n0\n.\n0\n1\n" + wireMin + "\n.\n.\n0\n1\n.\n", ""},
        {"0\n0\n.\n1\n0\n" + wireOver + "\n.\n", "Bad constraint"},
        {"0\n0\n.\n0\n1\n" + wireUnder + "\n.\n", "Bad constraint"},
        {"0\n0\n.\n1\n0\n2147483646\n.\n", "Bad constraint"},
        {"0\n0\n.\n1\n0\n2147483647\n.\n.\n0\n1\n.\n", ""}, // unbounded: infinity's wire form
        {"0\n0\n.\n1\n0\n-2147483648\n.\n", "Bad constraint"},
        {"0\n0\n.\n1\n0\n1\n.\n.\n0\n1\n.\n", "Empty zone"},
        {"0\n0\n.\n1\n1\n1\n.\n.\n0\n1\n.\n", "Empty zone"},
        {"0\n0\n.\n.\n5\n.\n", "Bad integer value"},
        {"0\n0\n.\n.\n5\n6\n7\n", "No terminating . after integer assignment"},
        {"0\n0\n.\n.\n5\n99999999999\n", "Bad integer value"},
        {"0\n0\n.\n", "Bad integer value"},
        {"", "Bad integer value"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(readFrom(text), message);
    }
}

TEST_F(StateLines, ConstraintsTightenTheUniverseOnly) {
    // w = 10 is x <= 5, w = 11 is x < 5, w = -3 is 0 - y < -2.
    ASSERT_EQ(readFrom("2\n0\n.\n1\n0\n10\n.\n2\n0\n11\n.\n0\n2\n-3\n.\n.\n-7\n9\n.\n"), "");
    // The reader maps wire 2c (non-strict) to internal 2c+1 and wire 2c+1 (strict) to 2c. So wire
    // 10 (x <= 5) is stored as 11, wire 11 (y < 5) as 10, and wire -3 (0 - y < -2) as -4.
    const region* zone = read->zone;
    EXPECT_EQ(zone->at(1, 0), 11);
    EXPECT_EQ(zone->at(2, 0), 10);
    EXPECT_EQ(zone->at(0, 2), -4);
    EXPECT_EQ(read->locations()[0]->localIndex, 2);
    EXPECT_EQ(read->getIntegers()[0], -7);
    EXPECT_EQ(read->getIntegers()[1], 9); // no range check

    // A looser bound than the universe's does not open it: x >= -5 and a
    // positive diagonal leave the universe.
    ASSERT_EQ(readFrom("0\n0\n.\n0\n1\n10\n.\n1\n1\n2\n.\n.\n0\n0\n.\n"), "");
    EXPECT_TRUE(dbmIsUniverse(read->zone->matrix(), read->zone->dim));
    ASSERT_EQ(readFrom("0\n0\n.\n.\n0\n0\n.\n"), "");
    EXPECT_TRUE(dbmIsUniverse(read->zone->matrix(), read->zone->dim));

    // The closure derives the rest: x <= 3 and y - x <= 1 give y <= 4.
    ASSERT_EQ(readFrom("0\n0\n.\n1\n0\n6\n.\n2\n1\n2\n.\n.\n0\n0\n.\n"), "");
    // y <= 4 is non-strict, so its stored form is 2 * 4 + 1 = 9.
    EXPECT_EQ(read->zone->at(2, 0), 9);
}

TEST_F(StateLines, RecycledBlockGetsFreshMetasTraceIndexAndStoreFlag) {
    model = RuntimeModel::fromText(MODEL);
    // The 4 expected for this meta variable at the end differs from the 9 written into the used
    // block, so any reset on reuse is visible.
    metaVariables.add("#probe", 0, 9, 4);
    GlobalState* used = model->system->newState();
    used->traceIndex = 7;
    used->storeFlag = 0;
    used->getMetaVariables()[0] = 9;
    used->giveBack();
    ASSERT_EQ(readFrom("0\n0\n.\n.\n0\n0\n.\n"), "");
    ASSERT_EQ(read.get(), used); // the same block, handed out again
    EXPECT_EQ(read->traceIndex, -1);
    EXPECT_EQ(read->storeFlag, 1);
    EXPECT_EQ(read->getMetaVariables()[0], 4);
}

TEST_F(StateLines, FailedReadsGiveTheirBlockBack) {
    // Twenty failed reads may grow the block count by at most one, so each failed read must hand
    // its block back for reuse.
    uint32_t blocks = model->system->getBlockCount();
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(readFrom("0\n0\n.\n1\n0\n1\n.\n.\n0\n1\n.\n"), "Empty zone");
    }
    EXPECT_LE(model->system->getBlockCount(), blocks + 1);
}

// Printing and reading back give the same state, in both zone formats, on
// random zones built through the state's own constraint operation.
TEST_F(StateLines, PrintedStatesReadBackEqual) {
    std::mt19937 random(17);
    int checked = 0;
    for (int round = 0; round < 300; ++round) {
        StateHandle state(model->system->getInitialState());
        state->delay();
        for (int c = 0; c < 3; ++c) {
            // Constraints pair two different indices among 0 to 2, with a constant from -6 to 6
            // and a random flag.
            int i = static_cast<int>(random() % 3);
            int j = static_cast<int>(random() % 3);
            if (i == j) {
                continue;
            }
            Constraint constraint{
                i, j, makeRawBound(static_cast<int>(random() % 13) - 6, random() % 2 == 0)};
            state->constrain(&constraint, 1);
        }
        // Constraints can empty the zone, which the reader refuses, so such rounds are skipped and
        // are not counted.
        if (region::isEmpty(state->zone)) {
            continue;
        }
        state->locations()[0] = model->system->getProcess(0)->locations[random() % 3];
        state->getIntegers()[0] = static_cast<int>(random() % 2001) - 1000;
        for (int format : {FULL_ZONE_FORMAT, MINIMAL_ZONE_FORMAT}) {
            SCOPED_TRACE(print(state.get(), format));
            ASSERT_EQ(readFrom(print(state.get(), format)), "");
            EXPECT_TRUE(read->equals(state.get()));
        }
        ++checked;
    }
    // At least 100 of the 300 rounds must survive the skip.
    EXPECT_GT(checked, 100);
}

TEST_F(StateLines, EdgesByProcessAndNumber) {
    struct Case {
        const char* text;
        int process;
        int index; // -1: refused
    };
    // Edge numbers on the wire start at 1: 0 2 is P's edge at index 1, and 1 1 is Q's only edge.
    // Edge 0, a number past the process's edges, and a process out of range all give the same
    // message.
    for (Case c : {Case{"0\n1\n", 0, 0},
                   {"0\n2\n", 0, 1},
                   {"1\n1\n", 1, 0},
                   {"-1\n1\n", 0, -1},
                   {"2\n1\n", 0, -1},
                   {"0\n0\n", 0, -1},
                   {"0\n3\n", 0, -1},
                   {"1\n2\n", 0, -1},
                   {"0\n-1\n", 0, -1},
                   {"1000000\n1\n", 0, -1}}) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        if (c.index < 0) {
            try {
                readEdge(in, *model->system);
                ADD_FAILURE() << "accepted";
            } catch (const ProtocolError& e) {
                EXPECT_STREQ(e.what(), "Edge inconsistent with current system");
            }
        } else {
            Edge* edge = readEdge(in, *model->system);
            EXPECT_EQ(edge, model->system->getProcess(c.process)->getEdges()[c.index].get());
        }
    }
    // A non-integer edge number is checked only for the exception type.
    std::istringstream in("0\nx\n");
    EXPECT_THROW(readEdge(in, *model->system), ProtocolError);
}

TEST_F(StateLines, PrintersWriteStatesAndTransitions) {
    StateHandle state(model->system->getInitialState());
    // x = y = 0: the minimal form is the cycle 0 - x <= 0, x - y <= 0, y - 0 <= 0;
    // the full form has all nine entries.
    EXPECT_EQ(print(state.get(), MINIMAL_ZONE_FORMAT),
              "0\n0\n.\n0\n1\n0\n.\n1\n2\n0\n.\n2\n0\n0\n.\n.\n0\n1\n.\n");
    std::string full = print(state.get(), FULL_ZONE_FORMAT);
    // Three location lines, nine triples of four lines each, the dot closing the zone, then two
    // integers and a dot: 3 + 36 + 1 + 3 = 43.
    EXPECT_EQ(std::count(full.begin(), full.end(), '\n'), 3 + 9 * 4 + 1 + 3);
    // Any format other than the two zone formats raises Bug.
    EXPECT_THROW(print(state.get(), 2), Bug);
    EXPECT_THROW(print(state.get(), -1), Bug);

    // The edge tuple is ended by nullptr.
    Edge* tuple[] = {model->system->getProcess(0)->getEdges()[1].get(),
                     model->system->getProcess(1)->getEdges()[0].get(), nullptr};
    std::ostringstream out;
    printTransition(out, {state.get(), ConstEdgeArray::intern(tuple)}, MINIMAL_ZONE_FORMAT);
    // The transition is printed as the state, then one line per edge giving the process number and
    // the one-based edge number, then a dot. P's edge at index 1 prints as 0 2.
    EXPECT_EQ(out.str(), print(state.get(), MINIMAL_ZONE_FORMAT) + "0 2\n1 1\n.\n");
}

} // namespace
