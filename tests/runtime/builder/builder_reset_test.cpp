// Whether some update may set a clock to a value other than 0: a table of
// models, end to end from the model text.
#include "runtime/builder/builder_parameter_binding.h"
#include "runtime/builder/clock_formula_reset.h"

#include "modellang/error_collector.h"
#include "modellang/load.h"
#include "modellang/timed_automata_system.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the table: a model fragment and whether modelHasNonZeroClockReset must answer true
// for it.
struct ResetCase {
    const char* name;
    const char* declarations; // global declarations
    // Pasted after the `init s;` line, so it may use the locations s and t and any parameter named
    // in parameters.
    const char* process;      // the template body after its locations
    const char* parameters;   // the template's parameter list
    const char* arguments;    // the instance's arguments
    // The expected result of modelHasNonZeroClockReset for the assembled model.
    bool nonZero;
};

// Wraps the case in a one-template model with an instance P. For ZeroReset the text is "clock x;",
// then "process T() {", "state s, t;", "init s;", the transition, "}", "P = T();" and "system P;".
std::string modelText(const ResetCase& c) {
    return std::string(c.declarations) + "\nprocess T(" + c.parameters +
           ") {\n  state s, t;\n  init s;\n" + c.process + "\n}\nP = T(" + c.arguments +
           ");\nsystem P;\n";
}

// The expected flags show what the answer depends on. A variable's declared range counts: int[0,1]
// can make x 1, while int[-3,0] is expected not to. Bodies of called functions, reference
// parameters, nested calls, loops and the before_update and after_update blocks are all searched.
// A const parameter counts by the argument it is bound to.
const ResetCase RESET_CASES[] = {
    {"ZeroReset", "clock x;", "trans s -> t { assign x = 0; };", "", "", false},
    {"NoUpdate", "clock x;", "trans s -> t { };", "", "", false},
    {"PositiveReset", "clock x;", "trans s -> t { assign x = 1; };", "", "", true},
    {"RangeReachesOne", "clock x; int[0,1] n;", "trans s -> t { assign x = n; };", "", "", true},
    {"RangeAtZero", "clock x; int[-3,0] n;", "trans s -> t { assign x = n; };", "", "", false},
    {"IntegerAssignment", "clock x; int i;", "trans s -> t { assign i = 5, x = 0; };", "", "",
     false},
    {"SecondOfComma", "clock x, y;", "trans s -> t { assign x = 0, y = 3; };", "", "", true},
    {"InsideFunction", "clock x; void f() { x = 1; }", "trans s -> t { assign f(); };", "", "",
     true},
    {"ZeroInsideFunction", "clock x; void f() { x = 0; }", "trans s -> t { assign f(); };", "", "",
     false},
    {"ThroughReferenceParameter", "clock y; void g(clock &c) { c = 7; }",
     "trans s -> t { assign g(y); };", "", "", true},
    {"CalledTransitively", "clock x; void h() { if (true) { x = 2; } } void f() { h(); }",
     "trans s -> t { assign f(); };", "", "", true},
    {"LoopBody", "clock x; int i; void f() { for (i = 0; i < 2; i++) { x = i; } }",
     "trans s -> t { assign f(); };", "", "", true},
    {"AfterUpdate", "clock x; after_update { x = 5 }", "trans s -> t { };", "", "", true},
    {"BeforeUpdate", "clock x; before_update { x = 2 }", "trans s -> t { };", "", "", true},
    {"ZeroAfterUpdate", "clock x; after_update { x = 0 }", "trans s -> t { };", "", "", false},
    {"BoundParameter", "clock x;", "trans s -> t { assign x = v; };", "const int v", "0", false},
    {"PositiveParameter", "clock x;", "trans s -> t { assign x = v; };", "const int v", "4", true},
    // v starts at 0 but an edge assigns it: its declared range counts.
    {"AssignedParameter", "clock x;", "trans s -> t { assign v = 2; }, t -> s { assign x = v; };",
     "int v", "0", true},
};

// Holds no state; each row of RESET_CASES runs as its own instance.
class ResetTable : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetTable, Answer) {
    const ResetCase& c = GetParam();
    const std::string text = modelText(c);
    ZELK::TimedAutomataSystem model;
    ZELK::ErrorCollector errors;
    // On failure the message shows the assembled text and the first collected error, or nothing
    // after the text when the list is empty.
    ASSERT_TRUE(ZELK::loadModelText(text.c_str(), &errors, &model, true))
        << text << "\n"
        << (errors.errorList().empty() ? "" : errors.errorList().front().message);
    EXPECT_EQ(modelHasNonZeroClockReset(model), c.nonZero) << text;
}

// Names each instance after its case, for example Models/ResetTable.Answer/ZeroReset, so a failure
// names the model.
INSTANTIATE_TEST_SUITE_P(Models, ResetTable, ::testing::ValuesIn(RESET_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Only parameters that nothing assigns are replaced by their arguments.
TEST(ParameterBinding, AssignedValueParametersStayFree) {
    // a is assigned directly, b inside the local function f, and e through inc's reference
    // parameter. Only c, a const bound to 3, and d, a reference bound to g, are left to be
    // replaced.
    const char* text = "int g;\n"
                       "void inc(int &r) { r++; }\n"
                       "process T(int a, int b, const int c, int &d, int e) {\n"
                       "  void f() { b = 1; }\n"
                       "  state s; init s;\n"
                       "  trans s -> s { assign a = 2, f(), inc(e); };\n"
                       "}\n"
                       "P = T(1, 2, 3, g, 5);\n"
                       "system P;\n";
    ZELK::TimedAutomataSystem model;
    ZELK::ErrorCollector errors;
    ASSERT_TRUE(ZELK::loadModelText(text, &errors, &model, true))
        << errors.errorList().front().message;
    const ZELK::ProcessRecord& process = model.processes().front();
    std::string bound;
    // Collects the bindings as "name=argument " in the order the function returns them; the
    // expected string fixes that order as c before d.
    for (const auto& [parameter, argument] : fixedParameterBindings(process)) {
        bound += parameter.getName() + "=" + argument.toString() + " ";
    }
    EXPECT_EQ(bound, "c=3 d=g ");
}

} // namespace
