/*
 * Runs runServer on in-memory streams against a table whose handlers each take one path, and
 * compares the exact status and text written. Every conversation starts with the greeting.
 * converse feeds a request text in and returns status and output. The parameterized cases run
 * twice each on a fresh table and cover how command lines are matched, cut and refused, and which
 * exceptions let the loop go on with status 0 and which end it with status 1. Separate tests check
 * that lookupCommand matches whole names only and that a reply is already in the output when the
 * next command runs.
 */
#include "runtime/model/exceptions.h"
#include "server/protocol/command_loop.h"
#include "server/protocol/request_reader.h"
#include "server/protocol/server_exceptions.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace std::string_literals;

// The status runServer returned and everything it wrote, greeting included.
struct Conversation {
    int status;
    std::string replies;
};

// Both streams are built anew on each call, so no stream state carries over from one conversation
// to the next.
Conversation converse(const std::string& requests, const CommandTable& commands) {
    std::istringstream in(requests);
    std::ostringstream out;
    int status = runServer(in, out, commands);
    return {status, out.str()};
}

// A table whose handlers show each failure path: "ping" answers, "echo" reads
// one request line and answers it, the others raise after writing "ok".
CommandTable testCommands() {
    // ping must stay the first entry, because the lookupCommand test expects its address as
    // &commands[0]. quit has no handler, and the loop stops on it without writing a reply.
    return {
        {"ping", [](std::istream&, std::ostream& out) { out << "ok\npong\n.\n"; }},
        {"echo",
         [](std::istream& in, std::ostream& out) {
             // The handler consumes the line after echo itself, so that line is answered as text
             // and never runs as a command, even when it reads quit.
             std::string line = readRequestLine(in);
             out << "ok\n" << line << "\n.\n";
         }},
        {"protocol",
         [](std::istream&, std::ostream& out) {
             // Part of a reply is written before the throw, so the error reply comes after ok and
             // body instead of replacing them.
             out << "ok\nbody\n";
             throw ProtocolError("Bad thing %d", 7);
         }},
        {"input",
         [](std::istream&, std::ostream&) {
             // The message holds a line feed, which the loop turns into a blank so the reply stays
             // one line: syntax error.
             throw InputError(ZELK::ErrorEntry{ZELK::NO_POSITION, "", "syntax\nerror"});
         }},
        {"unsupported",
         [](std::istream&, std::ostream&) { throw UnsupportedError("Too big at line %d", 3); }},
        {"memory", [](std::istream&, std::ostream&) { throw std::bad_alloc(); }},
        {"bug", [](std::istream&, std::ostream&) { throw Bug("Internal error"); }},
        {"internal",
         [](std::istream&, std::ostream&) { throw std::logic_error("Internal error"); }},
        {"system", [](std::istream&, std::ostream&) { throw SystemException("Step failed"); }},
        {"foreign", [](std::istream&, std::ostream&) { throw 42; }},
        {"quit", nullptr},
    };
}

// Written before any request is read, so even empty input produces it.
const std::string GREETING = "ok\n.\n";

struct LoopCase {
    const char* name;
    std::string requests;
    int status;
    std::string replies; // after the greeting
};

class LoopTest : public testing::TestWithParam<LoopCase> {};

TEST_P(LoopTest, AnswersAsExpectedTwice) {
    const LoopCase& c = GetParam();
    // Each run builds a new table and new streams, and both runs must give the same status and
    // replies.
    for (int run = 0; run < 2; ++run) {
        Conversation conversation = converse(c.requests, testCommands());
        EXPECT_EQ(conversation.status, c.status);
        EXPECT_EQ(conversation.replies, GREETING + c.replies);
    }
}

// The reply to an allocation failure spans several lines before the closing dot, and the loop goes
// on after it.
const std::string OOM = "error\nOut of memory. See \nhttps://issues.zelk.invalid/server\n"
                        "for more information.\n.\n";

