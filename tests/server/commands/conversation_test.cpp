// Golden conversations with the server program: each file under
// conversations/ lists the lines sent ("> "), the contents of model files sent
// verbatim (">@ " and a file name under models/), text sent without a line
// feed, after which the input ends (">- "), the reply lines expected
// ("< ", or "<~" for a line whose contents may vary) and the exit status
// ("= "; 0 when absent). Lines sent in a row go out together; the replies
// after them must arrive before anything more is sent, so a missing flush
// shows as a timeout. Every conversation runs twice and must give the same
// bytes both times.
#include "server_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path HERE = fs::path(__FILE__).parent_path();

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Step {
    std::string send;                  // sent before the replies are read
    std::vector<std::string> expected; // reply lines; "\x01" matches any line
    bool endsInput = false;            // the input ends after what is sent
};

struct Script {
    std::vector<Step> steps;
    int status = 0;
};

const std::string ANY_LINE = "\x01";

Script parseScript(const fs::path& file) {
    Script script;
    std::istringstream lines(readFile(file));
    std::string line;
    bool lastWasReply = true;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::string tag = line.substr(0, line.find(' '));
        std::string rest = line.size() > tag.size() ? line.substr(tag.size() + 1) : "";
        if (tag == ">" || tag == ">-" || tag == ">@") {
            if (lastWasReply) {
                script.steps.emplace_back();
            }
            Step& step = script.steps.back();
            if (tag == ">@") {
                step.send += readFile(HERE / "models" / rest);
            } else {
                step.send += tag == ">" ? rest + "\n" : rest;
                step.endsInput = tag == ">-";
            }
            lastWasReply = false;
        } else if (tag == "<" || tag == "<~") {
            if (script.steps.empty()) {
                script.steps.emplace_back();
            }
            script.steps.back().expected.push_back(tag == "<" ? rest : ANY_LINE);
            lastWasReply = true;
        } else if (tag == "=") {
            script.status = std::stoi(rest);
        } else {
            ADD_FAILURE() << file << ": bad line: " << line;
        }
    }
    return script;
}

// Runs the script and answers the whole transcript of replies.
std::string runScript(const Script& script) {
    ServerClient server(serverProgram());
    std::string transcript;
    for (const Step& step : script.steps) {
        server.send(step.send);
        if (step.endsInput) {
            server.closeInput();
        }
        for (const std::string& expected : step.expected) {
            std::string line;
            bool complete = server.readLine(line);
            transcript += line + "\n";
            if (!complete) {
                ADD_FAILURE() << "no reply line (timeout or end) where expected: " << expected
                              << "\nafter:\n"
                              << transcript;
                return transcript;
            }
            if (expected != ANY_LINE) {
                EXPECT_EQ(line, expected) << "transcript so far:\n" << transcript;
            }
        }
    }
    std::string rest;
    int status = server.finish(rest);
    EXPECT_EQ(rest, "") << "unexpected output after the last expected line";
    EXPECT_EQ(status, script.status);
    transcript += rest;
    return transcript;
}

std::vector<std::string> conversationNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(HERE / "conversations")) {
        if (entry.path().extension() == ".txt") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Conversation : public testing::TestWithParam<std::string> {};

TEST_P(Conversation, RepliesAsRecordedAndTheSameTwice) {
    Script script = parseScript(HERE / "conversations" / (GetParam() + ".txt"));
    std::string first = runScript(script);
    std::string second = runScript(script);
    EXPECT_EQ(first, second);
}

INSTANTIATE_TEST_SUITE_P(Files, Conversation, testing::ValuesIn(conversationNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

} // namespace
