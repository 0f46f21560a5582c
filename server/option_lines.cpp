/*
 * Reads option lines up to the end line, skips unknown names, and converts each value against the
 * one stored.
 */
#include "server/option_lines.h"

#include "server/request_reader.h"

#include <istream>

void applyOptionLines(std::istream& in, OptionTarget& target) {
    for (;;) {
        std::string line = readRequestLine(in);
        if (isEndLine(line)) {
            return;
        }
        OptionLine option = splitOptionLine(line);
        std::optional<OptionCode> code = lookupOption(option.name);
        if (!code) {
            continue;
        }
        int stored = target.storedValue(*code);
        int value = convertOptionValue(*code, option.value, stored);
        // An unchanged value calls nothing, so a repeated option causes no change on the target
        // (ServerState drops its checker on a change).
        if (value != stored) {
            target.changeValue(*code, value);
        }
    }
}
