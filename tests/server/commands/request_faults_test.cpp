// Faulty request text sent to the server program after a model is loaded:
// a NUL byte anywhere in a command line, request line or text block, and
// integer lines with anything but a sign and digits. Each is refused with an
// error reply that names the fault, nothing is cut short silently, and the
// request after it is answered as usual.
#include "server_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace std::string_literals;

const std::string HERE = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/'));

std::string modelText(const std::string& name) {
    std::ifstream in(HERE + "/models/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// one_clock: P goes from a to b when x >= 2, so "E<> P.b" holds.
const std::string LOAD = "newXMLSystem2\n" + modelText("one_clock.xml") + ".\n";

// What the server writes for the whole conversation.
std::string converse(const std::string& requests) {
    ServerClient server(serverProgram());
    server.send(requests);
    std::string output;
    EXPECT_EQ(server.finish(output), 0);
    return output;
}

std::string errorReply(const std::string& message) {
    return "error\n" + message + "\n.\n";
}

struct FaultCase {
    const char* name;
    std::string request; // sent after the load
    std::string reply;   // expected for it
};

class RequestFaults : public testing::TestWithParam<FaultCase> {};

// The request's reply, then the answer to a query sent after it: the
// faulty request changed nothing and left nothing unread behind.
TEST_P(RequestFaults, AreRefusedByNameAndTheServerGoesOn) {
    const FaultCase& c = GetParam();
    const std::string after = "modelCheck\nE<> P.b && i == 1\n.\n";
    const std::string loaded = converse(LOAD);
    const std::string answered = converse(LOAD + after).substr(loaded.size());
    ASSERT_EQ(answered, "ok\nT\n.\n");
    EXPECT_EQ(converse(LOAD + c.request + after), loaded + c.reply + answered);
}

const std::string NUL_REQUEST = errorReply("NUL byte in request");
const std::string BAD_INTEGER = errorReply("Bad integer value");
// A request line that fails leaves the request's end line unread, which then
// comes as a command line.
const std::string END_LEFT = errorReply(".: Unknown command");

// A state request up to its integer line (i), and the lines after it.
const std::string STATE_HEAD = "0\n.\n1\n0\n10\n.\n.\n";
const std::string SUCCESSOR_HEAD = STATE_HEAD + "0\n.\n1\n0\n";

INSTANTIATE_TEST_SUITE_P(
    Requests, RequestFaults,
    testing::Values(
        // The query after the NUL would be dropped: "E<> P.b" alone holds.
        FaultCase{"NulInQuery", "modelCheck\nE<> P.b\0 && false\n.\n"s, NUL_REQUEST},
        FaultCase{"NulOnAQueryLineOfItsOwn", "modelCheck\nE<> P.b\n\0\n&& false\n.\n"s,
                  NUL_REQUEST},
        // Garbage after the NUL would not be read; the loaded model stays.
        FaultCase{"NulAfterTheRootElement",
                  "newXMLSystem2\n" + modelText("two_processes.xml") + "\0garbage\n.\n"s,
                  NUL_REQUEST},
        FaultCase{"NulInSyntaxCheck", "syntaxCheck\n<nta>\0</nta>\n.\n"s, NUL_REQUEST},
        FaultCase{"NulInAnOptionValue", "setOptions\ntrace 1\0x\n.\n"s, NUL_REQUEST + END_LEFT},
        FaultCase{"NulInAnUnknownOption", "setOptions\nfoo\0 1\n.\n"s, NUL_REQUEST + END_LEFT},
        FaultCase{"NulInAStateLine", "startState\n" + STATE_HEAD + "0\0\n.\n"s,
                  NUL_REQUEST + END_LEFT},
        FaultCase{"NulInAnEdgeLine", "getSuccessor\n" + SUCCESSOR_HEAD + "1\0\n.\n"s,
                  NUL_REQUEST + END_LEFT},
        FaultCase{"NulInACommandLine", "getInitial\0State\n"s,
                  errorReply("NUL byte in command line")},
        // Integer lines: one sign and digits, nothing more.
        FaultCase{"LettersAfterAValue", "startState\n" + STATE_HEAD + "0junk\n.\n",
                  BAD_INTEGER + END_LEFT},
        FaultCase{"FractionAsAValue", "getTransitions\n" + STATE_HEAD + "0.5\n.\n",
                  BAD_INTEGER + END_LEFT},
        FaultCase{"BlankAfterAnEdgeNumber", "getSuccessor\n" + SUCCESSOR_HEAD + "1 \n.\n",
                  BAD_INTEGER + END_LEFT},
        // "trace 1" before the faulty line takes no effect: the query after
        // it is answered without a trace.
        FaultCase{"ExponentAsAnOption", "setOptions\ntrace 1\norder 1e0\n.\n",
                  BAD_INTEGER + END_LEFT}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

} // namespace
