/*
 * Tests the pieces behind option setting. lookupOption maps exact names to OptionCode, and
 * splitOptionLine cuts a line into name and value. convertOptionValue parses a value and
 * range-checks it against the stored one. applyOptionLines reads lines up to "." and applies them
 * through an OptionTarget, all or none. RecordingTarget plays the server's option store and
 * records each changeValue call, so a test compares the sequence of changes and what is left
 * unread in the stream. The XML options description is checked separately as one fixed line.
 */
#include "server/commands/option_lines.h"
#include "server/commands/option_table.h"
#include "server/protocol/server_exceptions.h"
#include "server/protocol/server_texts.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Returns the ProtocolError message, or "" when the value converts without a throw.
std::string protocolErrorOf(OptionCode code, const std::string& value, int stored) {
    try {
        convertOptionValue(code, value, stored);
    } catch (const ProtocolError& e) {
        return e.what();
    }
    return "";
}

TEST(OptionTable, LooksUpExactNames) {
    EXPECT_EQ(lookupOption("order"), OptionCode::Order);
    EXPECT_EQ(lookupOption("reduction"), OptionCode::Reduction);
    EXPECT_EQ(lookupOption("representation"), OptionCode::Representation);
    EXPECT_EQ(lookupOption("reuse"), OptionCode::Reuse);
    EXPECT_EQ(lookupOption("trace"), OptionCode::Trace);
    EXPECT_EQ(lookupOption("normalise"), OptionCode::Normalise);
    EXPECT_EQ(lookupOption("zoneFormat"), OptionCode::ZoneFormat);
    EXPECT_EQ(lookupOption("storeFlag"), OptionCode::StoreFlag);
    // Capitals, prefixes, longer names, the empty name and a trailing blank all miss, so only
    // exact matches are found.
    for (const char* name : {"Order", "orde", "orders", "", "zoneformat", "trace "}) {
        EXPECT_FALSE(lookupOption(name).has_value()) << name;
    }
}

TEST(OptionTable, SplitsNameAndValue) {
    struct Case {
        const char* line;
        const char* name;
        const char* value;
    };
    // The split is at the first space, and the spaces right after it are skipped while trailing
    // ones stay: "order    2  " gives "order" and "2  ". " 1" gives an empty name. A tab is no
    // separator, so "trace\t" is the whole name.
    for (Case c : {Case{"order 1", "order", "1"},
                   {"order    2  ", "order", "2  "},
                   {"x y z", "x", "y z"},
                   {" 1", "", "1"},
                   {"trace\t 3", "trace\t", "3"}}) {
        OptionLine split = splitOptionLine(c.line);
        EXPECT_EQ(split.name, c.name) << c.line;
        EXPECT_EQ(split.value, c.value) << c.line;
    }
    // A name with no non-blank value after it, or an empty line, is a "Syntax error".
    for (const char* line : {"order", "order ", "order    ", ""}) {
        try {
            splitOptionLine(line);
            ADD_FAILURE() << "accepted: " << line;
        } catch (const ProtocolError& e) {
            EXPECT_STREQ(e.what(), "Syntax error");
        }
    }
}

TEST(OptionTable, ConvertsAndChecksValues) {
    struct Case {
        OptionCode code;
        const char* value;
        int stored;
        int result;
    };
    // Order values 7 and -1 become 0 instead of failing. Representation takes any int, such as 16
    // or -4. Booleans take "True" as 1 and "F" as 0.
    for (Case c : {Case{OptionCode::Order, "7", 0, 0},
                   {OptionCode::Order, "1", 0, 1},
                   {OptionCode::Order, "2", 1, 2},
                   {OptionCode::Order, "-1", 2, 0},
                   {OptionCode::Reduction, "2", 1, 2},
                   {OptionCode::Reduction, "0", 1, 0},
                   {OptionCode::Reduction, "5", 5, 5}, // equal to the stored value: unchecked
                   {OptionCode::Representation, "16", 1, 16},
                   {OptionCode::Representation, "-4", 1, -4},
                   {OptionCode::Trace, "3", 0, 3},
                   {OptionCode::Trace, "0", 3, 0},
                   {OptionCode::ZoneFormat, "0", 1, 0},
                   {OptionCode::ZoneFormat, "1", 1, 1},
                   {OptionCode::Reuse, "True", 0, 1},
                   {OptionCode::Reuse, "0", 1, 0},
                   {OptionCode::Normalise, "1", 0, 1},
                   {OptionCode::StoreFlag, "F", 1, 0}}) {
        EXPECT_EQ(convertOptionValue(c.code, c.value, c.stored), c.result) << c.value;
    }
    // Reduction refuses -1 and 3 but takes 0 and 2. Trace refuses 4 even when 4 is stored, so
    // unlike reduction 5 over a stored 5 it is checked on every value.
    EXPECT_EQ(protocolErrorOf(OptionCode::Reduction, "-1", 1), "Invalid reduction");
    EXPECT_EQ(protocolErrorOf(OptionCode::Reduction, "3", 1), "Invalid reduction");
    EXPECT_EQ(protocolErrorOf(OptionCode::Trace, "4", 4), "Invalid setting for trace option");
    EXPECT_EQ(protocolErrorOf(OptionCode::Trace, "-1", 0), "Invalid setting for trace option");
    EXPECT_EQ(protocolErrorOf(OptionCode::ZoneFormat, "2", 1), "Invalid zone format");
    EXPECT_EQ(protocolErrorOf(OptionCode::Reuse, "true", 0),
              "Protocol violation: T, F, 0 or 1 expected");
    // Text that is not an int, or too large for one, fails before any range check.
    EXPECT_EQ(protocolErrorOf(OptionCode::Order, "x", 0), "Bad integer value");
    EXPECT_EQ(protocolErrorOf(OptionCode::Trace, "99999999999", 0), "Bad integer value");
}

