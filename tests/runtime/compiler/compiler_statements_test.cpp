// Function bodies, local declarations and the initialiser program.
#include "modellang/expr_kind.h"
#include "modellang/statement.h"
#include "modellang/wrapping_arithmetic.h"
#include "runtime/model/exceptions.h"
#include "tests/support/compiler_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

using ZELK::ExprNode;

// Runs the step and returns the message of an UnsupportedError it throws, or an empty string when
// the step completes, so callers assert success by comparing with "". Any other exception passes
// through unchanged.
template <class Step>
std::string refusal(Step step) {
    try {
        step();
    } catch (const UnsupportedError& e) {
        return e.what();
    }
    return "";
}

std::string modelRefusal(const std::string& text) {
    // Building the whole model is the step, so a declaration the compiler refuses shows up as the
    // refusal's message instead of ending the test with an exception.
    return refusal([&] { CompilerModel m(text); });
}

TEST(CompilerStatements, IterationsRunOverTheRange) {
    CompilerModel m("int digits() { int s = 0; for (i : int[0, 3]) { s = s * 10 + i + 1; } "
                    "return s; }\n"
                    "int two() { int s = 0; for (i : int[0, 2]) s++; for (j : int[1, 2]) s += "
                    "10; return s; }\n");
    // With i running 0, 1, 2, 3 the body makes s 1, 12, 123 and then 1234, so both bounds of
    // int[0, 3] are visited.
    EXPECT_EQ(m.evaluate("digits()"), 1234);
    Variable* digits = m.global("digits");
    // Children of a function's variable follow declaration order, so the local s is child 0 and
    // the iteration variable i is child 1.
    ASSERT_EQ(digits->getChildCount(), 2) << "the local s, then the iteration variable";
    EXPECT_EQ(digits->getChild(1)->getName(), "i");
    EXPECT_EQ(digits->getChild(1)->getValue(nullptr), 3) << "the loop ends at the upper bound";
    // two() makes s 3 in the first loop (i = 0, 1, 2), then 23 after the second (j = 1, 2), and 24
    // with the + 1; any value a loop left on the stack would change that sum.
    EXPECT_EQ(m.evaluate("two() + 1"), 24) << "each loop leaves the stack as it found it";
}

TEST(CompilerStatements, ListingOfAnIteration) {
    CompilerModel m("int x;\nvoid g() {\n for (i : int[0, 2]) x = i;\n}");
    // The listing prints table indexes rather than names, so the expected text is built from the
    // indexes of x and of i, g's only child.
    const std::string x = std::to_string(m.global("x")->getIndex());
    const std::string i = std::to_string(m.global("g")->getChild(0)->getIndex());
    std::ostringstream out;
    m.parts.program->print(out);
    // The expected code sets i to the lower bound 0, runs x = i under the line marker, adds -2 to
    // i and jumps to the closing push 0; return when the sum is zero (i reached 2), otherwise
    // increments i by 1 and jumps back to the body at 8.
    EXPECT_EQ(out.str(), "0: push " + i + "\n2: push 0\n4: assign\n5: pop\n6: push " + i +
                             "\n8: line 3\n10: push " + x + "\n12: push " + i +
                             "\n14: loadvar\n15: assign\n16: pop\n17: loadvar\n18: push -2\n"
                             "20: plus\n21: jmpz 30\n23: push " +
                             i +
                             "\n25: push 1\n27: increment\n28: jmp 8\n30: push 0\n"
                             "32: return\n");
}

TEST(CompilerStatements, ControlFlow) {
    CompilerModel m("int loops() { int s = 0; int i; for (i = 0; i < 3; i++) s += i;\n"
                    "while (i > 0) { i--; s += 10; }\n"
                    "do { s++; } while (s < 0);\n"
                    "if (s > 100) s = 0; else s = s + 1000;\n"
                    "if (s < 0) return 7;\n"
                    "return s; }\n"
                    "int x;\nint noReturn() { x = 1; }\nint next() { x = 2; return 5; }\n"
                    "void nothing() { }\n");
    // The for loop adds 0 + 1 + 2 and leaves i at 3, the while adds 10 three times (33), the do
    // runs once (34), and the else branch adds 1000, so neither early return fires.
    EXPECT_EQ(m.evaluate("loops()"), 1034);
    EXPECT_EQ(m.evaluate("noReturn()"), 0) << "a body without return returns 0";
    // x = 1 shows that noReturn's implicit return stopped before next(), which would have set x to
    // 2.
    EXPECT_EQ(m.integer("x"), 1) << "and does not run into the next function";
    EXPECT_EQ(m.evaluate("nothing()"), 0);
}

