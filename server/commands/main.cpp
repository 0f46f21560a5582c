#include "foundation/run_with_stack.h"
#include "modellang/nesting_limits.h"
#include "runtime/state/process_tables.h"
#include "server/commands/server_state.h"
#include "server/protocol/command_loop.h"

#include <cstddef>
#include <cstdlib>
#include <iostream>

namespace {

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
    ProcessTables::reset();
    return 0;
}

} // namespace

// The walks over a model's trees recurse once per level: the command loop
// runs on a stack sized for trees at their bounds.
int main() {
    return base::runWithStack(ZELK::WALK_STACK_BYTES, serve);
}
