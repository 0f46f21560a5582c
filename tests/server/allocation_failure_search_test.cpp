// Allocation failures while models are built, simulated and checked.
#include "allocation_failure.h"

// Under an allocation failure the search stages' constructors and the stage
// collections of the engine and the model checker leave what they made so
// far unreleased (reported to their owners); leak checking here would only
// list those. The replies are what this test checks.
extern "C" const char* __lsan_default_options() {
    return "detect_leaks=0";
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
