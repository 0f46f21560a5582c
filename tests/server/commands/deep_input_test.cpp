// Deep input of every shape a client can send: each is answered or refused
// with an error reply, the server goes on answering, and it ends with status
// 0. Long chains within the bounds still load and give the right verdicts.
#include "server_client.h"
#include "tests/support/xml_escape.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using xml_escape::escaped;

constexpr int LONG = 100000;

std::string repeated(const std::string& part, int n) {
    std::string text;
    text.reserve(part.size() * static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        text += part;
    }
    return text;
}

// One process P with locations a and b and one edge a -> b.
std::string model(const std::string& declarations, const std::string& guard = "") {
    const std::string label =
        guard.empty() ? "" : "<label kind=\"guard\">" + escaped(guard) + "</label>";
    return "<nta>\n<declaration>clock x; " + escaped(declarations) +
           "</declaration>\n<template><name>P</name>\n"
           "<location id=\"a\"><name>a</name></location>"
           "<location id=\"b\"><name>b</name></location>\n<init ref=\"a\"/>\n"
           "<transition><source ref=\"a\"/><target ref=\"b\"/>" +
           label + "</transition>\n</template>\n<system>system P;</system>\n</nta>\n";
}

std::string load(const std::string& text) {
    return "newXMLSystem2\n" + text + ".\n";
}

std::string check(const std::string& query) {
    return "modelCheck\n" + query + "\n.\n";
}

const std::string VERSION_REPLY = "ok\nTIVANE version 3.5.5, Apr 2005 -- server.\n.\n";

// Sends the requests and a version request, then ends the input: the whole
// output, with the exit status in status. The requests go from a thread of
// their own while the replies are read, so that neither side waits on a full
// pipe.
std::string converse(const std::string& requests, int& status) {
    ServerClient server(serverProgram());
    std::thread sender([&server, &requests] { server.send(requests + "version\n"); });
    std::string output;
    std::string line;
    while (server.readLine(line, 300000)) {
        output += line + "\n";
        if (output.size() >= VERSION_REPLY.size() &&
            output.compare(output.size() - VERSION_REPLY.size(), VERSION_REPLY.size(),
                           VERSION_REPLY) == 0) {
            break;
        }
    }
    sender.join();
    std::string rest;
    status = server.finish(rest, 300000);
    return output + rest;
}

struct DeepCase {
    const char* name;
    std::string requests;
    std::string reply; // a reply line the conversation must hold
};

std::ostream& operator<<(std::ostream& out, const DeepCase& c) {
    return out << c.name;
}

std::vector<DeepCase> deepCases() {
    const std::string sum = repeated("i + ", LONG) + "0 == 0";
    const std::string imply = repeated("i == 0 imply ", LONG) + "true";
    const std::string plain = model("int i;");
    std::string constants = "int i; const int c0 = 0; ";
    std::string arrays = "int i; typedef int t0; ";
    std::string records = "int i; typedef struct { int a; } s0; ";
    for (int k = 0; k < LONG; ++k) {
        const std::string last = std::to_string(k);
        const std::string next = std::to_string(k + 1);
        constants += "const int c" + next + " = c" + last + " + 1; ";
        arrays += "typedef t" + last + " t" + next + "[1]; ";
        records += "typedef struct { s" + last + " a; } s" + next + "; ";
    }
    const std::string top = std::to_string(LONG);
    const std::string tooDeep = "Expression nested too deeply";
    const std::string typeTooDeep = "Type nested too deeply";
    const std::string stackFull = "parser stack overflow";
    return {
        {"Guard", load(model("int i;", sum)) + check("E<> P.b"), tooDeep},
        {"Query", load(plain) + check("E<> " + sum), tooDeep},
        {"Initialiser", load(model("int i; int j = " + repeated("1 + ", LONG) + "0;")), tooDeep},
        {"ImplyGuard", load(model("int i;", imply)), tooDeep},
        {"ImplyQuery", load(plain) + check("A[] " + imply), tooDeep},
        {"FunctionBody", load(model("int i; void f() { i = " + repeated("i + ", LONG) + "0; }")),
         tooDeep},
        {"ConstantChain", load(model(constants + "int z = c" + top + ";")), tooDeep},
        {"ArrayDimensions", load(model("int i; int q" + repeated("[1]", LONG) + ";")), typeTooDeep},
        {"TypedefArrayChain", load(model(arrays + "t" + top + " z;")), typeTooDeep},
        {"TypedefRecordChain", load(model(records + "s" + top + " z;")), typeTooDeep},
        {"Parentheses", load(model("int i;", repeated("(", LONG) + "i" + repeated(")", LONG))),
         stackFull},
        {"QueryParentheses",
         load(plain) + check("E<> " + repeated("(", LONG) + "i" + repeated(")", LONG) + " == 0"),
         stackFull},
        {"NestedBlocks",
         load(model("int i; void f() " + repeated("{", LONG) + "i = 1;" + repeated("}", LONG))),
         stackFull},
        {"ElseIfChain",
         load(
             model("int i; void f() { " + repeated("if (i == 0) i = 1; else ", LONG) + "i = 2; }")),
         stackFull},
    };
}

