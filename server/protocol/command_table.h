#ifndef SERVER_PROTOCOL_COMMAND_TABLE_H
#define SERVER_PROTOCOL_COMMAND_TABLE_H

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string_view>
#include <vector>

// A command's handler reads its own request lines from the input and writes
// its reply to the output as it goes; failures leave it as exceptions, which
// the command loop turns into error replies.
using CommandHandler = std::function<void(std::istream& in, std::ostream& out)>;

// One entry of the command table. An entry without handler ends the loop
// ("quit").
struct Command {
    std::string_view name;
    CommandHandler handler;
};

using CommandTable = std::vector<Command>;

// The entry whose name equals the given characters exactly (case and blanks
// count), or null.
const Command* lookupCommand(const CommandTable& commands, std::string_view name);

#endif
