#ifndef SERVER_COMMANDS_OPTION_TABLE_H
#define SERVER_COMMANDS_OPTION_TABLE_H

#include <optional>
#include <string>
#include <string_view>

// The options "setOptions" accepts, with the codes that select how a value is
// read and checked.
enum class OptionCode {
    Order = 0,
    Reduction = 1,
    Representation = 2,
    Reuse = 3,
    Trace = 4,
    Normalise = 5,
    ZoneFormat = 6,
    StoreFlag = 7,
};

// The option of that exact name, or none.
std::optional<OptionCode> lookupOption(std::string_view name);

// One "setOptions" line split into its name (up to the first blank) and its
// value (after the blanks that follow, trailing blanks kept).
struct OptionLine {
    std::string name;
    std::string value;
};

// Splits a line; "Syntax error" when the value is empty.
OptionLine splitOptionLine(const std::string& line);

// The value to store for the option, given the value stored now; booleans are
// 0 or 1. Raises the option's ProtocolError: "Bad integer value",
// "Protocol violation: T, F, 0 or 1 expected", "Invalid reduction" (outside
// 0..2 when it differs from the stored one), "Invalid setting for trace
// option" (outside 0..3, always checked), "Invalid zone format" (neither 0
// nor 1 when it differs from the stored one). An order other than 1 or 2 is 0.
int convertOptionValue(OptionCode code, const std::string& value, int stored);

#endif
