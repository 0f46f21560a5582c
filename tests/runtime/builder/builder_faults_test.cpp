// Models the checker accepts but the verifier cannot or must not take as
// they stand: each is either built soundly or refused with an
// UnsupportedError, never an exit, a crash or a wrong network.
#include "runtime/compiler/program_expression.h"
#include "runtime/expressions/constant.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/edge.h"
#include "runtime/model/exceptions.h"
#include "runtime/query/clock_expr.h"
#include "runtime/query/tctl_expression_adaptor.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Loads models through RuntimeModel and checks either the refusal message or what the built
// network holds: clock ids and bounds on edges, channel ids, initial values, variable names and
// compiled queries. refusal() turns an UnsupportedError into its message and a successful build
// into "built", so one string comparison covers both outcomes. Any other exception escapes and
// fails the test. process() wraps an edge body in a template T with locations s and t and an
// instance P, which fixes the line where each body lands. Some tests skip RuntimeModel and call
// clearTables() before making a CommonBuilder by hand.
std::string refusal(const std::string& text) {
    try {
        RuntimeModel::fromText(text);
    } catch (const UnsupportedError& e) {
        return e.what();
    }
    return "built";
}

std::string process(const std::string& body, const std::string& parameters = "",
                    const std::string& arguments = "") {
    return "process T(" + parameters + ") {\n  state s, t; init s;\n  " + body + "\n}\nP = T(" +
           arguments + ");\nsystem P;\n";
}

TEST(BuilderFaults, RefusalsOfAcceptedModels) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    // Each message names the line of the offending expression. A bound in a called function or in
    // after_update is reported where it is written, not on the edge that reaches it, and the
    // clock-count message carries no line.
    const Case cases[] = {
        {"IndexWithoutRange", "clock cc[5];\n" + process("trans s -> t { assign cc[5 % 0] = 0; };"),
         "Cannot compute the range of 5 % 0 at line 4"},
        {"ConstantBoundBeyondTheWindow",
         "clock x; const int BIG = 2000000000;\n" + process("trans s -> t { guard x <= BIG; };"),
         "Clock bound BIG is out of range at line 4"},
        {"RangeBeyondTheWindow",
         "clock x; int[0,2000000000] n;\n" + process("trans s -> t { guard x < n; };"),
         "Clock bound n is out of range at line 4"},
        {"RawBoundBeyondInfinity",
         "clock x;\n" + process("trans s -> t { guard x <= 1073741823; };"),
         "Clock bound 1073741823 is out of range at line 4"},
        {"InvariantBeyondTheWindow",
         "clock x;\nprocess T() { state s { x <= 300000000 }; init s; }\nsystem T;\n",
         "Clock bound 300000000 is out of range at line 2"},
        {"ClockAssignmentBeyondTheWindow",
         "clock x;\n" + process("trans s -> t { assign x = 536870912; };"),
         "Clock assignment x = 536870912 is out of range at line 4"},
        {"AssignmentInACalledFunction",
         "clock x; void f() { x = 536870912; }\n" + process("trans s -> t { assign f(); };"),
         "Clock assignment x = 536870912 is out of range at line 1"},
        {"AssignmentInATemplateFunction",
         "clock x;\nprocess T() {\n  void g() { x = 300000000; }\n  state s, t; init s;\n"
         "  trans s -> t { assign g(); };\n}\nsystem T;\n",
         "Clock assignment x = 300000000 is out of range at line 3"},
        {"AfterUpdateBeyondTheWindow", "clock x;\nafter_update { x = 300000000 }\n" + process(""),
         "Clock assignment x = 300000000 is out of range at line 2"},
        {"TooManyClocks", "clock c[300];\n" + process(""),
         "Cannot handle systems with more than 255 clocks"},
        {"HugeArray", "int big[100000000];\n" + process(""),
         "Cannot handle systems with more than 1048576 variables at line 1"},
        {"HugeLocalArray",
         "void f() { int a[100000000]; a[5] = 1; }\n" + process("trans s -> t { assign f(); };"),
         "Cannot handle systems with more than 1048576 variables at line 1"},
        {"HugeArrayOfRecords", "typedef struct { int a[1000]; } R;\nR rs[2000];\n" + process(""),
         "Cannot handle systems with more than 1048576 variables at line 2"},
    };
    for (const Case& c : cases) {
        // The comparison is exact, so a model that builds fails with "built" in the message.
        EXPECT_EQ(refusal(c.text), c.message) << c.name << "\n" << c.text;
    }
}

