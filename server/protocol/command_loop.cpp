/*
 * Runs the command protocol loop: each command line is read into a bounded buffer, looked up in
 * the table and handed the streams, and exceptions are turned into error replies. serveOne answers
 * one line, and runServer maps its outcome or the caught exception to going on, quitting with 0 or
 * ending with 1, flushing after each command.
 */
#include "server/protocol/command_loop.h"

#include "runtime/model/exceptions.h"
#include "server/protocol/server_exceptions.h"

#include <istream>
#include <new>
#include <ostream>
#include <string>

const char* const OUT_OF_MEMORY_REPLY = "error\n"
                                        "Out of memory. See \n"
                                        "https://issues.zelk.invalid/server\n"
                                        "for more information.\n"
                                        ".\n";

void writeErrorReply(std::ostream& out, const char* message) {
    writeErrorReply(out, "", message);
}

void writeErrorReply(std::ostream& out, const char* prefix, const char* message) {
    out << "error\n" << prefix;
    // Characters are written one by one so that line feeds become blanks and the message stays on
    // one line.
    for (const char* c = message; *c != '\0'; ++c) {
        out.put(*c == '\n' ? ' ' : *c);
    }
    out << "\n.\n";
}

namespace {

enum class Outcome { Continue, Quit, Fatal };

// Reads one command line of at most COMMAND_LINE_LIMIT characters; a longer
// line fails the input with its first characters read. The line feed is
// consumed and not kept.
std::string readCommandLine(std::istream& in) {
    // One extra byte for the terminator that getline always writes.
    char buffer[COMMAND_LINE_LIMIT + 1];
    in.getline(buffer, sizeof buffer);
    std::streamsize length = in.gcount();
    // gcount counts the consumed line feed, which getline does not store.
    if (length > 0 && !in.fail() && !in.eof()) {
        --length;
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

Outcome serveOne(std::istream& in, std::ostream& out, const CommandTable& commands) {
    std::string line = readCommandLine(in);
    if (line.empty()) {
        return Outcome::Continue;
    }
    // The name would be cut at the NUL byte in the reply.
    if (line.find('\0') != std::string::npos) {
        throw ProtocolError("NUL byte in command line");
    }
    const Command* command = lookupCommand(commands, line);
    if (command == nullptr) {
        throw ProtocolError("%s: Unknown command", line.c_str());
    }
    // An entry without a handler ends the loop.
    if (!command->handler) {
        return Outcome::Quit;
    }
    command->handler(in, out);
    return Outcome::Continue;
}

} // namespace

int runServer(std::istream& in, std::ostream& out, const CommandTable& commands) {
    out << "ok\n.\n";
    out.flush();
    while (!in.eof() && !in.fail()) {
        Outcome outcome = Outcome::Continue;
        try {
            outcome = serveOne(in, out, commands);
        } catch (const ProtocolError& e) {
            writeErrorReply(out, e.what());
        } catch (const InputError& e) {
            writeErrorReply(out, e.what());
        } catch (const UnsupportedError& e) {
            writeErrorReply(out, e.what());
        } catch (const std::bad_alloc&) {
            out << OUT_OF_MEMORY_REPLY;
        } catch (const std::exception& e) {
            writeErrorReply(out, "CAUGHT EXCEPTION: ", e.what());
            outcome = Outcome::Fatal;
        } catch (...) {
            writeErrorReply(out, "CAUGHT EXCEPTION: ", "unknown exception");
            outcome = Outcome::Fatal;
        }
        out.flush();
        if (outcome == Outcome::Quit) {
            return 0;
        }
        if (outcome == Outcome::Fatal) {
            return 1;
        }
    }
    return 0;
}
