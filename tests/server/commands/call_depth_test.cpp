// Guards and queries that call functions hundreds of calls deep, through the
// server program: every depth gets the stack it needs, so the verdicts are
// those of the model.
#include "server_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// f0() is 0 and fk() is f(k-1)() + 1, up to f400; one process P whose edge
// A -> B is guarded by the guard.
std::string chainModel(const std::string& guard) {
    std::string functions = "int f0() { return 0; }\n";
    for (int k = 1; k <= 400; ++k) {
        functions +=
            "int f" + std::to_string(k) + "() { return f" + std::to_string(k - 1) + "() + 1; }\n";
    }
    return "<nta>\n<declaration>" + functions +
           "</declaration>\n"
           "<template><name>P</name>\n"
           "<location id=\"a\"><name>A</name></location>\n"
           "<location id=\"b\"><name>B</name></location>\n"
           "<init ref=\"a\"/>\n"
           "<transition><source ref=\"a\"/><target ref=\"b\"/>\n"
           "<label kind=\"guard\">" +
           guard +
           "</label></transition>\n"
           "</template>\n"
           "<system>system P;</system>\n</nta>\n";
}

std::string modelCheck(const std::string& query) {
    return "modelCheck\n" + query + "\n.\n";
}

// The verdict lines of the modelCheck replies in the output, in order: the
// line after an "ok" line that is followed by "." ("?" for an error reply).
std::vector<std::string> verdicts(const std::string& output, std::size_t loadReplyEnd) {
    std::vector<std::string> found;
    std::size_t at = loadReplyEnd;
    while (at < output.size()) {
        const std::size_t end = output.find("\n.\n", at);
        if (end == std::string::npos) {
            break;
        }
        const std::string reply = output.substr(at, end - at);
        found.push_back(reply.rfind("ok\n", 0) == 0 ? reply.substr(3) : "?" + reply);
        at = end + 3;
    }
    return found;
}

struct GuardCase {
    int depth;
};

class DeepCallsThroughTheServer : public testing::TestWithParam<GuardCase> {};

// E<> P.B holds exactly when the guard does: fk() == k holds at every depth,
// and queries on f400 give opposite verdicts for a property and its negation.
TEST_P(DeepCallsThroughTheServer, VerdictsAreThoseOfTheModel) {
    const std::string depth = std::to_string(GetParam().depth);
    const std::string load = "newXMLSystem2\n" + chainModel("f" + depth + "() == " + depth) + ".\n";
    ServerClient server(serverProgram());
    ASSERT_TRUE(server.send(load));
    // The greeting, then the load reply (its report, names and processes).
    std::string output;
    std::string line;
    int dots = 0;
    while (dots < 4 && server.readLine(line)) {
        output += line + "\n";
        dots += line == "." ? 1 : 0;
    }
    ASSERT_EQ(output.rfind("ok\n.\nok\n", 0), 0u) << output;
    ASSERT_EQ(output.find("error"), std::string::npos) << output;
    const std::size_t loaded = output.size();
    ASSERT_TRUE(server.send(modelCheck("E<> P.B") + modelCheck("E<> P.B && f400() == 400") +
                            modelCheck("A[] f400() == 0") + modelCheck("A[] f400() != 0") +
                            modelCheck("A[] f" + depth + "() == " + depth)));
    std::string rest;
    EXPECT_EQ(server.finish(rest), 0);
    output += rest;
    const std::vector<std::string> expected = {"T", "T", "F", "T", "T"};
    EXPECT_EQ(verdicts(output, loaded), expected) << output.substr(loaded);
    EXPECT_EQ(output.find("CAUGHT EXCEPTION"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Depths, DeepCallsThroughTheServer,
                         testing::Values(GuardCase{339}, GuardCase{340}, GuardCase{400}),
                         [](const testing::TestParamInfo<GuardCase>& info) {
                             return "f" + std::to_string(info.param.depth);
                         });

} // namespace
