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

} // namespace