TEST(CompilerStatements, LocalsStartAtTheirDefaultEachCall) {
    CompilerModel m("typedef struct { int a; bool b; } S;\n"
                    "int defaults() { int[1, 5] a; int[-3, 3] b; bool c; return a * 100 + b * 10 "
                    "+ c; }\n"
                    "int again() { int[1, 5] a; a = a + 1; return a; }\n"
                    "int widen() { int[5, 5] a; a = 6; return a; }\n"
                    "int record() { S s = {1, 7}; return s.a * 10 + s.b; }\n"
                    "int list() { bool f[2] = {3, 0}; int g[2] = {4, 5}; return f[0] * 100 + "
                    "f[1] * 10 + g[1]; }\n"
                    "int constant(const int n) { const int k = 3; return n * k; }\n"
                    "int named() { typedef int[0, 3] T; T t = 2; return t; }\n"
                    "bool flag() { bool b = 5; return b; }\n"
                    "bool five() { return 5; }\n");
    // a is int[1, 5], so it starts at its minimum 1 because 0 lies outside; b and c start at 0,
    // giving 1 * 100 + 0 + 0.
    EXPECT_EQ(m.evaluate("defaults()"), 100);
    // Each call resets a to 1 and returns 2, so the sum is 4; a local that kept its value between
    // calls would give 2 + 3.
    EXPECT_EQ(m.evaluate("again() + again()"), 4);
    EXPECT_EQ(m.failure("widen()"), "Assignment to variable a at line 4 is out of range");
    EXPECT_EQ(m.evaluate("record()"), 11) << "a boolean field stores 0 or 1";
    // f[0] stores 1 for the initialiser 3, f[1] is 0 and g[1] is 5, so 100 + 0 + 5.
    EXPECT_EQ(m.evaluate("list()"), 105);
    // -2147483647 * 3 overflows 32 bits, so the expected value comes from the same wrapping
    // multiplication the runtime uses.
    EXPECT_EQ(m.evaluate("constant(-2147483647)"), ZELK::wrapMul(-2147483647, 3))
        << "constants have the full 32-bit range";
    EXPECT_EQ(m.evaluate("named()"), 2) << "a local type name declares nothing";
    EXPECT_EQ(m.evaluate("flag()"), 1);
    EXPECT_EQ(m.evaluate("five() == true"), 1) << "a boolean result is 0 or 1";
}

TEST(CompilerStatements, LocalsThatCannotBeBuiltAreRefused) {
    // An array size or a range bound taken from a const parameter has no value at compile time and
    // is refused. A local channel is refused too.
    EXPECT_EQ(modelRefusal("void f(const int n) { int a[n]; }"),
              "Not supported: n is not a constant at line 1");
    EXPECT_EQ(modelRefusal("void f(const int n) { int[0, n] a; }"),
              "Not supported: n is not a constant at line 1");
    EXPECT_EQ(modelRefusal("void f() { chan c; }"), "Not supported: local channel c");
}

TEST(CompilerStatements, DeepCallChainsGetTheStackTheyNeed) {
    // f0 returns 0 and each fk returns f(k-1)() + 1, so fk returns k through a chain of k nested
    // calls.
    std::string text = "int f0() { return 0; }\n";
    for (int k = 1; k <= 400; ++k) {
        text +=
            "int f" + std::to_string(k) + "() { return f" + std::to_string(k - 1) + "() + 1; }\n";
    }
    CompilerModel m(text);
    EXPECT_EQ(m.evaluate("f300()"), 300);
    // An empty failure message means f400 finished without error, even though 400 nested calls
    // need more than the initial stack.
    EXPECT_EQ(m.failure("f400()"), "");
    EXPECT_EQ(m.evaluate("f400()"), 400);
    // The program's stack size has grown past INITIAL_STACK_SIZE to fit the deepest chain.
    EXPECT_GT(m.parts.program->getStackSize(), Program::INITIAL_STACK_SIZE);
}

