// Allocation failures while models are read and checked.
#include "allocation_failure.h"

// An allocation failure inside the model grammar leaves the expression on
// its value stack unreleased (a fault of the model library, reported there);
// leaks elsewhere still fail the test.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:runModelParser\nleak:runPropertyParser\n";
}

namespace {

INSTANTIATE_TEST_SUITE_P(
    Requests, AllocationFailure,
    testing::Values(
        FailureCase{"SyntaxCheck", "", "syntaxCheck\n" + model("two_processes.xml") + ".\n"},
        FailureCase{"SyntaxError", "", "syntaxCheck\n" + model("syntax_error.xml") + ".\n"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

} // namespace
