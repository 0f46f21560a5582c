#ifndef SERVER_PROTOCOL_COMMAND_LOOP_H
#define SERVER_PROTOCOL_COMMAND_LOOP_H

#include "server/protocol/command_table.h"

#include <iosfwd>

// Command lines hold at most this many characters; a longer one fails the
// input after its first COMMAND_LINE_LIMIT characters are answered.
inline constexpr std::size_t COMMAND_LINE_LIMIT = 18;

// The reply to an allocation failure, from "error" to ".", five lines.
extern const char* const OUT_OF_MEMORY_REPLY;

// Serves the command protocol: writes the greeting ("ok", "."), then reads one
// command line at a time, runs its handler and flushes the output, until the
// input ends or fails or "quit" arrives (answer 0). An empty line is skipped
// silently; a line holding a NUL byte is answered "NUL byte in command line".
// ProtocolError, InputError and UnsupportedError from a handler
// become the reply "error", message, "." and the loop goes on, as after an
// allocation failure (OUT_OF_MEMORY_REPLY); any other exception is answered
// "error", "CAUGHT EXCEPTION: " + message, "." and ends the loop with answer
// 1, after which the caller must end the process without tearing down the
// server state. Line feeds inside messages are written as blanks.
int runServer(std::istream& in, std::ostream& out, const CommandTable& commands);

// Writes "error", the message on one line (line feeds as blanks) and ".".
void writeErrorReply(std::ostream& out, const char* message);
// The same with a prefix on the message line.
void writeErrorReply(std::ostream& out, const char* prefix, const char* message);

#endif
