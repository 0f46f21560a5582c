// The expression compiler on model texts and hand-built trees.
#include "modellang/expr_kind.h"
#include "runtime/model/exceptions.h"
#include "tests/support/compiler_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

namespace {

using ZELK::ExprNode;

// The message of the UnsupportedError that compiling raises; "" when none.
template <class Step>
std::string refusal(Step step) {
    // Only UnsupportedError is caught; any other exception passes through and fails the test.
    try {
        step();
    } catch (const UnsupportedError& e) {
        return e.what();
    }
    return "";
}

// Renders every instruction of the program, each with its address, as one string.
std::string listing(const Program& program) {
    std::ostringstream out;
    program.print(out);
    return out.str();
}

// After initialise, x is not given a value and 1 / x fails as a division by zero, as the last
// check shows; the first two results therefore show the right operand is skipped whenever the left
// side decides.
TEST(CompilerExpressions, ShortCircuitsSkipTheirRightOperand) {
    CompilerModel m("int x; int a = 0; int b = 3;");
    m.initialise();
    EXPECT_EQ(m.evaluate("a && 1 / x"), 0);
    EXPECT_EQ(m.evaluate("b || 1 / x"), 1);
    // && and || yield 0 or 1, not an operand's value: b && 2 gives 1, not 2.
    EXPECT_EQ(m.evaluate("b && 2"), 1);
    EXPECT_EQ(m.evaluate("a || b"), 1);
    EXPECT_EQ(m.evaluate("a || a"), 0);
    EXPECT_EQ(m.failure("b && 1 / x"), "Division by zero at line 1");
}

TEST(CompilerExpressions, AssignmentsYieldTheirTarget) {
    CompilerModel m("int x; int y; bool b; int i = 4;");
    m.initialise();
    // Assignment runs right to left: y = 3 yields its target y, and that value is then assigned to
    // x.
    m.update("x = y = 3");
    EXPECT_EQ(m.integer("x"), 3);
    EXPECT_EQ(m.integer("y"), 3);
    m.update("b = 5");
    EXPECT_EQ(m.integer("b"), 1) << "a boolean stores 0 or 1";
    // Post-increment yields the old value 4 and stores 5. Pre-increment yields the new value, so
    // (++i) + 1 is 6 + 1 = 7. Then i-- yields 6 and stores 5, and --i yields 4.
    EXPECT_EQ(m.evaluate("i++"), 4);
    EXPECT_EQ(m.integer("i"), 5);
    EXPECT_EQ(m.evaluate("(++i) + 1"), 7);
    EXPECT_EQ(m.evaluate("i--"), 6);
    EXPECT_EQ(m.evaluate("--i"), 4);
    // <? is the minimum and >? the maximum of its operands.
    EXPECT_EQ(m.evaluate("3 <? -5"), -5);
    EXPECT_EQ(m.evaluate("3 >? -5"), 3);
}

// Each compound assignment to a bool stores 0 or 1. b += 5 stores 1, c -= 1 from 1 stores 0, c |=
// 6 stores 1 and b *= 0 stores 0.
TEST(CompilerExpressions, BooleanCompoundAssignmentsNormalise) {
    CompilerModel m("bool b; bool c = true;");
    m.initialise();
    m.update("b += 5");
    EXPECT_EQ(m.integer("b"), 1);
    m.update("c -= 1");
    EXPECT_EQ(m.integer("c"), 0);
    m.update("c |= 6");
    EXPECT_EQ(m.integer("c"), 1);
    m.update("b *= 0");
    EXPECT_EQ(m.integer("b"), 0);
}

TEST(CompilerExpressions, ConditionalsLeaveValuesWhateverTheBranches) {
    CompilerModel m("int v = 8; int k;");
    m.initialise();
    // Both conditions are tried with a variable and a constant in each branch position, so the
    // result is right whichever branch holds the reference.
    for (int32_t condition : {0, 1}) {
        m.integer("k") = condition;
        EXPECT_EQ(m.evaluate("k ? v : 5"), condition ? 8 : 5);
        EXPECT_EQ(m.evaluate("k ? 5 : v"), condition ? 5 : 8);
        EXPECT_EQ(m.evaluate("(k ? v : v) + 1"), 9);
    }
    m.integer("k") = 0;
    // With k at 0 the conditional selects v as the target, so v receives 2 and k is left
    // unchanged.
    m.update("(k ? k : v) = 2");
    EXPECT_EQ(m.integer("v"), 2) << "both references: the conditional is assignable";
}

TEST(CompilerExpressions, ClockComparisonsTestTheZone) {
    CompilerModel m("clock x; clock y; int n = 2;");
    m.initialise();
    const std::string xIndex = std::to_string(m.global("x")->getIndex());
    // The program keeps code from earlier compilations, so the new code's start address is noted
    // and the listing is compared from that address on.
    const int32_t entry = m.parts.program->size();
    m.compiler->compileValue(m.parse("x >= 3"));
    std::ostringstream program;
    m.parts.program->print(program);
    const std::string all = program.str();
    // x >= 3 compiles to a line marker, then pushes of 0, x's index, 3 negated to -3, and 0, then
    // cexpr and halt. Line markers and pushes take two addresses each, and the other instructions
    // take one.
    EXPECT_EQ(all.substr(all.find(std::to_string(entry) + ": line")),
              std::to_string(entry) + ": line 1\n" + std::to_string(entry + 2) + ": push 0\n" +
                  std::to_string(entry + 4) + ": push " + xIndex + "\n" +
                  std::to_string(entry + 6) + ": push 3\n" + std::to_string(entry + 8) +
                  ": uminus\n" + std::to_string(entry + 9) + ": push 0\n" +
                  std::to_string(entry + 11) + ": cexpr\n" + std::to_string(entry + 12) +
                  ": halt\n");
    EXPECT_EQ(m.evaluate("x == 5 && x - y <= n + 2 && 5 < y"), 1) << "no zone: every test holds";
    const std::string text = listing(*m.parts.program);
    EXPECT_NE(text.find("cexpr"), std::string::npos);
    // Clock tests that cannot be written as a conjunction of difference bounds are refused:
    // inequality, a disjunction of clock tests and a negated clock test.
    EXPECT_EQ(refusal([&] { m.compiler->compileValue(m.parse("x != 5")); }),
              "Cannot normalise x != 5 at line 1");
    EXPECT_EQ(refusal([&] { m.compiler->compileValue(m.parse("x < 3 || y > 5")); }),
              "Cannot normalise x < 3 || y > 5 at line 1");
    EXPECT_EQ(refusal([&] { m.compiler->compileValue(m.parse("!(x < 3)")); }),
              "Cannot normalise !(x < 3) at line 1");
    // The out-of-range value is reported when the update runs, with the variable's name in the
    // message.
    EXPECT_EQ(m.failure("x = 2000000000"), "Assignment to variable x at line 1 is out of range")
        << "clock values stay within the zone library's exact range";
    // Assigning a clock adds an entry to the state's resets instead of storing a value, and the
    // entry's second element is the assigned value 7.
    m.update("y = 7");
    ASSERT_EQ(m.state->resets.size(), 1u);
    EXPECT_EQ(m.state->resets[0], std::make_pair(2u, 7));
    // A guard whose left side is an integer keeps the row of ||.
    EXPECT_EQ(m.evaluate("n == 2 || x < 3"), 1);
    // With n == 1 the left side is false, so the result comes from the clock test x < 3, which
    // holds because no zone is attached.
    EXPECT_EQ(m.evaluate("n == 1 || x < 3"), 1);
}

TEST(CompilerExpressions, ClockSumsSplitIntoDifferenceAndBound) {
    CompilerModel m("clock x; clock y; int z = 4;");
    const ExprNode x = m.parse("x"), y = m.parse("y"), z = m.parse("z");
    struct Case {
        const char* text;
        const char* i;
        const char* j;
        const char* c;
    };
    const Case cases[] = {
        {"x < 5", "x", "", "5"},
        {"x - y <= z + 2", "x", "y", "z + 2"},
        {"x + 3 < 10", "x", "", "-3 + 10"},
        {"5 < x", "", "x", "-5"},
        {"y - x >= z - 1", "y", "x", "z - 1"},
    };
    for (const Case& c : cases) {
        const ExprNode e = m.parse(c.text);
        // The left side is split with true and the right side with false, giving i - j against a
        // bound c. A clock with a positive sign on the left goes to i, and one on the right or
        // negated on the left goes to j. Non-clock terms collect in c, with those from the left
        // side negated: x + 3 < 10 gives i = x and c = -3 + 10.
        Compiler::ClockSum sum;
        m.compiler->splitClockSum(sum, e[0], true);
        m.compiler->splitClockSum(sum, e[1], false);
        EXPECT_EQ(sum.i.toString(), c.i) << c.text;
        EXPECT_EQ(sum.j.toString(), c.j) << c.text;
        EXPECT_EQ(sum.c.toString(), c.c) << c.text;
    }
}

TEST(CompilerExpressions, CallsBindValueAndReferenceParameters) {
    CompilerModel m("int v = 1; int w;\n"
                    "int inc(int &r) { r = r + 10; return r; }\n"
                    "int peek(const int &r) { return r; }\n"
                    "int add(int a, int b) { return a + b; }\n"
                    "int twice(int a) { return add(a, a); }\n"
                    "bool truth(bool b) { return b; }\n"
                    "void none() { w = 3; }\n");
    m.initialise();
    // inc takes a reference, so v itself rises from 1 to 11.
    EXPECT_EQ(m.evaluate("inc(v)"), 11);
    EXPECT_EQ(m.integer("v"), 11) << "a variable argument is bound itself";
    // A constant passed to a const reference parameter needs storage, so compiling this call adds
    // exactly one entry to the variable table.
    const int32_t tables = m.parts.table->size();
    EXPECT_EQ(m.evaluate("peek(3)"), 3);
    EXPECT_EQ(m.parts.table->size(), tables + 1) << "one temporary for the call site";
    EXPECT_EQ(m.integer("v"), 11);
    EXPECT_EQ(m.evaluate("add(1, add(2, 3))"), 6) << "arguments are all evaluated first";
    EXPECT_EQ(m.evaluate("add(add(2, 3), 1)"), 6);
    // twice(2) gives 4, and inc(v) raises v from 11 to 21 and yields 21, so the sum is 25.
    EXPECT_EQ(m.evaluate("add(twice(2), inc(v))"), 25);
    EXPECT_EQ(m.integer("v"), 21);
    EXPECT_EQ(m.evaluate("truth(5)"), 1) << "a boolean parameter stores 0 or 1";
    EXPECT_EQ(m.evaluate("truth(v)"), 1);
    // truth(7) stores 1 and truth(0) stores 0, so their sum is 1.
    EXPECT_EQ(m.evaluate("add(truth(7), truth(0))"), 1);
    EXPECT_EQ(m.evaluate("none()"), 0) << "a void function returns 0";
    EXPECT_EQ(m.integer("w"), 3);
}

TEST(CompilerExpressions, ListingOfACall) {
    CompilerModel m("int f(int a) { return a + 1; }");
    const std::string f = std::to_string(m.global("f")->getIndex());
    const std::string a = std::to_string(m.global("f")->getChild(0)->getIndex());
    m.compiler->compileValue(m.parse("f(2)"));
    // Addresses 0 to 11 hold f's body: load a, add 1 and return, followed by a return of 0. The
    // call site from address 12 copies f's entry, selects element 0, assigns the argument 2 to it
    // and pops the result, then runs loadvar and call.
    EXPECT_EQ(listing(*m.parts.program), "0: line 1\n"
                                         "2: push " +
                                             a +
                                             "\n"
                                             "4: loadvar\n"
                                             "5: push 1\n"
                                             "7: plus\n"
                                             "8: return\n"
                                             "9: push 0\n"
                                             "11: return\n"
                                             "12: line 1\n"
                                             "14: push " +
                                             f +
                                             "\n"
                                             "16: copy\n"
                                             "17: push 0\n"
                                             "19: array\n"
                                             "20: push 2\n"
                                             "22: assign\n"
                                             "23: pop\n"
                                             "24: loadvar\n"
                                             "25: call \n"
                                             "26: halt\n");
}

TEST(CompilerExpressions, FunctionsWrapTheirArithmetic) {
    CompilerModel m("int quotient(const int a, const int b) { return a / b; }\n"
                    "int remainder(const int a, const int b) { return a % b; }\n"
                    "int negate(const int a) { return -a; }\n"
                    "int product(const int a, const int b) { return a * b; }\n"
                    "int shift(const int a, const int b) { return a << b; }\n"
                    "int lowest() { return (-2147483647 - 1) / -1; }\n");
    // Arithmetic inside functions wraps at 32 bits. INT_MIN / -1 and -INT_MIN both give INT_MIN,
    // and INT_MIN % -1 gives 0. 65536 * 65536 wraps to 0 and 2147483647 * 2 to -2. A shift count
    // of 32 leaves 1 unchanged and 33 doubles it, so the count is taken modulo 32.
    EXPECT_EQ(m.evaluate("quotient(-2147483647 - 1, -1)"), INT_MIN);
    EXPECT_EQ(m.evaluate("remainder(-2147483647 - 1, -1)"), 0);
    EXPECT_EQ(m.evaluate("negate(-2147483647 - 1)"), INT_MIN);
    EXPECT_EQ(m.evaluate("product(65536, 65536)"), 0);
    EXPECT_EQ(m.evaluate("product(2147483647, 2)"), -2);
    EXPECT_EQ(m.evaluate("shift(1, 32)"), 1);
    EXPECT_EQ(m.evaluate("shift(1, 33)"), 2);
    EXPECT_EQ(m.evaluate("lowest()"), INT_MIN);
    EXPECT_EQ(m.failure("quotient(1, 0)"), "Division by zero at line 1");
    EXPECT_EQ(m.failure("shift(1, -1)"), "Left shift count is negative at line 5")
        << "the line of the function's code";
}

TEST(CompilerExpressions, RecordsCompareOnlyAsAssignments) {
    CompilerModel m("typedef struct { int a; bool b; } S; S r; S q;");
    m.initialise();
    // == and != on records are refused when compiled, while assigning one record to another copies
    // every field, here 4 and 1.
    EXPECT_EQ(refusal([&] { m.compiler->compileValue(m.parse("r == q")); }),
              "Not supported: comparison of records at line 1");
    EXPECT_EQ(refusal([&] { m.compiler->compileValue(m.parse("r != q")); }),
              "Not supported: comparison of records at line 1");
    m.update("q.a = 4");
    m.update("q.b = 1");
    m.update("r = q");
    EXPECT_EQ(m.integer("r.a"), 4);
    EXPECT_EQ(m.integer("r.b"), 1);
}

TEST(CompilerExpressions, FunctionsReturnOnlyIntegersAndBooleans) {
    for (const char* text :
         {"typedef struct { int a; } S; S r; S f() { return r; }",
          "clock x; clock f() { return x; }", "int a[2]; int[0,1] g() { return 0; }"}) {
        std::string message;
        try {
            // The refusal comes while the fixture builds the model, before any expression is
            // compiled.
            CompilerModel m(text);
        } catch (const UnsupportedError& e) {
            message = e.what();
        }
        if (std::string(text).find("g()") != std::string::npos) {
            EXPECT_EQ(message, "") << "a ranged int is an int";
        } else {
            // The message must start with this prefix naming f; what follows in it is not checked.
            EXPECT_EQ(message.rfind("Not supported: function f returns", 0), 0u) << message;
        }
    }
}

// Trees the landed front end does not make, built by hand over typed parts.
class HandBuiltTrees : public ::testing::Test {
  protected:
    // Every test in this fixture starts from an initialised model with a clock, an int, two
    // arrays, a channel and target set to 6.
    HandBuiltTrees() : m("clock x; int i = 2; int a[2]; int b[2]; chan c; int target = 6;") {
        m.initialise();
    }
    static constexpr ZELK::SourcePosition at{7, 1, 7, 9};
    CompilerModel m;
};

TEST_F(HandBuiltTrees, ConstraintTypedKindsCannotBeNormalised) {
    const ExprNode x = m.parse("x"), five = m.parse("5"), i = m.parse("i");
    const ZELK::TypeRef constraint(ZELK::BASE_CONSTRAINT);
    // Built directly with constraint type, this node is refused with the same message as the
    // parsed text x != 5.
    const ExprNode differs = ExprNode::makeBinary(at, ZELK::EXPR_NOT_EQUAL, x, five, constraint);
    EXPECT_EQ(refusal([&] { m.compiler->compileValue(differs); }),
              "Cannot normalise x != 5 at line 7");
    const ExprNode less =
        ExprNode::makeBinary(at, ZELK::EXPR_LESS, x, five, ZELK::TypeRef(ZELK::BASE_INVARIANT));
    // The operand less is a clock test typed as an invariant, so this disjunction of clock tests
    // cannot be normalised.
    const ExprNode either = ExprNode::makeBinary(at, ZELK::EXPR_LOR, less, less, constraint);
    EXPECT_EQ(refusal([&] { m.compiler->compileValue(either); }).rfind("Cannot normalise", 0), 0u);
    const ExprNode negated = ExprNode::makeUnary(at, ZELK::EXPR_LNOT, less, constraint);
    EXPECT_EQ(refusal([&] { m.compiler->compileValue(negated); }).rfind("Cannot normalise", 0), 0u);
    // A comparison typed as a constraint is still a clock test.
    const ExprNode atMost = ExprNode::makeBinary(at, ZELK::EXPR_LESS_EQ, x, five, constraint);
    EXPECT_EQ(m.compiler->compileValue(atMost)->evaluate(m.state.get()), 1);
    // || typed as a guard with an integer left side keeps its own row.
    const ExprNode guard = ExprNode::makeBinary(
        at, ZELK::EXPR_LOR,
        ExprNode::makeBinary(at, ZELK::EXPR_EQUAL, i, five, ZELK::TypeRef(ZELK::BASE_INT)), less,
        ZELK::TypeRef(ZELK::BASE_GUARD));
    // With i at 2 the left side i == 5 is false, so the value comes from the clock test, which
    // holds because no zone is attached.
    EXPECT_EQ(m.compiler->compileValue(guard)->evaluate(m.state.get()), 1);
}

TEST_F(HandBuiltTrees, KindsWithoutTranslationAreRefused) {
    // Deadlock and list nodes have no translation, so each gets the same generic refusal.
    EXPECT_EQ(refusal([&] { m.compiler->compileValue(ExprNode::makeDeadlock(at)); }),
              "Cannot build expression at line 7");
    const ExprNode list =
        ExprNode::makeNary(at, ZELK::EXPR_LIST, {m.parse("1")}, ZELK::TypeRef(ZELK::BASE_INT));
    EXPECT_EQ(refusal([&] { m.compiler->compileValue(list); }),
              "Cannot build expression at line 7");
    // Assigning a whole array to another is refused with a bare message that names no construct.
    const ExprNode arrays = ExprNode::makeBinary(at, ZELK::EXPR_ASSIGN, m.parse("a"), m.parse("b"),
                                                 m.parse("a").getType());
    EXPECT_EQ(refusal([&] { m.compiler->compileUpdate(arrays); }), "Not supported at line 7");
    // The symbol lives in a separate root scope and has no entry in the model's variable table, so
    // an identifier naming it is refused.
    ZELK::ScopeFrame elsewhere = ZELK::ScopeFrame::createRoot();
    const ExprNode stranger = ExprNode::makeIdentifier(
        at, elsewhere.addSymbol("stranger", ZELK::TypeRef(ZELK::BASE_INT)));
    EXPECT_EQ(refusal([&] { m.compiler->compileValue(stranger); }),
              "Not supported: stranger is not a variable at line 7");
}

TEST_F(HandBuiltTrees, CommaYieldsItsRightOperand) {
    const ExprNode assign = m.parse("i = 1");
    const ExprNode comma = ExprNode::makeBinary(at, ZELK::EXPR_COMMA, assign, m.parse("i + 1"),
                                                ZELK::TypeRef(ZELK::BASE_INT));
    // i = 1 runs first, and the comma then yields i + 1, which is 2.
    EXPECT_EQ(m.compiler->compileValue(comma)->evaluate(m.state.get()), 2);
    // The right operand is the variable i and the comma carries i's type, so the comma can stand
    // as an assignment target and 9 is stored in i.
    const ExprNode reference = ExprNode::makeBinary(at, ZELK::EXPR_COMMA, m.parse("1"),
                                                    m.parse("i"), m.parse("i").getType());
    m.compiler
        ->compileUpdate(ExprNode::makeBinary(at, ZELK::EXPR_ASSIGN, reference, m.parse("9"),
                                             m.parse("i").getType()))
        ->evaluate(m.state.get());
    EXPECT_EQ(m.integer("i"), 9) << "a comma ending in a variable is assignable";
}

TEST_F(HandBuiltTrees, SynchronisationsYieldTheSignedChannelId) {
    const ExprNode channel = m.parse("c");
    // A sync with 1 yields the channel's id and one with 0 yields its negation; the results 1 and
    // -1 show that c's id is 1 in this model.
    EXPECT_EQ(
        m.compiler->compileUpdate(ExprNode::makeSync(at, channel, 1))->evaluate(m.state.get()), 1);
    EXPECT_EQ(
        m.compiler->compileUpdate(ExprNode::makeSync(at, channel, 0))->evaluate(m.state.get()), -1);
}

TEST_F(HandBuiltTrees, AReferenceMemberReadsTheIndexItHolds) {
    // A process P whose member p is a reference parameter bound to target.
    ZELK::ScopeFrame members = ZELK::ScopeFrame::createRoot();
    const ZELK::TypeRef reference =
        ZELK::TypeRef(ZELK::BASE_INT).withPrefix(true, ZELK::PREFIX_REFERENCE);
    members.addSymbol("p", reference);
    ZELK::ScopeFrame globals = ZELK::ScopeFrame::createRoot();
    const ZELK::SymbolRef process = globals.addSymbol("P", ZELK::TypeRef::makeProcess(members));
    // An entry for P goes under the table's root, and under that entry member p holds target's
    // index, as a bound reference parameter would.
    Variable* entry = m.parts.table->addConstant(m.parts.root, process, 0);
    m.parts.table->addConstant(entry, members.symbolAt(0), m.global("target")->getIndex());
    const ExprNode member =
        ExprNode::makeMemberAccess(at, ExprNode::makeIdentifier(at, process), 0, reference);
    // Reading P.p follows the index p holds and yields target's value 6, not the index itself.
    EXPECT_EQ(m.compiler->compileValue(member)->evaluate(m.state.get()), 6);
}

} // namespace
