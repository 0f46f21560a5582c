#include "foundation/run_with_stack.h"
#include "server/command_loop.h"
#include "server/server_state.h"

#include <cstddef>
#include <cstdlib>
#include <iostream>

namespace {

// The walks over a model's trees recurse once per level; the trees are
// bounded where they are built, and this stack holds the deepest walk of a
// tree at its bound with room to spare, also when built with sanitizers.
constexpr std::size_t COMMAND_LOOP_STACK_BYTES = std::size_t{64} << 20;

int serve() {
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

} // namespace

int main() {
    return base::runWithStack(COMMAND_LOOP_STACK_BYTES, serve);
}
