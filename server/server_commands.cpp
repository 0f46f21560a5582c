/*
 * Lists the commands the server accepts; "quit" has no handler, so it ends the command loop.
 */
#include "server/server_commands.h"

#include "server/stateless_commands.h"

CommandTable makeServerCommands() {
    return {
        {"syntaxCheck", handleSyntaxCheck},
        {"quit", nullptr},
        {"version", handleVersion},
        {"getOptionsInfo", handleGetOptionsInfo},
    };
}
