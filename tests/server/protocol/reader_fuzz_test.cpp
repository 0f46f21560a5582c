// Random request lines against the state, edge, successor and option
// readers: each read either succeeds with a sound result or raises
// ProtocolError, never anything else, and never touches memory it must not
// (the sanitizers watch).
#include "runtime/model/process.h"
#include "server/commands/option_lines.h"
#include "server/commands/simulation_replies.h"
#include "server/protocol/request_reader.h"
#include "server/protocol/server_exceptions.h"
#include "server/protocol/state_reader.h"
#include "tests/support/runtime_model.h"
#include "zones/dbm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>

namespace {

// Builds 0 to 23 lines. About one line in ten is a number from -20 to 20, and the rest are drawn
// from the tokens below.
std::string randomLines(std::mt19937& random) {
    // The dot appears three times out of 24 so that blocks and lists close often. The other tokens
    // mix small values, the ends of int, an overflowing value, blanks, carriage returns, signs,
    // trailing junk and option lines.
    static const char* const tokens[] = {
        ".",  ".",           ".",       "0",          "1",  "2",  "3",  "-1",
        "4",  "10",          "-3",      "2147483647", "x",  "",   " 2", "-2147483648",
        ". ", "99999999999", "order 1", "trace 9",    "1x", "+1", "\r", "reuse T"};
    std::string text;
    int count = static_cast<int>(random() % 24);
    for (int k = 0; k < count; ++k) {
        if (random() % 10 == 0) {
            text += std::to_string(static_cast<int>(random() % 41) - 20);
        } else {
            text += tokens[random() % (sizeof tokens / sizeof *tokens)];
        }
        text += '\n';
    }
    return text;
}

// Keeps option values in a map and reads 0 for any code never changed, so applyOptionLines can run
// against a bare OptionTarget.
class NoTarget : public OptionTarget {
  public:
    int storedValue(OptionCode code) const override {
        auto found = values.find(code);
        return found == values.end() ? 0 : found->second;
    }
    void changeValue(OptionCode code, int value) override { values[code] = value; }
    std::map<OptionCode, int> values;
};

TEST(ReaderFuzz, EveryReadSucceedsSoundlyOrRaisesProtocolError) {
    auto model = RuntimeModel::fromText("clock x, y; int i; chan c;\n"
                                        "process P() { state a, b; init a;\n"
                                        "  trans a -> b { sync c!; }, b -> a { guard i == 1; }; }\n"
                                        "process Q() { state q; init q; trans q -> q { sync c?; "
                                        "}; }\n"
                                        "system P, Q;\n");
    model->system->analyseProcesses();
    // A fixed seed gives the same 4000 inputs on every run, so a failure reproduces.
    std::mt19937 random(5);
    int read = 0;
    int refused = 0;
    for (int round = 0; round < 4000; ++round) {
        std::istringstream in(randomLines(random));
        StateHandle state(model->system->newState());
        try {
            // Rounds rotate over three readers: a whole state, a successor request on a fixed
            // state, and option lines.
            switch (round % 3) {
            case 0:
                readState(in, state.get());
                // A read that returns must leave each of the two processes in one of its own
                // locations, and must leave a zone without a negative diagonal entry.
                for (int p = 0; p < 2; ++p) {
                    Process* process = model->system->getProcess(p);
                    ControlState* location = state->locations()[p];
                    ASSERT_NE(
                        std::find(process->locations.begin(), process->locations.end(), location),
                        process->locations.end());
                }
                ASSERT_FALSE(dbmHasNegativeDiagonal(state->zone->matrix(), state->zone->dim));
                break;
            case 1: {
                // Locations 0 and 0, no constraints and i = 0: a valid state for the successor
                // request to start from.
                std::istringstream initial("0\n0\n.\n.\n0\n.\n");
                readState(initial, state.get());
                TransitionCheck check = readSuccessorRequest(in, state.get());
                // A successor request that returns must not report Refused.
                ASSERT_NE(check.status, TransitionStatus::Refused);
                break;
            }
            case 2: {
                NoTarget target;
                applyOptionLines(in, target);
                break;
            }
            }
            ++read;
        } catch (const ProtocolError&) {
            // Any exception other than ProtocolError passes this catch and fails the test.
            ++refused;
        }
    }
    // Both counts must pass 100, so the random inputs reach both outcomes.
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 100);
}

TEST(ReaderFuzz, BlocksFromRandomBytes) {
    std::mt19937 random(9);
    // Dot and line feed appear twice each, so the end sequence turns up often within at most 11
    // bytes.
    const char alphabet[] = {'.', '\n', '\r', 'a', '.', '\n'};
    for (int round = 0; round < 5000; ++round) {
        std::string bytes;
        int length = static_cast<int>(random() % 12);
        for (int k = 0; k < length; ++k) {
            bytes.push_back(alphabet[random() % sizeof alphabet]);
        }
        std::istringstream in(bytes);
        std::string text;
        bool complete = readBlock(in, text);
        // An independent reading: without carriage returns, the block is
        // what precedes the first "\n.\n" (searched from the start), plus a
        // line feed.
        std::string plain;
        for (char c : bytes) {
            if (c != '\r') {
                plain.push_back(c);
            }
        }
        // The search starts at position 0, so the first end sequence decides. For a\n.\n.\n it is
        // found at index 1, and the expected block is a followed by one line feed.
        std::size_t end = plain.find("\n.\n");
        ASSERT_EQ(complete, end != std::string::npos) << bytes;
        if (complete) {
            EXPECT_EQ(text, plain.substr(0, end) + "\n") << bytes;
        }
    }
}

} // namespace
