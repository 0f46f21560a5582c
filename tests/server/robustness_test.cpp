// Sends a faulty line in place of each request line of each command, then
// "version": the server must answer the version request unless the protocol
// itself ends the loop or the faulty line sits inside a text block, and must
// always end with status 0 (never 1, 2 or a signal).
#include "server_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string HERE = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/'));

std::vector<std::string> modelLines(const std::string& name) {
    std::ifstream in(HERE + "/models/" + name);
    std::vector<std::string> lines;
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
};

const std::string LONG_LINE(99, 'x');
const std::string END_OF_INPUT = "<end of input>";

std::vector<std::string> faultyLines() {
    return {"", ".", "x", "99999999999", "-1", "2147483647", LONG_LINE, "\r", END_OF_INPUT};
}

// Whether "version" sent after the faulty line must be answered.
bool versionAnswered(const CommandRequest& command, std::size_t at, const std::string& faulty) {
    if (faulty == END_OF_INPUT || faulty == LONG_LINE) {
        return false;
    }
    if (command.block && at < command.lines.size()) {
        // Only a "." line after the block's first line ends it.
        return faulty == "." && at > 0;
    }
    return true;
}

const std::string VERSION_REPLY = "ok\nTIVANE version 3.5.5, Apr 2005 -- server.\n.\n";

TEST(Robustness, FaultyRequestLinesNeverEndTheServer) {
    const std::vector<CommandRequest> commands = {
        {"version", {}, false},
        {"getOptionsInfo", {}, false},
        {"quit", {}, false},
        {"syntaxCheck", modelLines("two_processes.xml"), true},
    };
    int runs = 0;
    for (const CommandRequest& command : commands) {
        // The first lines, the block's end and what follows the request.
        std::vector<std::size_t> positions = {0};
        for (std::size_t at : {std::size_t{1}, command.lines.size() - 1, command.lines.size()}) {
            if (command.lines.size() >= at && at > positions.back()) {
                positions.push_back(at);
            }
        }
        for (std::size_t at : positions) {
            for (const std::string& faulty : faultyLines()) {
                std::string request = command.name + "\n";
                for (std::size_t k = 0; k < at; ++k) {
                    request += command.lines[k] + "\n";
                }
                if (faulty != END_OF_INPUT) {
                    request += faulty + "\nversion\n";
                }
                SCOPED_TRACE(command.name + ", line " + std::to_string(at) + " replaced by \"" +
                             faulty + "\"");
                ServerClient server(serverProgram());
                server.send(request);
                std::string output;
                EXPECT_EQ(server.finish(output), 0);
                int answered = 0;
                for (std::size_t p = output.find(VERSION_REPLY); p != std::string::npos;
                     p = output.find(VERSION_REPLY, p + 1)) {
                    ++answered;
                }
                int expected = (command.name == "version" ? 1 : 0) +
                               (command.name != "quit" && versionAnswered(command, at, faulty));
                EXPECT_EQ(answered, expected) << output;
                EXPECT_EQ(output.find("CAUGHT EXCEPTION"), std::string::npos) << output;
                ++runs;
            }
        }
    }
    EXPECT_GT(runs, 50);
}

} // namespace