TEST(BuilderFaults, ConstantsAtTheWindowEdgeAreBuilt) {
    // A guard and a clock assignment with this constant both build, and the guard's single
    // constraint keeps the constant as its upper bound.
    auto m = RuntimeModel::fromText("clock x; const int L = 268435455;\n" +
                                    process("trans s -> t { guard x <= L; assign x = L; };"));
    const Edge& e = *m->system->getProcess(0)->getEdges()[0];
    const auto& k = dynamic_cast<const ClockExpr&>(*e.clockGuard).getConstraints().front();
    EXPECT_EQ(k.getUpper(), 268435455);
}

TEST(BuilderFaults, TooManyLocations) {
    // Three processes of 22,000 locations each: above the table's limit.
    std::string states = "state l0";
    // 3 × 22,000 = 66,000 locations in all, against the limit of 65,535, while each process alone
    // stays below it.
    for (int k = 1; k < 22000; ++k) {
        states += ", l" + std::to_string(k);
    }
    const std::string text =
        "process T() { " + states + "; init l0; }\nA = T(); B = T(); C = T();\nsystem A, B, C;\n";
    EXPECT_EQ(refusal(text), "Cannot handle systems with more than 65535 locations");
}

TEST(BuilderFaults, AFailedBuildLeavesNoSystem) {
    ZELK::TimedAutomataSystem model;
    ZELK::ErrorCollector errors;
    const std::string text = "clock x;\n" + process("trans s -> t { guard x <= 1073741823; };");
    ASSERT_TRUE(ZELK::loadModelText(text.c_str(), &errors, &model, true));
    // Tables left by earlier builds are cleared before a builder is made by hand.
    RuntimeModel::clearTables();
    CommonBuilderHandle builder(new CommonBuilder(&model));
    EXPECT_THROW(builder->build(), UnsupportedError);
    // A build that throws must leave no partial system for getSystem to return.
    EXPECT_TRUE(builder->getSystem().isNull());
}

// Flattened names of nested records grow beyond any identifier's length.
TEST(BuilderFaults, LongNamesAreKeptWhole) {
    const std::string field(60, 'f');
    std::string declarations = "typedef struct { int " + field + "; } R0;\n";
    std::string expected = "r";
    // Each level holds the previous record under a 60-character name plus one int of its own, so
    // R20 holds 21 ints and r[2] holds 42. The deepest path is "r" followed by 21 segments of 61
    // characters: 1,282 characters.
    for (int level = 1; level <= 20; ++level) {
        declarations += "typedef struct { R" + std::to_string(level - 1) + " " + field + "; int " +
                        field + "x; } R" + std::to_string(level) + ";\n";
        expected += "." + field;
    }
    expected += "." + field;
    auto m = RuntimeModel::fromText(declarations + "R20 r[2];\n" + process(""));
    ASSERT_GT(expected.size(), 1100u);
    // The "[0]" follows the leading "r", which substr drops from the expected path.
    EXPECT_EQ(integerVariables.at(0).name, "r[0]" + expected.substr(1));
    EXPECT_EQ(integerVariables.size(), 42); // no two names collide
}

// The model language shortens long identifiers; the elements of an array so
// named still get names of their own.
TEST(BuilderFaults, ElementsOfALongIdentifierKeepTheirIndices) {
    const std::string name(1100, 'v');
    auto m = RuntimeModel::fromText("int " + name + "[12];\n" +
                                    process("trans s -> t { guard " + name + "[11] == 0; };"));
    ASSERT_EQ(integerVariables.size(), 12);
    // The stem is element 0's name without its three-character "[0]". Elements 10 and 11 then show
    // that two-digit indices are appended to the same stem.
    const std::string stem =
        integerVariables.at(0).name.substr(0, integerVariables.at(0).name.size() - 3);
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(integerVariables.at(k).name, stem + "[" + std::to_string(k) + "]");
    }
}