TEST(CompilerStatements, InitialisersInDeclarationOrder) {
    CompilerModel m("int x = 5; bool b = 5; int[1, 3] y; const int K = 2;\n"
                    "int arr[3] = {1, K, 3}; struct { int a; bool b; } s = {4, 7};\n"
                    "bool flags[2] = {3, 0}; int[-4, -2] w;\n");
    // Initialisers run in declaration order, so K is already 2 when arr's list reads it.
    m.initialise();
    EXPECT_EQ(m.integer("x"), 5);
    // A boolean global stores 1 for the initialiser 5, and the same rule gives s.b and flags[0]
    // the value 1.
    EXPECT_EQ(m.integer("b"), 1);
    // y and w have no initialiser, so each takes its range minimum: 1 and -4, since 0 lies outside
    // both ranges.
    EXPECT_EQ(m.integer("y"), 1);
    // The constant K is read through value(), not integer().
    EXPECT_EQ(m.value("K"), 2);
    EXPECT_EQ(m.integer("arr[1]"), 2);
    EXPECT_EQ(m.integer("arr[2]"), 3);
    EXPECT_EQ(m.integer("s.a"), 4);
    EXPECT_EQ(m.integer("s.b"), 1);
    EXPECT_EQ(m.integer("flags[0]"), 1);
    EXPECT_EQ(m.integer("flags[1]"), 0);
    EXPECT_EQ(m.integer("w"), -4);
}

// Parameters bound by a process instance, on a hand-made frame.
TEST(CompilerStatements, ParameterArgumentsInitialiseValueParameters) {
    CompilerModel m("int target;");
    ZELK::ScopeFrame frame = ZELK::ScopeFrame::createRoot();
    // k's range [0, 10] decides both its static variable's bounds and the 7 it must accept.
    const ZELK::TypeRef ranged = ZELK::TypeRef::makeInteger(m.parse("0"), m.parse("10"));
    const ZELK::SymbolRef k = frame.addSymbol("k", ranged);
    const ZELK::SymbolRef b = frame.addSymbol("b", ZELK::TypeRef(ZELK::BASE_BOOL));
    const ZELK::SymbolRef r = frame.addSymbol("r", ranged.withPrefix(true, ZELK::PREFIX_REFERENCE));
    Variable* kv = m.parts.table->addStatic(m.parts.root, k, "k", 0, 10);
    Variable* bv = m.parts.table->addStatic(m.parts.root, b, "b", 0, 1);
    // The reference parameter r has no storage of its own: its table entry is a constant holding
    // target's index, so binding it to target should emit nothing.
    m.parts.table->addConstant(m.parts.root, r, m.global("target")->getIndex());
    ZELK::Valuation mapping;
    mapping[k] = m.parse("7");
    mapping[b] = m.parse("5");
    mapping[r] = m.parse("target");
    const int32_t before = m.parts.program->size();
    // Compiles the initialisers for the frame's symbols from the mapping and appends the code
    // after the existing program.
    m.compiler->compileFrameInitialisers(frame, mapping);
    const int32_t entry = m.parts.program->size();
    // Appending push 0; halt ends the run that starts at before once the initialiser code is done.
    m.parts.program->emit(OP_PUSH);
    m.parts.program->emit(0);
    m.parts.program->emit(OP_HALT);
    m.parts.program->run(m.state.get(), before);
    EXPECT_EQ(kv->getValue(nullptr), 7);
    EXPECT_EQ(bv->getValue(nullptr), 1) << "a boolean parameter stores 0 or 1";
    // The code for k and b alone must fit in under 30 words, which holds only if r adds nothing.
    EXPECT_LT(entry - before, 30) << "the reference parameter gets no code";
}

