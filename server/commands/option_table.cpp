/*
 * Maps setOptions names to option codes by exact match over a fixed table of eight entries. It
 * splits a request line at its first blank. It converts value text by the option's own rule:
 * reduction, trace and zone format are range-checked, order is clamped, representation is taken as
 * read, and the remaining three options become booleans from their first character.
 */
#include "server/commands/option_table.h"

#include "server/protocol/request_reader.h"
#include "server/protocol/server_exceptions.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, OptionCode>, 8> OPTIONS{{
    {"order", OptionCode::Order},
    {"reduction", OptionCode::Reduction},
    {"representation", OptionCode::Representation},
    {"reuse", OptionCode::Reuse},
    {"trace", OptionCode::Trace},
    {"normalise", OptionCode::Normalise},
    {"zoneFormat", OptionCode::ZoneFormat},
    {"storeFlag", OptionCode::StoreFlag},
}};

} // namespace

std::optional<OptionCode> lookupOption(std::string_view name) {
    for (const auto& [optionName, code] : OPTIONS) {
        if (optionName == name) {
            return code;
        }
    }
    return std::nullopt;
}

OptionLine splitOptionLine(const std::string& line) {
    std::size_t blank = line.find(' ');
    // A line with no blank has no value.
    if (blank == std::string::npos) {
        throw ProtocolError("Syntax error");
    }
    // The search starts at the blank itself, so every following blank is skipped: "order   2"
    // gives name "order" and value "2".
    std::size_t value = line.find_first_not_of(' ', blank);
    if (value == std::string::npos) {
        throw ProtocolError("Syntax error");
    }
    return OptionLine{line.substr(0, blank), line.substr(value)};
}

int convertOptionValue(OptionCode code, const std::string& value, int stored) {
    switch (code) {
    case OptionCode::Order: {
        int order = readInt(value);
        // Out-of-range values become 0 without an error: "order 3" and "order -1" both give 0.
        return order == 1 || order == 2 ? order : 0;
    }
    case OptionCode::Reduction: {
        int reduction = readInt(value);
        // A value equal to the stored one passes even outside 0..2, so re-sending the current
        // value never fails.
        if (reduction != stored && (reduction < 0 || reduction > 2)) {
            throw ProtocolError("Invalid reduction");
        }
        return reduction;
    }
    case OptionCode::Representation:
        // Representation is not range-checked here.
        return readInt(value);
    case OptionCode::Trace: {
        int trace = readInt(value);
        // Unlike reduction and zone format, trace is checked even when the value equals the stored
        // one.
        if (trace < 0 || trace > 3) {
            throw ProtocolError("Invalid setting for trace option");
        }
        return trace;
    }
    case OptionCode::ZoneFormat: {
        int format = readInt(value);
        if (format != stored && format != 0 && format != 1) {
            throw ProtocolError("Invalid zone format");
        }
        return format;
    }
    case OptionCode::Reuse:
    case OptionCode::Normalise:
    case OptionCode::StoreFlag:
        // Only the first character is read; value is never empty because splitOptionLine refuses
        // an empty value.
        return readBool(value[0]) ? 1 : 0;
    }
    // Reached only for a code outside the enumerators; the stored value is then kept.
    return stored;
}