// A value parameter that an edge assigns is a variable of the process, not
// its argument: indices through it range over its declared type.
TEST(BuilderFaults, AssignedValueParametersAreNotTheirArguments) {
    // In order, the edges assign v, guard x against v, sync on u[v] and reset cc[v].
    auto m = RuntimeModel::fromText("clock x, cc[3]; urgent chan u[3];\n" +
                                    process("trans s -> t { assign v = 2; },\n"
                                            "    t -> s { guard x < v; }, t -> t { sync u[v]!; },\n"
                                            "    s -> s { assign cc[v] = 0; };",
                                            "int[0,2] v", "1"));
    const auto& edges = m->system->getProcess(0)->getEdges();
    // Because v is assigned, u[v] may be any of the three channels, and cc[v] names no single
    // clock, so no clock is recorded as assigned.
    EXPECT_EQ(edges[2]->channelIds, (std::set<int>{1, 2, 3}));
    EXPECT_TRUE(edges[3]->assignedClocks.empty());
    const auto& k = dynamic_cast<const ClockExpr&>(*edges[1]->clockGuard).getConstraints().front();
    // The guard's bounds span v's declared range 0..2 instead of the argument 1.
    EXPECT_EQ(k.getLower(), 0);
    EXPECT_EQ(k.getUpper(), 2);
    // The variable P.v starts with the argument.
    GlobalState* s = m->system->getInitialState();
    EXPECT_EQ(s->getIntegers()[integerVariables.find("P.v")], 1);
    s->giveBack();
}

// The same with a plain int parameter: P.v ranges over the int type, so
// every channel and clock of the arrays may be meant and x is compared with
// bounds up to 32767.
TEST(BuilderFaults, AssignedIntParameterKeepsTheIntRange) {
    auto m = RuntimeModel::fromText("clock x, cc[3]; urgent chan u[3];\n" +
                                    process("trans s -> t { assign v = 2; },\n"
                                            "    t -> s { guard x < v; }, t -> t { sync u[v]!; },\n"
                                            "    s -> s { assign cc[v] = 0; };",
                                            "int v", "1"));
    const auto& edges = m->system->getProcess(0)->getEdges();
    // The same edges as in the previous test. Only the upper bound differs, because it comes from
    // the int type rather than [0,2].
    EXPECT_EQ(edges[2]->channelIds, (std::set<int>{1, 2, 3}));
    EXPECT_TRUE(edges[3]->assignedClocks.empty());
    const auto& k = dynamic_cast<const ClockExpr&>(*edges[1]->clockGuard).getConstraints().front();
    EXPECT_LE(k.getLower(), 1);
    EXPECT_GE(k.getUpper(), 2);
    EXPECT_EQ(k.getUpper(), 32767);
}

// A reference member of a process denotes its argument: a query's clock set
// is the argument's clock, the bound's range is the constant, and members of
// a referenced record are the argument's fields.
TEST(BuilderFaults, ReferenceMembersDenoteTheirArguments) {
    // Clock ids follow declaration order here: a, b, y and c[0..2] take 1 to 6, so y is 3 and c[2]
    // is 6.
    auto m =
        RuntimeModel::fromText("clock a, b, y, c[3];\n"
                               "typedef struct { int i; int j; } R; R rr[2] = {{1, 2}, {3, 4}};\n"
                               "process T(clock &k, clock &e, R &r) { state s; init s; }\n"
                               "Q = T(y, c[2], rr[1]);\nsystem Q;\n");
    struct Case {
        const char* query;
        int clock;
    };
    // Each query becomes one constraint on a single clock, with both bounds equal to the constant
    // 3.
    for (const Case& c : {Case{"Q.k < 3", 3}, Case{"Q.e < 3", 6}}) {
        TCTLExpressionHandle f = m->query(c.query);
        const auto& k = dynamic_cast<const ClockExpr&>(*f).getConstraints().front();
        EXPECT_EQ(k.getClocksOfI(), std::set<int>{c.clock}) << c.query;
        EXPECT_TRUE(k.getClocksOfJ().empty()) << c.query;
        EXPECT_EQ(k.getLower(), 3) << c.query;
        EXPECT_EQ(k.getUpper(), 3) << c.query;
    }
    EXPECT_EQ(ClockInfo::at(6).name, "c[2]");
    GlobalState* s = m->system->getInitialState();
    // rr[1] is {3, 4}, so the referenced record's fields are read from the argument's storage.
    EXPECT_TRUE(m->query("Q.r.i == 3 && Q.r.j == 4")->evaluate(s));
    s->giveBack();
}