// Statements the front end does not make, in a hand-built function.
class HandBuiltFunction : public ::testing::Test {
  protected:
    // The model declares x. record gets a symbol h of function type returning int and an empty
    // block, which each test fills before calling compile().
    HandBuiltFunction() : m("int x;") {
        frame = ZELK::ScopeFrame::createRoot();
        record.symbol = frame.addSymbol(
            "h", ZELK::TypeRef::makeFunction(ZELK::ScopeFrame::createRoot(), ZELK::BASE_INT));
        record.body = std::make_unique<ZELK::BlockStatement>(ZELK::ScopeFrame::createRoot());
    }
    ZELK::BlockStatement& body() { return *record.body; }
    std::string compile() {
        // Returns the refusal message, or "" once h compiled without a refusal.
        return refusal([&] { m.compiler->compileFunction(record); });
    }
    // Fixed source position for expression nodes built by hand rather than parsed.
    static constexpr ZELK::SourcePosition at{4, 1, 4, 5};

    CompilerModel m;
    ZELK::ScopeFrame frame;
    ZELK::FunctionRecord record;
};

TEST_F(HandBuiltFunction, SwitchAndJumpsAreNotImplemented) {
    body().appendStatement(new ZELK::SwitchStatement(ZELK::ScopeFrame::createRoot(), m.parse("x")));
    // The switch is refused with the line of its parsed expression x. The break, continue and
    // default below carry no position and are refused without one.
    EXPECT_EQ(compile(), "Not implemented at line 1");
    for (int k = 0; k < 3; ++k) {
        // Clearing before each round keeps exactly one statement in the body, so each message
        // belongs to that statement.
        body().statements.clear();
        if (k == 0) {
            body().appendStatement(new ZELK::BreakStatement());
        } else if (k == 1) {
            body().appendStatement(new ZELK::ContinueStatement());
        } else {
            body().appendStatement(new ZELK::DefaultStatement(ZELK::ScopeFrame::createRoot()));
        }
        EXPECT_EQ(compile(), "Not implemented");
    }
}

TEST_F(HandBuiltFunction, EmptyRangesDeclareNothingAndReversedOnesShrink) {
    const ZELK::TypeRef reversed = ZELK::TypeRef::makeInteger(m.parse("5"), m.parse("2"));
    ZELK::ScopeFrame loopFrame = ZELK::ScopeFrame::createRoot();
    const ZELK::SymbolRef i = loopFrame.addSymbol("i", reversed);
    body().appendStatement(new ZELK::IterationStatement(
        i, loopFrame, std::make_unique<ZELK::ExprStatement>(m.parse("x = 1"))));
    const int32_t before = m.parts.program->size();
    const int32_t entries = m.parts.table->size();
    ASSERT_EQ(compile(), "");
    // The empty range [5, 2] gives the loop no code at all: push 0 takes 2 words and return 1, as
    // the listing above shows.
    EXPECT_EQ(m.parts.program->size() - before, 3) << "only the final push 0; return";
    EXPECT_EQ(m.parts.table->size(), entries + 1)
        << "the function's entry only, no iteration variable";

    auto* a = static_cast<StaticVariable*>(
        m.compiler->declareVariable(m.parts.root, reversed, "a", ZELK::SymbolRef()));
    EXPECT_EQ(a->getMinimum(), 5);
    EXPECT_EQ(a->getMaximum(), 5);
    EXPECT_FALSE(a->setValue(nullptr, 6));
}

TEST_F(HandBuiltFunction, ForWithEmptyPartsLoopsUntilReturn) {
    auto loopBody = std::make_unique<ZELK::BlockStatement>(ZELK::ScopeFrame::createRoot());
    loopBody->appendStatement(new ZELK::ExprStatement(m.parse("x++")));
    loopBody->appendStatement(new ZELK::IfStatement(
        m.parse("x >= 4"), std::make_unique<ZELK::ReturnStatement>(m.parse("x * 10"))));
    // With no initialiser, condition or step the loop never ends by itself; only the return inside
    // the body leaves it.
    body().appendStatement(
        new ZELK::ForStatement(ExprNode(), ExprNode(), ExprNode(), std::move(loopBody)));
    ASSERT_EQ(compile(), "");
    // Calling h through a hand-built call node: x rises 1, 2, 3, 4, and at 4 the if returns 4 * 10
    // = 40.
    EXPECT_EQ(m.compiler
                  ->compileValue(ExprNode::makeNary(at, ZELK::EXPR_CALL,
                                                    {ExprNode::makeIdentifier(at, record.symbol)},
                                                    ZELK::TypeRef(ZELK::BASE_INT)))
                  ->evaluate(m.state.get()),
              40);
}

} // namespace
