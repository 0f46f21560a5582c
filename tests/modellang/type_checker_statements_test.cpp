/*
 * Tests how the type checker handles statements in function bodies. Each test appends statements
 * to the fixture's functions, runs checkSystem, and compares the reports with an expected list, in
 * order. A report made for a statement gives the declaration path and the position of the
 * expression it names. The fixture starts every test with the same globals: two clocks x and y, an
 * integer i in 0..10 and a bool b. It also makes a void function vf and a function f that returns
 * an integer in 0..10.
 */
#include "type_checker_fixture.h"

#include "modellang/statement.h"
#include "modellang/type_checker.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace ZELK::test {
namespace {

// The path that every statement report carries, so at() can build expected reports without
// repeating it.
const std::string DECLARATION = "/nta/declaration";

// Fixture that builds the globals and functions shared by the statement tests, plus helpers that
// wrap expressions into owned statements and expected reports.
class TypeCheckerStatements : public CheckerFixture {
  public:
    // Global symbols made in the constructor: x and y are clocks, i is a bounded integer and b is
    // a bool. The tests use their types to choose which expressions are refused.
    SymbolRef x, y, i, b;
    // Non-owning pointer to the function that returns 0..10. Most tests append their statements to
    // its body.
    FunctionRecord* f = nullptr;
    // Non-owning pointer to the void function. It serves as a call target with no value and as a
    // body whose return value has no integer type.
    FunctionRecord* vf = nullptr;

    // Globals and functions are declared before any test body runs, so each statement under test
    // can refer to them.
    TypeCheckerStatements() {
        x = global("x", BASE_CLOCK);
        y = global("y", BASE_CLOCK);
        i = global("i", range(0, 10));
        b = global("b", BASE_BOOL);
        vf = function("vf", {}, BASE_VOID);
        f = function("f", {}, range(0, 10));
    }

    // Wraps an expression into an owned statement for constructors that take a
    // std::unique_ptr<Statement> body.
    static std::unique_ptr<Statement> statement(const ExprNode& e) {
        return std::make_unique<ExprStatement>(e);
    }
    static std::unique_ptr<Statement> empty() { return std::make_unique<EmptyStatement>(); }