// Queries resolve in the global scope and append their code to the model's
// program, after the code of the build.
TEST(BuilderFaults, QueriesAppendToTheModelsProgram) {
    auto m = RuntimeModel::fromText("int g = 2;\n" + process("", "int v", "1"));
    // The handle is taken before the query, so size() before and after measures the same program.
    const ProgramHandle& program = m->builder->getProgram();
    const int32_t built = program->size();
    TCTLExpressionHandle q = m->query("g == 2 && P.v == 1");
    EXPECT_GT(program->size(), built);
    const auto& atom = dynamic_cast<const TCTLExpressionAdaptor&>(*q);
    // The query's atom must be a ProgramExpression over the model's own program, entered at or
    // after the code the build left.
    const auto* code = dynamic_cast<const ProgramExpression*>(atom.getExpression().get());
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->getProgram().get(), program.get());
    EXPECT_GE(code->getEntry(), built);
    GlobalState* s = m->system->getInitialState();
    EXPECT_TRUE(q->evaluate(s));
    s->giveBack();
}

TEST(BuilderFaults, UnassignedValueParametersAreTheirArguments) {
    auto m =
        RuntimeModel::fromText("clock x, cc[3]; urgent chan u[3];\n" +
                               process("trans t -> s { guard x < v; }, t -> t { sync u[v]!; },\n"
                                       "    s -> s { assign cc[v] = 0; };",
                                       "int[0,2] v", "1"));
    const auto& edges = m->system->getProcess(0)->getEdges();
    // When it is never assigned, v is the argument 1 throughout: only u[1], only cc[1], and the
    // bound 1 on both sides.
    EXPECT_EQ(edges[1]->channelIds, std::set<int>{2});
    EXPECT_EQ(edges[2]->assignedClocks, std::set<int>{3});
    const auto& k = dynamic_cast<const ClockExpr&>(*edges[0]->clockGuard).getConstraints().front();
    EXPECT_EQ(k.getLower(), 1);
    EXPECT_EQ(k.getUpper(), 1);
}

// A function result may leave its declared range: the bound is checked when
// the guard is evaluated, and the guard is then false.
TEST(BuilderFaults, BoundsOutsideTheWindowAtRunTimeDisableTheGuard) {
    // g's range exceeds what a bound may hold, but the guard compares x with a call, which the
    // build does not refuse. The value 2000000000 appears only when the guard runs.
    auto m = RuntimeModel::fromText(
        "clock x; int[0,2000000000] g = 2000000000;\nint f() { return g; }\n" +
        process("trans s -> t { guard x < f(); };"));
    GlobalState* s = m->system->getInitialState();
    // applyClockGuard then answers false instead of throwing.
    EXPECT_FALSE(m->system->getProcess(0)->getEdges()[0]->applyClockGuard(s));
    s->giveBack();
}

TEST(BuilderFaults, ConstantsHoldAnyValue) {
    // A constant beyond the clock-bound limits is accepted in data: i starts as BIG > 0, that is
    // 1, and the data guard i < BIG holds.
    auto m = RuntimeModel::fromText("const int BIG = 2000000000; int[0,1] i = BIG > 0;\n" +
                                    process("trans s -> t { guard i < BIG; };"));
    GlobalState* s = m->system->getInitialState();
    EXPECT_EQ(s->getIntegers()[0], 1);
    EXPECT_TRUE(m->query("BIG == 2000000000")->evaluate(s));
    EXPECT_TRUE(m->system->getProcess(0)->getEdges()[0]->evaluateDataGuard(s));
    s->giveBack();
}

TEST(BuilderFaults, TheCheckerRefusesNonConvexClockGuards) {
    // The checker itself rejects each of these guards, so none of these models reaches a builder.
    for (const char* guard : {"x != 2", "!(x < 3)", "x < 3 || i == 2"}) {
        ZELK::TimedAutomataSystem model;
        ZELK::ErrorCollector errors;
        const std::string text =
            "clock x; int i;\n" + process(std::string("trans s -> t { guard ") + guard + "; };");
        EXPECT_FALSE(ZELK::loadModelText(text.c_str(), &errors, &model, true)) << guard;
    }
}

