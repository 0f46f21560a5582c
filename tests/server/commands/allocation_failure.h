// Fails the k-th allocation of a request, for every k, and checks that the
// server answers that request normally or with the out-of-memory reply and
// then answers the next request as if nothing had happened. Included by one
// test file per executable (it replaces operator new), which instantiates
// AllocationFailure with its cases.
#ifndef TESTS_SERVER_COMMANDS_ALLOCATION_FAILURE_H
#define TESTS_SERVER_COMMANDS_ALLOCATION_FAILURE_H
#include "server/commands/server_state.h"
#include "server/protocol/command_loop.h"
#include "tests/support/test_heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

using test_heap::allocations;
using test_heap::countdown;

namespace {

const std::string HERE = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/'));

std::string model(const std::string& name) {
    std::ifstream in(HERE + "/models/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string GREETING = "ok\n.\n";
const std::string VERSION_REPLY = "ok\nTIVANE version 3.5.5, Apr 2005 -- server.\n.\n";
const std::string OUT_OF_MEMORY = OUT_OF_MEMORY_REPLY;

// Output into a buffer reserved beforehand, so that writing a reply never
// allocates (as on the server's standard output): the failures are the
// server's own.
class ReservedOutput : public std::streambuf {
  public:
    ReservedOutput() { text.reserve(1 << 20); }
    std::string text;

  protected:
    int overflow(int c) override {
        if (c != EOF && text.size() < text.capacity()) {
            text.push_back(static_cast<char>(c));
        }
        return c;
    }
};

// The replies of one conversation after the greeting, with the k-th
// allocation of the conversation failing (none when k < 0).
std::string serve(const CommandTable& commands, const std::string& requests, long k) {
    std::istringstream in(requests);
    ReservedOutput buffer;
    std::ostream out(&buffer);
    allocations = 0;
    countdown = k;
    int status = runServer(in, out, commands);
    countdown = -1;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(buffer.text.substr(0, GREETING.size()), GREETING);
    return buffer.text.substr(GREETING.size());
}

struct FailureCase {
    const char* name;
    std::string setup;   // served first, without failures
    std::string request; // served with the k-th allocation failing
};

class AllocationFailure : public testing::TestWithParam<FailureCase> {};

// A failed request is answered with what it wrote before the failure and the
// out-of-memory reply (its unread request lines then come as command lines);
// the next conversation with the same server is answered normally.
TEST_P(AllocationFailure, EveryFailureIsAnsweredAndTheServerGoesOn) {
    const FailureCase& c = GetParam();
    ServerState state;
    const CommandTable commands = makeServerCommands(state);
    serve(commands, c.setup, -1);
    const std::string normal = serve(commands, c.request, -1);
    const long total = allocations;
    ASSERT_GT(total, 0);
    // Every allocation up to 1500, then a spread of them.
    const long stride = total <= 1500 ? 1 : total / 1500;
    int failures = 0;
    for (long k = 0; k < total; k += stride) {
        std::string reply = serve(commands, c.request, k);
        SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total) +
                     " failed:\n" + reply);
        if (reply != normal) {
            ++failures;
            std::size_t oom = reply.find(OUT_OF_MEMORY);
            ASSERT_NE(oom, std::string::npos);
            EXPECT_EQ(reply.substr(0, oom), normal.substr(0, oom));
        }
        EXPECT_EQ(serve(commands, "version\n", -1), VERSION_REPLY);
    }
    EXPECT_GT(failures, 0);
    // Whatever failed, the server still answers as before.
    EXPECT_EQ(serve(commands, c.request, -1), normal);
}

} // namespace

#endif
