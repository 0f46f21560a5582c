/*
 * Linear search; the first entry whose name equals the line exactly is answered, null when there
 * is none.
 */
#include "server/protocol/command_table.h"

const Command* lookupCommand(const CommandTable& commands, std::string_view name) {
    for (const Command& command : commands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}
