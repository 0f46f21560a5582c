#include "server/command_loop.h"
#include "server/server_state.h"

#include <cstdlib>
#include <iostream>

int main() {
    ServerState state;
    int status = runServer(std::cin, std::cout, makeServerCommands(state));
    std::cout.flush();
    if (status != 0) {
        // A failed handler may have left the server state broken: end
        // without tearing it down.
        std::_Exit(status);
    }
    // Before the process-wide tables and settings go at static destruction.
    state.tearDown();
    return 0;
}
