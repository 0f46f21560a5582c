#ifndef SERVER_SERVER_COMMANDS_H
#define SERVER_SERVER_COMMANDS_H

#include "server/command_table.h"

// The command table the server program serves.
CommandTable makeServerCommands();

#endif