// Arguments, frames and members of processes, end to end.
TEST(BuilderFaults, ProcessArgumentsFramesAndMembers) {
    // b receives 5, N receives 4, r refers to the global g and k to the clock y.
    auto m = RuntimeModel::fromText("int g = 3; clock y;\n"
                                    "process T(bool b, const int N, int &r, clock &k) {\n"
                                    "  int[0,N] w = N; state s; init s;\n"
                                    "}\n"
                                    "P = T(5, 4, g, y);\nsystem P;\n");
    GlobalState* s = m->system->getInitialState();
    const int* v = s->getIntegers();
    EXPECT_EQ(v[integerVariables.find("P.b")], 1); // a bool parameter stores 0 or 1
    EXPECT_EQ(v[integerVariables.find("P.w")], 4);
    // w's declared range ends at N, which is 4 for this instance.
    EXPECT_EQ(integerVariables.lookup("P.w").max, 4);
    EXPECT_TRUE(m->query("P.r == 3")->evaluate(s)); // the referenced value, not an index
    EXPECT_TRUE(m->query("P.N == 4 && P.b")->evaluate(s));
    TCTLExpressionHandle k = m->query("P.k <= 2");
    // y is the only clock here and has id 1.
    EXPECT_EQ(dynamic_cast<const ClockExpr&>(*k).getConstraints().front().getClocksOfI(),
              std::set<int>{1});
    s->giveBack();
}

TEST(BuilderFaults, ReferenceParametersBoundToValues) {
    // A const reference bound to 2 + 3 reads as 5, and one bound to a[2] reads that element, 6.
    auto m = RuntimeModel::fromText("int a[3] = {4, 5, 6};\n"
                                    "process T(const int &c, int &e) { state s; init s; }\n"
                                    "P = T(2 + 3, a[2]);\nsystem P;\n");
    GlobalState* s = m->system->getInitialState();
    EXPECT_TRUE(m->query("P.c == 5 && P.e == 6")->evaluate(s));
    s->giveBack();
}

TEST(BuilderFaults, ConstantCacheAndDataExpressions) {
    auto m = RuntimeModel::fromText(process(""));
    // makeConstant caches its results: equal values give the same object, and different values
    // give different ones.
    EXPECT_EQ(CommonBuilder::makeConstant(5).get(), CommonBuilder::makeConstant(5).get());
    EXPECT_NE(CommonBuilder::makeConstant(5).get(), CommonBuilder::makeConstant(6).get());
    EXPECT_EQ(CommonBuilder::makeConstant(-3)->getValue(), -3);
    TCTLExpressionHandle literal = m->query("5");
    TCTLExpressionHandle negated = m->query("-5");
    // The literal query is that cached constant itself, while "-5" is compiled to a program
    // instead of being folded into the cache.
    EXPECT_EQ(dynamic_cast<const TCTLExpressionAdaptor&>(*literal).getExpression().get(),
              CommonBuilder::makeConstant(5).get());
    EXPECT_NE(dynamic_cast<const ProgramExpression*>(
                  dynamic_cast<const TCTLExpressionAdaptor&>(*negated).getExpression().get()),
              nullptr);
}

TEST(BuilderFaults, EmptyModelAndProgressMeasures) {
    ZELK::TimedAutomataSystem model;
    ZELK::ErrorCollector errors;
    ASSERT_TRUE(ZELK::loadModelText(
        ("int i, j;\n" + process("") + "progress { i : j; 7; }\n").c_str(), &errors, &model, true))
        << errors.errorList().front().message;
    RuntimeModel::clearTables();
    CommonBuilderHandle builder(new CommonBuilder(&model));
    const VariableTable& table = *builder->getVariableTable();
    // Before build(), the table holds one entry, which reads as 0 with no state.
    ASSERT_EQ(table.size(), 1);
    EXPECT_EQ(table.at(0)->getValue(nullptr), 0);
    SystemHandle system = builder->build();
    EXPECT_FALSE(system->getInitialiser().isNull());
    const auto& measures = system->getProgressMeasures();
    // "i : j" gives a measure guarded by i, while the plain "7" has no guard.
    ASSERT_EQ(measures.size(), 2u);
    EXPECT_FALSE(measures.front().guard.isNull());
    EXPECT_TRUE(measures.back().guard.isNull());
    // Even a literal measure is a program.
    EXPECT_NE(dynamic_cast<const ProgramExpression*>(measures.back().measure.get()), nullptr);
}

TEST(BuilderFaults, NonZeroClockResetThroughTheBuilder) {
    // Resetting x to 0 leaves the flag unset, while assigning 1, even inside a called function,
    // sets it.
    auto zero = RuntimeModel::fromText("clock x;\n" + process("trans s -> t { assign x = 0; };"));
    EXPECT_FALSE(zero->builder->hasNonZeroClockReset());
    auto one = RuntimeModel::fromText("clock x; void f() { x = 1; }\n" +
                                      process("trans s -> t { assign f(); };"));
    EXPECT_TRUE(one->builder->hasNonZeroClockReset());
}

} // namespace
