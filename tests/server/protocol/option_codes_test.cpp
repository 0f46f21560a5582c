// The integer codes of the search options against their typed values: the
// conversions the server makes, and what its option state keeps.
#include "server/commands/option_lines.h"
#include "server/commands/server_state.h"
#include "server/protocol/option_codes.h"

#include "runtime/model/exceptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every representation code near the enumeration and the flag, and the ends
// of int, against a reference over the code's bits.
TEST(OptionCodes, RepresentationCodesSplitIntoRepresentationAndFlag) {
    std::vector<int> codes;
    for (int code = -70; code <= 70; ++code) {
        codes.push_back(code);
    }
    codes.insert(codes.end(), {INT_MIN, INT_MIN + 16, INT_MAX, INT_MAX - 16});
    int supported = 0;
    for (int code : codes) {
        SCOPED_TRACE(code);
        const unsigned bits = static_cast<unsigned>(code);
        const bool flag = ((bits >> 4) & 1U) != 0;
        RepresentationCode split = representationFromCode(code);
        EXPECT_EQ(flag, split.passedMode);
        if (bits < 4U) {
            ASSERT_TRUE(split.representation.has_value());
            EXPECT_EQ(code, optionCode(*split.representation));
            ++supported;
        } else {
            EXPECT_FALSE(split.representation.has_value());
        }
    }
    EXPECT_EQ(4, supported);
}

template <class Option>
std::string bugOf(Option (*convert)(int), int code) {
    try {
        convert(code);
    } catch (const Bug& e) {
        return e.what();
    }
    return "";
}

// The codes of order, reduction and trace convert both ways; a code the
// option table never lets through is the process's fault.
TEST(OptionCodes, EnumeratedCodesRoundTripAndRefuseTheRest) {
    struct Row {
        const char* name;
        int count;
        int (*roundTrip)(int);
        std::string (*refusal)(int);
        const char* message;
    };
    const std::vector<Row> rows = {
        {"order", 3, [](int c) { return optionCode(searchOrderFromCode(c)); },
         [](int c) { return bugOf(&searchOrderFromCode, c); }, "Order not supported"},
        {"reduction", 3, [](int c) { return optionCode(reductionFromCode(c)); },
         [](int c) { return bugOf(&reductionFromCode, c); }, "Invalid reduction"},
        {"trace", 4, [](int c) { return optionCode(traceFromCode(c)); },
         [](int c) { return bugOf(&traceFromCode, c); }, "Invalid setting for trace option"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int code = 0; code < row.count; ++code) {
            EXPECT_EQ(code, row.roundTrip(code));
            EXPECT_EQ("", row.refusal(code));
        }
        for (int code : {-1, row.count, row.count + 1, 16, INT_MIN, INT_MAX}) {
            EXPECT_EQ(row.message, row.refusal(code)) << code;
        }
    }
}

// The server keeps the representation code as given: the typed options and
// the flag follow it, and the same code again is no change.
TEST(OptionCodes, ServerStateKeepsTheRepresentationCodeAsGiven) {
    ServerState state;
    EXPECT_EQ(1, state.storedValue(OptionCode::Representation));
    EXPECT_EQ(Representation::CompactStorage, state.getOptions().representation);
    EXPECT_FALSE(state.getOptions().passedMode);
    for (int code : {17, 16, -1, 4, 0, 3, 19, 2, INT_MIN}) {
        SCOPED_TRACE(code);
        std::istringstream in("representation " + std::to_string(code) + "\n.\n");
        applyOptionLines(in, state);
        EXPECT_EQ(code, state.storedValue(OptionCode::Representation));
        RepresentationCode split = representationFromCode(code);
        EXPECT_EQ(split.representation, state.getOptions().representation);
        EXPECT_EQ(split.passedMode, state.getOptions().passedMode);
    }
}

// Order, reduction and trace read back as the codes the option table
// accepted; an order outside 1 and 2 is breadth first.
TEST(OptionCodes, ServerStateStoresTheTypedValuesOfTheAcceptedCodes) {
    ServerState state;
    struct Row {
        const char* line;
        OptionCode code;
        int stored;
    };
    for (Row row :
         {Row{"order 2", OptionCode::Order, 2}, Row{"order 7", OptionCode::Order, 0},
          Row{"order 1", OptionCode::Order, 1}, Row{"reduction 0", OptionCode::Reduction, 0},
          Row{"reduction 2", OptionCode::Reduction, 2}, Row{"trace 3", OptionCode::Trace, 3},
          Row{"trace 1", OptionCode::Trace, 1}}) {
        SCOPED_TRACE(row.line);
        std::istringstream in(std::string(row.line) + "\n.\n");
        applyOptionLines(in, state);
        EXPECT_EQ(row.stored, state.storedValue(row.code));
    }
    EXPECT_EQ(SearchOrder::DepthFirst, state.getOptions().order);
    EXPECT_EQ(ReductionMode::Aggressive, state.getOptions().reduction);
    EXPECT_EQ(TraceKind::Some, state.getOptions().trace);
}

} // namespace