TEST(ServerTexts, OptionsDescriptionIsOneXmlLine) {
    std::string description = OPTIONS_DESCRIPTION;
    EXPECT_EQ(description.find('\n'), std::string::npos);
    // rfind with start 0 matches only at position 0, which makes it a prefix test.
    EXPECT_EQ(description.rfind("<?xml version='1.0' encoding='UTF-8'?><server>", 0), 0u);
    EXPECT_NE(description.find("<option name='representation' type='choice' default='0' "
                               "display='State Space Representation'><choice name='0' "
                               "display='DBM'/>"),
              std::string::npos);
    EXPECT_NE(description.find("<choice name='4' display='Best'/></option><option name='reuse' "
                               "type='boolean' default='1' display='Reuse'/></server>"),
              std::string::npos);
    EXPECT_EQ(description.size(), 1068u); // the 27 pieces, counted by hand
}

} // namespace

namespace {

// Keeps the values as the server does and records each change.
class RecordingTarget : public OptionTarget {
  public:
    // at throws for a code missing from values, so all eight codes are seeded below.
    int storedValue(OptionCode code) const override { return values.at(code); }
    void changeValue(OptionCode code, int value) override {
        values[code] = value;
        changes.emplace_back(code, value);
    }
    // With these starting values, "reduction 1" or "zoneFormat 1" equals the stored value and
    // records no change.
    std::map<OptionCode, int> values{{OptionCode::Order, 0},          {OptionCode::Reduction, 1},
                                     {OptionCode::Representation, 1}, {OptionCode::Reuse, 0},
                                     {OptionCode::Trace, 0},          {OptionCode::Normalise, 0},
                                     {OptionCode::ZoneFormat, 1},     {OptionCode::StoreFlag, 0}};
    std::vector<std::pair<OptionCode, int>> changes;
};

struct OptionLinesCase {
    const char* name;
    std::string input;
    std::vector<std::pair<OptionCode, int>> changes;
    const char* message; // "" when the lines were applied, else none was
    // What must remain in the stream after applyOptionLines returns or throws.
    const char* unread;
};

TEST(OptionLines, ApplyAllLinesInTurnOrNoneOnAFailure) {
    using C = OptionCode;
    // In OrderOutsideBecomesZero, "order 7" converts to 0, which equals the stored 0. The first
    // "order 1" then changes it, and the second equals the new value, so one change is recorded.
    // In failing cases, reading stops right after the bad line, which leaves "later\n.\n" unread.
    // A missing "." line or ".\r" is not an end line. The length 19 keeps the embedded NUL in the
    // string.
    const OptionLinesCase cases[] = {
        {"Nothing", ".\nrest", {}, "", "rest"},
        {"OrderOutsideBecomesZero", "order 7\norder 1\norder 1\n.\n", {{C::Order, 1}}, "", ""},
        {"EqualValueChangesNothing", "reduction 1\nzoneFormat 1\n.\n", {}, "", ""},
        {"UncheckedWhenEqual",
         "representation 16\nrepresentation 16\n.\n",
         {{C::Representation, 16}},
         "",
         ""},
        {"BooleansByFirstCharacter",
         "reuse True\nnormalise 1\nstoreFlag T\nreuse F\n.\n",
         {{C::Reuse, 1}, {C::Normalise, 1}, {C::StoreFlag, 1}, {C::Reuse, 0}},
         "",
         ""},
        {"UnknownNamesAreSkipped", "colour blue\nTrace 9\ntrace 2\n.\n", {{C::Trace, 2}}, "", ""},
        {"TraceCheckedOnEveryLine",
         "trace 3\ntrace 3\ntrace 4\nlater\n.\n",
         {},
         "Invalid setting for trace option",
         "later\n.\n"},
        {"BadReduction",
         "order 2\nreduction -1\norder 1\n.\n",
         {},
         "Invalid reduction",
         "order 1\n.\n"},
        {"LowerCaseT", "reuse t\n.\n", {}, "Protocol violation: T, F, 0 or 1 expected", ".\n"},
        {"NameAlone", "order\n.\n", {}, "Syntax error", ".\n"},
        {"NameAndBlanks", "order   \n.\n", {}, "Syntax error", ".\n"},
        {"EmptyLine", "\n.\n", {}, "Syntax error", ".\n"},
        {"BadZoneFormat", "zoneFormat 0\nzoneFormat 2\n.\n", {}, "Invalid zone format", ".\n"},
        {"EndOfInput", "order 1\n", {}, "Syntax error", ""},
        {"CarriageReturnIsNoEndLine", "order 1\n.\r\n.\n", {}, "Syntax error", ".\n"},
        // A value that differs from the stored one only through an earlier
        // line is checked against that line's value.
        {"LaterLinesSeeEarlierOnes",
         "zoneFormat 0\nzoneFormat 0\nzoneFormat 1\n.\n",
         {{C::ZoneFormat, 0}, {C::ZoneFormat, 1}},
         "",
         ""},
        {"NulByteAppliesNothing",
         std::string("trace 2\nor\0der 1\n.\n", 19),
         {},
         "NUL byte in request",
         ".\n"},
    };
    for (const OptionLinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh target per case, so values and changes start from the seeded state.
        RecordingTarget target;
        std::istringstream in(c.input);
        std::string message;
        try {
            applyOptionLines(in, target);
        } catch (const ProtocolError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
        // When any line fails, no change at all may be recorded, so lines read before the failure
        // are not applied either.
        EXPECT_EQ(target.changes, c.changes);
        // Draining the stream shows how far applyOptionLines read: up to the "." line or the
        // failing line.
        std::string unread((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(unread, c.unread);
    }
}

} // namespace
