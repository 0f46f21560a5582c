#include "server/command_loop.h"
#include "server/server_commands.h"

#include <cstdlib>
#include <iostream>

int main() {
    int status = runServer(std::cin, std::cout, makeServerCommands());
    std::cout.flush();
    if (status != 0) {
        // A handler failed in a way that may have left the server state
        // broken: end without tearing it down.
        std::_Exit(status);
    }
    return 0;
}
