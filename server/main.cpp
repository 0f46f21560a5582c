#include "server/command_loop.h"
#include "server/stateless_commands.h"

#include <cstdlib>
#include <iostream>

int main() {
    CommandTable commands{
        {"syntaxCheck", handleSyntaxCheck},
        {"quit", nullptr},
        {"version", handleVersion},
        {"getOptionsInfo", handleGetOptionsInfo},
    };
    int status = runServer(std::cin, std::cout, commands);
    std::cout.flush();
    if (status != 0) {
        // A handler failed in a way that may leave the server state broken:
        // end without tearing it down.
        std::_Exit(status);
    }
    return 0;
}