// Worked limits: abcdefghijklmnopqrs has 19 characters, so the reply names only its first 18 and
// the following ping is never answered, while 18 characters leave the loop running. An echo line
// of 98 x and a y is answered with the 98 x, and then the loop ends. Protocol, input, unsupported
// and allocation errors let the next ping through. Bug, other standard exceptions, SystemException
// and a thrown int end with status 1. Command text such as %s%n%d is echoed as given, not used as
// a format.
INSTANTIATE_TEST_SUITE_P(
    Conversations, LoopTest,
    testing::Values(
        LoopCase{"EndOfInputAfterGreeting", "", 0, ""},
        LoopCase{"EmptyLinesAreSilent", "\n\nping\n\n", 0, "ok\npong\n.\n"},
        LoopCase{"TrailingBlankIsPartOfTheName", "ping \n", 0,
                 "error\nping : Unknown command\n.\n"},
        LoopCase{"CaseCounts", "Ping\nping\n", 0, "error\nPing: Unknown command\n.\nok\npong\n.\n"},
        LoopCase{"CarriageReturnIsPartOfTheName", "ping\r\n", 0,
                 "error\nping\r: Unknown command\n.\n"},
        LoopCase{"NulByteInTheCommandLineIsRefused", "ping\0x\nping\n"s, 0,
                 "error\nNUL byte in command line\n.\nok\npong\n.\n"},
        LoopCase{"NulByteAloneIsRefused", "\0\nping\n"s, 0,
                 "error\nNUL byte in command line\n.\nok\npong\n.\n"},
        LoopCase{"NulByteInARequestLineIsRefused", "echo\nab\0c\nping\n"s, 0,
                 "error\nNUL byte in request\n.\nok\npong\n.\n"},
        LoopCase{"CommandTextIsNotAFormat", "%s%n%d\n", 0, "error\n%s%n%d: Unknown command\n.\n"},
        LoopCase{"EighteenCharactersAreRead", "abcdefghijklmnopqr\nping\n", 0,
                 "error\nabcdefghijklmnopqr: Unknown command\n.\nok\npong\n.\n"},
        LoopCase{"NineteenCharactersEndTheLoop", "abcdefghijklmnopqrs\nping\n", 0,
                 "error\nabcdefghijklmnopqr: Unknown command\n.\n"},
        LoopCase{"QuitIsSilentAndFinal", "quit\nping\n", 0, ""},
        LoopCase{"LastLineWithoutLineFeedRuns", "ping\nping", 0, "ok\npong\n.\nok\npong\n.\n"},
        LoopCase{"RequestLinesAreReadByTheHandler", "echo\nquit\nping\n", 0,
                 "ok\nquit\n.\nok\npong\n.\n"},
        LoopCase{"LongRequestLineEndsTheLoopAfterItsReply",
                 "echo\n" + std::string(98, 'x') + "y\nping\n", 0,
                 "ok\n" + std::string(98, 'x') + "\n.\n"},
        LoopCase{"RequestLineOf98IsKept", "echo\n" + std::string(98, 'x') + "\nping\n", 0,
                 "ok\n" + std::string(98, 'x') + "\n.\nok\npong\n.\n"},
        LoopCase{"ProtocolErrorFollowsWhatWasWritten", "protocol\nping\n", 0,
                 "ok\nbody\nerror\nBad thing 7\n.\nok\npong\n.\n"},
        LoopCase{"InputErrorLineFeedsBecomeBlanks", "input\nping\n", 0,
                 "error\nsyntax error\n.\nok\npong\n.\n"},
        LoopCase{"UnsupportedErrorGoesOn", "unsupported\nping\n", 0,
                 "error\nToo big at line 3\n.\nok\npong\n.\n"},
        LoopCase{"BugEndsWithStatusOne", "bug\nping\n", 1,
                 "error\nCAUGHT EXCEPTION: Internal error\n.\n"},
        LoopCase{"AllocationFailureGoesOn", "memory\nping\n", 0, OOM + "ok\npong\n.\n"},
        LoopCase{"OtherExceptionEndsWithStatusOne", "internal\nping\n", 1,
                 "error\nCAUGHT EXCEPTION: Internal error\n.\n"},
        LoopCase{"SystemExceptionEndsWithStatusOne", "system\nping\n", 1,
                 "error\nCAUGHT EXCEPTION: Step failed\n.\n"},
        LoopCase{"NonStandardExceptionEndsWithStatusOne", "foreign\nping\n", 1,
                 "error\nCAUGHT EXCEPTION: unknown exception\n.\n"}),
    [](const testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

// lookupCommand returns a pointer into the table itself, so a match is compared by address, and
// both a prefix and an extension of a name give nullptr.
TEST(LookupCommand, MatchesExactNamesOnly) {
    CommandTable commands = testCommands();
    EXPECT_EQ(lookupCommand(commands, "ping"), &commands[0]);
    EXPECT_EQ(lookupCommand(commands, "pin"), nullptr);
    EXPECT_EQ(lookupCommand(commands, "pingg"), nullptr);
    // A five-character view ending in NUL does not match ping, so the comparison uses the view's
    // full length.
    EXPECT_EQ(lookupCommand(commands, std::string_view("ping\0", 5)), nullptr);
}

// The loop writes each reply before it reads the next command line: a handler
// that sees the input sees the previous reply already flushed.
TEST(CommandLoop, FlushesBeforeReadingOn) {
    std::ostringstream out;
    std::stringbuf lines("ping\nprobe\n");
    std::istream in(&lines);
    std::string seen;
    CommandTable commands = testCommands();
    // probe copies the output stream at the moment it runs, so seen must already hold the greeting
    // and the whole ping reply.
    commands.push_back({"probe", [&](std::istream&, std::ostream& o) {
                            seen = out.str();
                            o << "ok\n.\n";
                        }});
    EXPECT_EQ(runServer(in, out, commands), 0);
    EXPECT_EQ(seen, GREETING + "ok\npong\n.\n");
}

} // namespace
