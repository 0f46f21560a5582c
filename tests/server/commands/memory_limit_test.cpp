// The server under a cap on its address space (ulimit -v), as in a container:
// a small model loads and is checked under 1 GiB, deadlock queries run under
// 2 GiB, and the replies are those of the same conversation without a cap.
// Sanitizer builds reserve terabytes of shadow memory and cannot run under
// such a cap, so the test is skipped there.
#include "server_client.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELK_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define ZELK_TEST_SANITIZED 1
#endif
#endif

namespace {

// About 800 bytes: a clock, an integer, a channel, two locations, three edges.
const std::string SMALL_MODEL = "<nta>\n<declaration>clock x; int i; chan c;</declaration>\n"
                                "<template><name>P</name>\n"
                                "<location id=\"a\"><name>a</name>"
                                "<label kind=\"invariant\">x &lt;= 5</label></location>\n"
                                "<location id=\"b\"><name>b</name></location>\n"
                                "<init ref=\"a\"/>\n"
                                "<transition><source ref=\"a\"/><target ref=\"b\"/>\n"
                                "<label kind=\"guard\">x &gt;= 2</label>\n"
                                "<label kind=\"assignment\">i = 1</label></transition>\n"
                                "<transition><source ref=\"a\"/><target ref=\"a\"/>\n"
                                "<label kind=\"guard\">i == 1</label></transition>\n"
                                "<transition><source ref=\"a\"/><target ref=\"a\"/>\n"
                                "<label kind=\"synchronisation\">c!</label></transition>\n"
                                "</template>\n<system>system P;</system>\n</nta>\n";

// A clock that is reset once it reaches 1 and must be before 2: never a
// deadlock.
const std::string CYCLE_MODEL = "<nta>\n<declaration>clock x; int n;</declaration>\n"
                                "<template><name>P</name>\n"
                                "<location id=\"a\"><name>a</name>"
                                "<label kind=\"invariant\">x &lt;= 2</label></location>\n"
                                "<init ref=\"a\"/>\n"
                                "<transition><source ref=\"a\"/><target ref=\"a\"/>\n"
                                "<label kind=\"guard\">x &gt;= 1</label>\n"
                                "<label kind=\"assignment\">x = 0, n = (n + 1) % 3</label>"
                                "</transition>\n"
                                "</template>\n<system>system P;</system>\n</nta>\n";

std::string load(const std::string& model) {
    return "newXMLSystem2\n" + model + ".\n";
}

std::string modelCheck(const std::string& query) {
    return "modelCheck\n" + query + "\n.\n";
}

// An executable script that caps the address space at the KiB and runs the
// server in its place; "" for no cap.
[[maybe_unused]] std::string cappedServer(long kib) {
    if (kib == 0) {
        return serverProgram();
    }
    const std::string path = testing::TempDir() + "zelk_server_capped_" + std::to_string(kib);
    std::ofstream script(path);
    script << "#!/bin/sh\nulimit -v " << kib << " || exit 97\nexec '" << serverProgram() << "'\n";
    script.close();
    chmod(path.c_str(), 0755);
    return path;
}

// The whole output of the conversation; the exit status in status.
[[maybe_unused]] std::string converse(const std::string& program, const std::string& requests,
                                      int& status) {
    ServerClient server(program);
    server.send(requests);
    std::string output;
    status = server.finish(output);
    return output;
}

// A conversation, the cap it must run under, and the verdicts it must give.
struct CappedCase {
    const char* name;
    long kib;
    std::string requests;
    std::string verdicts; // "ok\n<verdict>\n.\n" replies expected, in order
};

class ServerUnderAddressSpaceLimit : public testing::TestWithParam<CappedCase> {};

TEST_P(ServerUnderAddressSpaceLimit, AnswersAsWithoutTheLimit) {
#ifdef ZELK_TEST_SANITIZED
    GTEST_SKIP() << "sanitizers cannot run under an address-space cap";
#else
    const CappedCase& c = GetParam();
    int freeStatus = -1;
    const std::string free = converse(cappedServer(0), c.requests, freeStatus);
    ASSERT_EQ(freeStatus, 0) << free;
    ASSERT_NE(free.find(c.verdicts), std::string::npos) << free;
    int cappedStatus = -1;
    const std::string capped = converse(cappedServer(c.kib), c.requests, cappedStatus);
    EXPECT_EQ(cappedStatus, 0);
    EXPECT_EQ(capped, free) << "under ulimit -v " << c.kib;
    EXPECT_EQ(capped.find("Out of memory"), std::string::npos);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Conversations, ServerUnderAddressSpaceLimit,
    testing::Values(
        CappedCase{"SmallModelUnderOneGiB", 1048576,
                   load(SMALL_MODEL) + modelCheck("E<> P.b") + modelCheck("A[] i <= 1") +
                       modelCheck("A[] i == 0") + load(CYCLE_MODEL) + modelCheck("E<> n == 2"),
                   "ok\nT\n.\nok\nT\n.\nok\nF\n.\n"},
        CappedCase{"DeadlockQueriesUnderTwoGiB", 2097152,
                   load(SMALL_MODEL) + modelCheck("A[] not deadlock") + load(CYCLE_MODEL) +
                       modelCheck("A[] not deadlock") + modelCheck("E<> deadlock"),
                   "ok\nF\n.\n"},
        CappedCase{"DeadlockFreeUnderTwoGiB", 2097152,
                   load(CYCLE_MODEL) + modelCheck("A[] not deadlock") + modelCheck("E<> deadlock"),
                   "ok\nT\n.\nok\nF\n.\n"}),
    [](const testing::TestParamInfo<CappedCase>& info) { return std::string(info.param.name); });

} // namespace
