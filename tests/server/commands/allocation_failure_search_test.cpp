// Allocation failures while models are built, simulated and checked.
#include "allocation_failure.h"

// The generated parsers leave their value stacks unreleased when an
// allocation fails inside a parse (the model library's own limit); leaks
// elsewhere fail the test.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:runModelParser\nleak:runPropertyParser\n";
}

namespace {

const std::string LOAD = "newXMLSystem2\n" + model("one_clock.xml") + ".\n";

INSTANTIATE_TEST_SUITE_P(
    Requests, AllocationFailure,
    testing::Values(FailureCase{"Load", "", LOAD},
                    FailureCase{"InitialState", LOAD, "getInitialState\n"},
                    FailureCase{"Transitions", LOAD, "getTransitions\n0\n.\n.\n0\n.\n"},
                    FailureCase{"Successor", LOAD,
                                "getSuccessor\n0\n.\n1\n0\n10\n.\n.\n0\n.\n1\n0\n1\n.\n"},
                    FailureCase{"Reachability", LOAD + "setOptions\ntrace 1\n.\n",
                                "modelCheck\nA[] i == 0\n.\n"},
                    FailureCase{"Liveness", LOAD, "modelCheck\nA<> P.b\n.\n"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A load that fails, at any allocation or by the build's refusal, leaves
// the model, checker and current state loaded before: the initial state is
// the first model's and its queries are answered as before, with reuse on
// and a search kept from before the failed load.
TEST(FailedLoadKeepsThePreviousModel, AtEveryAllocationOfTheSecondLoad) {
    const std::string first = LOAD + "setOptions\nreuse 1\n.\nmodelCheck\nE<> P.b\n.\n";
    const std::string second = "newXMLSystem2\n" + model("two_processes.xml") + ".\n";
    const std::string probes = "getInitialState\nmodelCheck\nE<> P.b and i == 1\n.\n";
    ServerState state;
    const CommandTable commands = makeServerCommands(state);
    serve(commands, first, -1);
    const std::string expected = serve(commands, probes, -1);
    ASSERT_NE(expected.find("ok\nT\n"), std::string::npos) << expected;

    const std::string loaded = serve(commands, second, -1);
    const long total = allocations;
    ASSERT_NE(serve(commands, probes, -1), expected); // the probes tell the models apart

    // A model the build refuses.
    serve(commands, first, -1);
    ASSERT_NE(serve(commands, "newXMLSystem2\n" + model("too_many_clocks.xml") + ".\n", -1)
                  .find("clocks"),
              std::string::npos);
    EXPECT_EQ(serve(commands, probes, -1), expected);

    // Every allocation up to 1500, then a spread of them.
    const long stride = total <= 1500 ? 1 : total / 1500;
    int failed = 0;
    for (long k = 0; k < total; k += stride) {
        serve(commands, first, -1);
        const std::string reply = serve(commands, second, k);
        SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total) +
                     " failed:\n" + reply);
        if (reply == loaded) {
            continue;
        }
        ++failed;
        // A failure inside the block leaves its unread lines to come as
        // command lines.
        ASSERT_EQ(reply.substr(0, OUT_OF_MEMORY.size()), OUT_OF_MEMORY);
        ASSERT_EQ(serve(commands, probes, -1), expected);
    }
    EXPECT_GT(failed, total / stride / 2);
}

} // namespace