class DeepInputConversation : public testing::TestWithParam<DeepCase> {};

TEST_P(DeepInputConversation, IsRefusedWithAnErrorReplyAndTheServerGoesOn) {
    const DeepCase& c = GetParam();
    int status = 0;
    const std::string output = converse(c.requests, status);
    EXPECT_EQ(status, 0) << output.substr(0, 2000);
    EXPECT_NE(output.find("\nerror\n"), std::string::npos) << output.substr(0, 2000);
    EXPECT_NE(output.find("\n" + c.reply + "\n"), std::string::npos) << output.substr(0, 2000);
    EXPECT_NE(output.find(VERSION_REPLY), std::string::npos) << output.substr(0, 2000);
    EXPECT_EQ(output.find("CAUGHT EXCEPTION"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Shapes, DeepInputConversation, testing::ValuesIn(deepCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A sum over 5000 variables, initialised to k mod 7, in a guard and in
// queries: the model loads and the verdicts follow from the sum the test
// computes itself.
TEST(DeepInputLongSums, LoadAndGiveTheVerdictsOfTheirValues) {
    constexpr int VARIABLES = 5000;
    std::string declarations;
    std::string sum;
    long total = 0;
    for (int k = 0; k < VARIABLES; ++k) {
        declarations += "int v" + std::to_string(k) + " = " + std::to_string(k % 7) + "; ";
        sum += (k == 0 ? "v" : " + v") + std::to_string(k);
        total += k % 7;
    }
    const std::string equal = sum + " == " + std::to_string(total);
    const std::string other = sum + " == " + std::to_string(total + 1);
    int status = 0;
    const std::string output = converse(load(model(declarations, equal)) + check("E<> P.b") +
                                            load(model(declarations, other)) + check("E<> P.b") +
                                            check("A[] " + equal) + check("E<> P.a && " + other),
                                        status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output.find("error"), std::string::npos) << output.substr(0, 2000);
    // The verdicts in order: T, then F, T, F.
    std::string verdicts;
    for (std::size_t at = output.find("\nok\n"); at != std::string::npos;
         at = output.find("\nok\n", at + 1)) {
        const char next = output[at + 4];
        if ((next == 'T' || next == 'F') && output[at + 5] == '\n') {
            verdicts += next;
        }
    }
    EXPECT_EQ(verdicts, "TFTF") << output.substr(0, 2000);
}

// Just within the bound: a query 9999 levels deep is answered, not refused.
TEST(DeepInputLongSums, QueryAtTheBoundIsAnswered) {
    int status = 0;
    const std::string output =
        converse(load(model("int i;")) + check("E<> " + repeated("i + ", 9997) + "0 == 0") +
                     check("E<> " + repeated("i + ", 9997) + "1 == 0"),
                 status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find("ok\nT\n.\nok\nF\n.\n"), std::string::npos) << output.substr(0, 2000);
}

} // namespace
