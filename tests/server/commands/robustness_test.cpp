// Sends a faulty line in place of each request line of each command, then
// "version" twice (a request reader fails on the first, so the second is
// read as a command): the server must answer a version request unless the
// protocol itself ends the loop (a line over the limit, the end of input) or
// the faulty line sits inside a text block that it does not end, and must
// always end with status 0 (never 1, 2 or a signal).
#include "server_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string HERE = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/'));

std::string readModel(const std::string& name) {
    std::ifstream in(HERE + "/models/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> blockLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    lines.push_back(".");
    return lines;
}

struct CommandRequest {
    std::string name;
    std::vector<std::string> lines; // a valid request
    bool block;                     // the request is one text block
    bool needsModel;
    bool everyLine = true; // else only the first lines, the end and what follows
    // Per request line, the first value beyond what the model or the
    // protocol offers there ("" where there is none).
    std::vector<std::string> pastEnd = {};
};

const std::string LONG_LINE(99, 'x');
const std::string END_OF_INPUT = "<end of input>";
const std::string VERSION_REPLY = "ok\nTIVANE version 3.5.5, Apr 2005 -- server.\n.\n";

std::vector<std::string> faultyLines() {
    return {"", ".", "x", "99999999999", "-1", "2147483647", LONG_LINE, "\r", END_OF_INPUT};
}

// Whether a version request sent after the faulty line must be answered.
bool versionAnswered(const CommandRequest& command, std::size_t at, const std::string& faulty) {
    if (command.name == "quit" || faulty == END_OF_INPUT || faulty == LONG_LINE) {
        return false;
    }
    if (command.block && at < command.lines.size()) {
        // Only a "." line after the block's first line ends it.
        return faulty == "." && at > 0;
    }
    return true;
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) {
        ++n;
    }
    return n;
}

class Robustness : public testing::TestWithParam<CommandRequest> {};

TEST_P(Robustness, FaultyRequestLinesNeverEndTheServer) {
    const CommandRequest& command = GetParam();
    const std::string setup =
        command.needsModel ? "newXMLSystem2\n" + readModel("one_clock.xml") + ".\n" : "";
    // Every line of short requests; the first lines, the end and what
    // follows of blocks.
    std::vector<std::size_t> positions;
    for (std::size_t at = 0; at <= command.lines.size(); ++at) {
        if ((command.everyLine && !command.block) || at < 2 || at + 1 >= command.lines.size()) {
            positions.push_back(at);
        }
    }
    for (std::size_t at : positions) {
        std::vector<std::string> faults = faultyLines();
        if (at < command.pastEnd.size() && !command.pastEnd[at].empty()) {
            faults.push_back(command.pastEnd[at]);
        }
        for (const std::string& faulty : faults) {
            std::string request = setup + command.name + "\n";
            for (std::size_t k = 0; k < at; ++k) {
                request += command.lines[k] + "\n";
            }
            if (faulty != END_OF_INPUT) {
                request += faulty + "\nversion\nversion\n";
            }
            SCOPED_TRACE(command.name + ", line " + std::to_string(at) + " replaced by \"" +
                         faulty + "\"");
            ServerClient server(serverProgram());
            server.send(request);
            std::string output;
            EXPECT_EQ(server.finish(output), 0);
            int answered = count(output, VERSION_REPLY) - (command.name == "version" ? 1 : 0);
            if (versionAnswered(command, at, faulty)) {
                EXPECT_GE(answered, 1) << output;
            } else {
                EXPECT_EQ(answered, 0) << output;
            }
            EXPECT_EQ(output.find("CAUGHT EXCEPTION"), std::string::npos) << output;
        }
    }
}

const std::vector<std::string> STATE = {"0", ".", "1", "0", "10", ".", ".", "0", "."};
// One clock x besides the reference clock, two locations, one int i; the
// bound is the wire form of the first constant beyond the clock limit.
const std::vector<std::string> STATE_PAST_END = {"2", "", "2",     "2", "536870912",
                                                 "",  "", "32768", ""};

std::vector<std::string> successorRequest() {
    std::vector<std::string> lines = STATE;
    for (const char* line : {"1", "0", "1", "."}) {
        lines.push_back(line);
    }
    return lines;
}

// One process with three edges.
std::vector<std::string> successorPastEnd() {
    std::vector<std::string> lines = STATE_PAST_END;
    for (const char* line : {"2", "1", "4", ""}) {
        lines.push_back(line);
    }
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Robustness,
    testing::Values(
        CommandRequest{"version", {}, false, false},
        CommandRequest{"getOptionsInfo", {}, false, false},
        CommandRequest{"quit", {}, false, false},
        CommandRequest{"setOptions",
                       {"trace 1", "zoneFormat 0", "."},
                       false,
                       false,
                       true,
                       {"trace 4", "zoneFormat 2", ""}},
        CommandRequest{"syntaxCheck", blockLines(readModel("two_processes.xml")), true, false},
        CommandRequest{"newXMLSystem2", blockLines(readModel("one_clock.xml")), true, false},
        CommandRequest{"getInitialState", {}, false, true},
        CommandRequest{"getTransitions", STATE, false, true, true, STATE_PAST_END},
        CommandRequest{"getSuccessor", successorRequest(), false, true, true, successorPastEnd()},
        CommandRequest{"startState", STATE, false, true, true, STATE_PAST_END},
        CommandRequest{"modelCheck", {"E<> P.b", "."}, true, true}),
    [](const testing::TestParamInfo<CommandRequest>& info) { return info.param.name; });

} // namespace