    // Expected report for an expression in a statement, placed at the expression's own position.
    // The using-declaration below keeps the base class's at() overloads visible, because declaring
    // this one hides them.
    Report at(const char* message, const ExprNode& e) const {
        return {message, DECLARATION, e.getPosition()};
    }
    using CheckerFixture::at;
};

// The clock comparison x < y and the bare clock x are both refused as conditions. The assignment i
// = 2 and the bool b pass, so only two reports are expected.
TEST_F(TypeCheckerStatements, ConditionsMustBeIntegers) {
    ExprNode clocks = binary(EXPR_LESS, id(x), id(y));
    append(f, new WhileStatement(clocks, empty()));
    append(f, new WhileStatement(assign(id(i), num(2)), empty()));
    ExprNode ifCondition = id(x);
    append(f, new IfStatement(ifCondition, empty(), empty()));
    append(f, new IfStatement(id(b), empty()));
    checkSystem();
    EXPECT_EQ(reports(), (std::vector<Report>{at("Boolean expected here", clocks),
                                              at("Boolean expected here", ifCondition)}));
}

// A comparison whose result is thrown away and a bare channel are refused. A call to vf, an
// assignment and a return with no value in f are accepted.
TEST_F(TypeCheckerStatements, ExpressionStatements) {
    ExprNode comparison = binary(EXPR_LESS, id(x), num(5));
    append(f, new ExprStatement(comparison));
    append(f, new ExprStatement(call(vf->symbol, {})));
    append(f, new ExprStatement(assign(id(x), num(0))));
    ExprNode channel = id(global("c", BASE_CHANNEL));
    append(f, new ExprStatement(channel));
    append(f, new ReturnStatement());
    checkSystem();
    EXPECT_EQ(reports(), (std::vector<Report>{at("Invalid expression in function", comparison),
                                              at("Invalid expression in function", channel)}));
}

// Although the body comes first in the source, the condition y is reported before the x * 2 inside
// the body.
TEST_F(TypeCheckerStatements, DoWhileReportsItsConditionBeforeItsBody) {
    ExprNode inBody = binary(EXPR_MUL, id(x), num(2));
    ExprNode condition = id(y);
    append(f, new DoWhileStatement(statement(inBody), condition));
    checkSystem();
    EXPECT_EQ(reports(), (std::vector<Report>{at("Boolean expected here", condition),
                                              at("Invalid operands to binary operator", inBody)}));
}

// Each of the three header expressions is checked on its own terms. The init x * 2 has bad
// operands, the condition x - y is not boolean, and the step x < 1 has no effect. The body's b++
// needs an integer.
TEST_F(TypeCheckerStatements, ForChecksEachPartAndTheBody) {
    ExprNode init = binary(EXPR_MUL, id(x), num(2));
    ExprNode cond = binary(EXPR_SUB, id(x), id(y));
    ExprNode step = binary(EXPR_LESS, id(x), num(1));
    ExprNode inBody = unary(EXPR_POST_INC, id(b));
    append(f, new ForStatement(init, cond, step, statement(inBody)));
    // Omitted parts are not looked at.
    append(f, new ForStatement(ExprNode(), ExprNode(), ExprNode(), empty()));
    // The second for statement, whose parts are all empty, adds no reports.
    checkSystem();
    EXPECT_EQ(reports(), (std::vector<Report>{at("Invalid operands to binary operator", init),
                                              at("Boolean expected here", cond),
                                              at("Invalid expression in function", step),
                                              at("Argument must be an integer value", inBody)}));
}

// Return values get types but are not compared with the declared return type. vf returns a clock
// value and f also returns nothing, and neither is reported. The types are still recorded: i + 1
// is int and x + 1 is clock.
TEST_F(TypeCheckerStatements, ReturnValuesAreTypedButNotCompared) {
    ExprNode value = binary(EXPR_ADD, id(i), num(1));
    append(f, new ReturnStatement(value));
    append(f, new ReturnStatement());
    ExprNode clockValue = binary(EXPR_ADD, id(x), num(1));
    append(vf, new ReturnStatement(clockValue));
    checkSystem();
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(value.getType().hasBase(BASE_INT));
    EXPECT_TRUE(clockValue.getType().hasBase(BASE_CLOCK));
}

TEST_F(TypeCheckerStatements, LocalDeclarations) {
    // Not required to be constant: a local may start from a global.
    SymbolRef fromGlobal = local(f, "l1", range(0, 10), id(i));
    // A plain number cannot initialise an array of two integers.
    ExprNode refused = num(4);
    local(f, "l2", arrayOf(2, plainInt()), refused);
    // The range 5..3 has its lower bound above its upper, so both bounds get a report.
    ExprNode lower = num(5), upper = num(3);
    local(f, "l3", range(lower, upper));
    // The list {1, 0} is accepted for a bool array. The checks after checkSystem show that it
    // stays a list and takes the variable's own type.
    SymbolRef normalised = local(f, "l4", arrayOf(2, BASE_BOOL), list(std::vector<int>{1, 0}));
    // Placed after the locals, so the expected list also shows that checking reaches the
    // statements once the declarations have been reported.
    ExprNode afterwards = binary(EXPR_LESS, id(x), num(1));
    append(f, new ExprStatement(afterwards));
    checkSystem();
    EXPECT_EQ(reports(), (std::vector<Report>{at("Invalid array initialiser", refused),
                                              at("Invalid integer range", lower),
                                              at("Invalid integer range", upper),
                                              at("Invalid expression in function", afterwards)}));
    // A symbol's user data holds its VariableRecord, which holds the checked initialiser.
    auto* record = static_cast<VariableRecord*>(normalised.getUserData());
    EXPECT_EQ(record->init.getKind(), EXPR_LIST);
    EXPECT_TRUE(record->init.getType() == normalised.getType());
    // The initialiser that reads the global i keeps its identifier form.
    EXPECT_EQ(static_cast<VariableRecord*>(fromGlobal.getUserData())->init.getKind(), EXPR_IDENT);
    // A refused local keeps its initialiser as written.
    auto refusedRecord = std::next(f->locals.begin());
    EXPECT_TRUE(refusedRecord->init.isSameNode(refused));
}

TEST_F(TypeCheckerStatements, NestedBlocksLoopsAndSwitches) {
    // The block gets a child scope of f's body, and its local n is defined in that scope.
    ScopeFrame inner = ScopeFrame::createChild(f->body->frame);
    auto* block = new BlockStatement(inner);
    ExprNode innerInit = num(20);
    system.defineLocalVariable(*f, inner, range(0, 10), "n", innerInit);
    ExprNode inBlock = unary(EXPR_NEGATE, id(x));
    block->appendStatement(statement(inBlock));
    append(f, block);

    ScopeFrame loopFrame = ScopeFrame::createChild(f->body->frame);
    ExprNode loopLower = num(9), loopUpper = num(1);
    // The loop variable's range bounds are checked like a local's, so 9..1 reports both bounds.
    SymbolRef loopVariable = loopFrame.addSymbol("k", range(loopLower, loopUpper));
    ExprNode inLoop = unary(EXPR_LNOT, id(y));
    append(f, new IterationStatement(loopVariable, loopFrame, statement(inLoop)));

    ExprNode switchValue = binary(EXPR_MUL, id(x), id(y));
    // Each switch, case and default gets its own child frame of f's body.
    auto* sw = new SwitchStatement(ScopeFrame::createChild(f->body->frame), switchValue);
    ExprNode caseValue = unary(EXPR_RATE, id(x));
    auto* cs = new CaseStatement(ScopeFrame::createChild(f->body->frame), caseValue);
    ExprNode inCase = binary(EXPR_LESS, id(x), num(2));
    cs->appendStatement(statement(inCase));
    // Ownership of the case and the default passes to the switch through unique_ptr, and the
    // switch is handed to f by append.
    sw->appendStatement(std::unique_ptr<Statement>(cs));
    auto* df = new DefaultStatement(ScopeFrame::createChild(f->body->frame));
    df->appendStatement(std::make_unique<BreakStatement>());
    df->appendStatement(std::make_unique<ContinueStatement>());
    sw->appendStatement(std::unique_ptr<Statement>(df));
    append(f, sw);
    checkSystem();
    EXPECT_EQ(reports(),
              (std::vector<Report>{
                  at("Initialiser is out of range", innerInit),
                  at("Invalid operation for type", inBlock), at("Invalid integer range", loopLower),
                  at("Invalid integer range", loopUpper), at("Invalid operation for type", inLoop),
                  at("Invalid operands to binary operator", switchValue),
                  at("Rate expressions are not supported", caseValue),
                  at("Invalid expression in function", inCase)}));
}

// Statements are visited directly, without checkSystem, and each accept answers 0. Only x < 1
// makes a message. f's body is empty in this test, so visiting it adds nothing.
TEST_F(TypeCheckerStatements, EveryVisitAnswersZero) {
    TypeChecker checker(&system, &errors);
    ExprStatement expression(binary(EXPR_LESS, id(x), num(1)));
    EmptyStatement nothing;
    ReturnStatement ret(id(i));
    BreakStatement brk;
    ContinueStatement cont;
    EXPECT_EQ(expression.accept(&checker), 0);
    EXPECT_EQ(nothing.accept(&checker), 0);
    EXPECT_EQ(ret.accept(&checker), 0);
    EXPECT_EQ(brk.accept(&checker), 0);
    EXPECT_EQ(cont.accept(&checker), 0);
    EXPECT_EQ(f->body->accept(&checker), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"Invalid expression in function"});
}

} // namespace
} // namespace ZELK::test
