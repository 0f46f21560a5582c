// Call sequences of the expression builder: the trees, types and messages they
// produce and the stack they leave.
#include "builder_test_support.h"

#include "modellang/error_collector.h"
#include "modellang/exceptions.h"
#include "modellang/expr_kind.h"
#include "modellang/expression_builder.h"
#include "modellang/not_supported_exception.h"
#include "modellang/timed_automata_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ZELK {
namespace {

using test::errorMessages;
using test::runAsGrammar;
using test::tree;

// Turns a type's base into a readable word by comparing getBase() with TypeRef(BaseType{i}) for
// each i below BASE_TYPE_COUNT, so the expected bases in the cases can be written as text. A null
// type is reported as "null" before any comparison, and a base that matches no index yields "?".
std::string baseName(const TypeRef& t) {
    // Entry i is the name reported for BaseType value i, so this table's order has to follow the
    // order of the BaseType values.
    static const char* const names[] = {"unknown",  "void",    "clock",     "int",      "bool",
                                        "location", "channel", "template",  "instance", "function",
                                        "array",    "record",  "process",   "typename", "invariant",
                                        "guard",    "diff",    "constraint"};
    if (t.isNull()) {
        return "null";
    }
    for (int i = 0; i < BASE_TYPE_COUNT; ++i) {
        if (t.getBase() == TypeRef(BaseType{i})) {
            return names[i];
        }
    }
    return "?";
}

// Builds a constant node with no source position. The fixture uses it for integer bounds and the
// array size, and the placeholder test uses it for the marker value 99.
ExprNode constant(int v) {
    return ExprNode::makeConstant(NO_POSITION, v);
}

// A builder whose scope can be moved into a template, as derived builders do.
class ScopedBuilder : public ExpressionBuilder {
  public:
    using ExpressionBuilder::ExpressionBuilder;
    // Replaces the builder's scope with the given frame. Later lookups such as isLocationName and
    // isTypeName then resolve in this frame.
    void enter(const ScopeFrame& frame) { scope = frame; }
};

// A small model: x int[0,10], a int[3] array, r a record {f, g}, c clock,
// ch channel, fun a function (int, int) -> int[0,5], the type name T, the
// template Tmpl with location idle and the process P of it.
class ExpressionBuilderTest : public ::testing::Test {
  protected:
    // Defines the model in the global declarations and keeps xType, elementType, fType and
    // returnType. Tests then compare provisional types with these very objects. The error
    // collector is attached last, so every guarded call reports into errors.
    ExpressionBuilderTest() {
        declarations_t& g = system.globalDeclarations();
        xType = TypeRef::makeInteger(constant(0), constant(10));
        system.defineVariable(g, xType, "x", ExprNode());
        elementType = TypeRef::makeInteger(constant(0), constant(3));
        system.defineVariable(g, TypeRef::makeArray(constant(3), elementType), "a", ExprNode());
        // The record's fields live in their own root frame, filled with f and then g. Member
        // access on r resolves names here and not in the globals.
        ScopeFrame fields = ScopeFrame::createRoot();
        fType = TypeRef(BASE_INT);
        fields.addSymbol("f", fType);
        fields.addSymbol("g", TypeRef(BASE_BOOL));
        system.defineVariable(g, TypeRef::makeRecord(fields), "r", ExprNode());
        system.defineVariable(g, TypeRef(BASE_CLOCK), "c", ExprNode());
        system.defineVariable(g, TypeRef(BASE_CHANNEL), "ch", ExprNode());
        ScopeFrame params = ScopeFrame::createRoot();
        params.addSymbol("p", TypeRef(BASE_INT));
        params.addSymbol("q", TypeRef(BASE_INT));
        returnType = TypeRef::makeInteger(constant(0), constant(5));
        FunctionRecord* function = nullptr;
        g.defineFunction(TypeRef::makeFunction(params, returnType), "fun", function);
        // T is added straight to the global frame as a type name wrapping int. That is why
        // isTypeName("T") holds and why pushing T as a value is reported.
        g.frame.addSymbol("T", TypeRef::makeTypeName(TypeRef(BASE_INT)));
        // The template gets its own root frame, and the location idle is defined there rather than
        // among the globals. As a result, isLocationName("idle") is false until the builder enters
        // templ->frame.
        templ = system.defineTemplate("Tmpl", ScopeFrame::createRoot());
        templ->defineLocation("idle", ExprNode());
        // P is an instance of Tmpl registered as a process through its symbol. The cases expect it
        // to be pushable as a value with base process and no message.
        InstanceRecord* instance = system.defineInstance("P", templ);
        SymbolRef process = instance->symbol;
        system.defineProcess(process);
        builder.setErrorCollector(&errors);
    }

    // Runs one call as the grammar does: a TypeException becomes an error.
    void guarded(const std::function<void(ExpressionBuilder&)>& call) {
        // A call that throws keeps whatever the builder pushed before the throw. The sequence then
        // goes on, so each case can still be checked for exactly one expression left.
        runAsGrammar(builder, errors, call);
    }

    std::vector<std::string> messages() const { return errorMessages(errors); }

    // Looks up a name in the global frame. If it does not resolve, the EXPECT records a failure
    // and the test continues with the unresolved s instead of stopping.
    TypeRef typeOf(const char* name) {
        SymbolRef s;
        EXPECT_TRUE(system.globalDeclarations().frame.resolve(name, s));
        return s.getType();
    }

    TimedAutomataSystem system;
    ErrorCollector errors;
    // Members are constructed in declaration order, so system and errors already exist when the
    // builder is given &system.
    ScopedBuilder builder{&system};
    TypeRef xType, elementType, fType, returnType;
    TemplateRecord* templ = nullptr;
};

using Calls = std::vector<std::function<void(ExpressionBuilder&)>>;

// One row of the table test. It holds the builder calls to run in order and what the single
// remaining node must look like.
struct Case {
    const char* title;
    Calls calls;
    const char* tree;                  // of the single expression left
    const char* base;                  // base of its type
    std::vector<std::string> messages; // errors, raised ones included
};

TEST_F(ExpressionBuilderTest, CallSequencesLeaveOneExpression) {
    // The rows show the rules the builder keeps. An unknown name leaves the placeholder 0 of base
    // int plus a message. Unary plus returns its operand unchanged. Arithmetic, comparison,
    // negation and rate results get base unknown. Index, increments, assignments, member access
    // and calls keep the operand's own type: a[1] has base int, but x[1] has base unknown with no
    // message. A failed call of an unknown name drops its arguments and leaves only 0.
    const std::vector<Case> cases = {
        {"false", {CALL(pushFalse())}, "0", "int", {}},
        {"true", {CALL(pushTrue())}, "1", "int", {}},
        {"number", {CALL(pushNumber(-7))}, "-7", "int", {}},
        {"identifier", {CALL(pushIdentifier("x"))}, "x", "int", {}},
        {"unknown identifier",
         {CALL(pushIdentifier("nope"))},
         "0",
         "int",
         {"Unknown identifier: nope"}},
        {"template as value",
         {CALL(pushIdentifier("Tmpl"))},
         "Tmpl",
         "template",
         {"Identifier of this type cannot be referenced in an expression"}},
        {"type name as value",
         {CALL(pushIdentifier("T"))},
         "T",
         "typename",
         {"Identifier of this type cannot be referenced in an expression"}},
        {"function as value",
         {CALL(pushIdentifier("fun"))},
         "fun",
         "function",
         {"Identifier of this type cannot be referenced in an expression"}},
        {"process as value", {CALL(pushIdentifier("P"))}, "P", "process", {}},
        {"clock and channel",
         {CALL(pushIdentifier("c")), CALL(pushIdentifier("ch")), CALL(applyComma())},
         "(523 c ch)",
         "channel",
         {}},
        {"unary plus", {CALL(pushIdentifier("x")), CALL(applyUnary(EXPR_ADD))}, "x", "int", {}},
        {"unary minus",
         {CALL(pushIdentifier("x")), CALL(applyUnary(EXPR_SUB))},
         "(519 x)",
         "unknown",
         {}},
        {"negation",
         {CALL(pushIdentifier("x")), CALL(applyUnary(EXPR_LNOT))},
         "(30 x)",
         "unknown",
         {}},
        {"rate", {CALL(pushIdentifier("c")), CALL(applyUnary(EXPR_RATE))}, "(14 c)", "unknown", {}},
        {"binary",
         {CALL(pushIdentifier("x")), CALL(pushNumber(1)), CALL(applyBinary(EXPR_ADD))},
         "(0 x 1)",
         "unknown",
         {}},
        {"comparison",
         {CALL(pushIdentifier("x")), CALL(pushNumber(1)), CALL(applyBinary(EXPR_LESS_EQ))},
         "(21 x 1)",
         "unknown",
         {}},
        {"index of array",
         {CALL(pushIdentifier("a")), CALL(pushNumber(1)), CALL(applyIndex())},
         "(514 a 1)",
         "int",
         {}},
        {"index of non-array",
         {CALL(pushIdentifier("x")), CALL(pushNumber(1)), CALL(applyIndex())},
         "(514 x 1)",
         "unknown",
         {}},
        {"post increment",
         {CALL(pushIdentifier("x")), CALL(applyPostIncrement())},
         "(515 x)",
         "int",
         {}},
        {"pre increment",
         {CALL(pushIdentifier("x")), CALL(applyPreIncrement())},
         "(516 x)",
         "int",
         {}},
        {"post decrement",
         {CALL(pushIdentifier("x")), CALL(applyPostDecrement())},
         "(517 x)",
         "int",
         {}},
        {"pre decrement",
         {CALL(pushIdentifier("x")), CALL(applyPreDecrement())},
         "(518 x)",
         "int",
         {}},
        {"assignment",
         {CALL(pushIdentifier("x")), CALL(pushNumber(3)), CALL(applyAssignment(EXPR_ASSIGN))},
         "(40 x 3)",
         "int",
         {}},
        {"compound assignment",
         {CALL(pushIdentifier("x")), CALL(pushNumber(3)), CALL(applyAssignment(EXPR_ADD_ASSIGN))},
         "(41 x 3)",
         "int",
         {}},
        {"inline if",
         {CALL(pushIdentifier("x")), CALL(pushIdentifier("r")), CALL(pushIdentifier("c")),
          CALL(applyInlineIf())},
         "(522 x r c)",
         "record",
         {}},
        {"comma",
         {CALL(pushIdentifier("r")), CALL(pushIdentifier("x")), CALL(applyComma())},
         "(523 r x)",
         "int",
         {}},
        {"record field",
         {CALL(pushIdentifier("r")), CALL(applyMemberAccess("g"))},
         "(521:1 r)",
         "bool",
         {}},
        {"not a structure",
         {CALL(pushIdentifier("x")), CALL(applyMemberAccess("f"))},
         "(521:-1 x)",
         "unknown",
         {"This is not a structure"}},
        {"no such member",
         {CALL(pushIdentifier("r")), CALL(applyMemberAccess("h"))},
         "(521:-1 r)",
         "unknown",
         {"r has no member named h"}},
        {"member of an array element",
         {CALL(pushIdentifier("a")), CALL(pushNumber(2)), CALL(applyIndex()),
          CALL(applyMemberAccess("h"))},
         "(521:-1 (514 a 2))",
         "unknown",
         {"This is not a structure"}},
        {"location of a process",
         {CALL(pushIdentifier("P")), CALL(applyMemberAccess("idle"))},
         "(521:0 P)",
         "int",
         {}},
        {"call",
         {CALL(beginCall("fun")), CALL(pushNumber(1)), CALL(addCallArgument(0)),
          CALL(pushNumber(2)), CALL(addCallArgument(1)), CALL(endCall(2))},
         "(527 fun 1 2)",
         "int",
         {}},
        {"call of unknown function",
         {CALL(beginCall("g")), CALL(pushNumber(1)), CALL(pushNumber(2)), CALL(endCall(2))},
         "0",
         "int",
         {"Unknown identifier: g"}},
        {"call of a variable",
         {CALL(beginCall("x")), CALL(pushNumber(1)), CALL(endCall(1))},
         "(527 x 1)",
         "void",
         {}},
        {"deadlock", {CALL(pushDeadlock())}, "deadlock", "constraint", {}},
        {"imply",
         {CALL(pushIdentifier("x")), CALL(applyUnary(EXPR_LNOT)), CALL(pushTrue()),
          CALL(applyBinary(EXPR_LOR))},
         "(11 (30 x) 1)",
         "unknown",
         {}},
        {"leads-to operands",
         {CALL(pushIdentifier("x")), CALL(pushTrue()), CALL(applyBinary(EXPR_LEADS_TO))},
         "(64 x 1)",
         "unknown",
         {}},
    };
    // SCOPED_TRACE tags every failure with the row's title, so the failing row can be found in the
    // output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Both the stack and the collector are cleared per row. Without this, nodes and messages
        // from earlier rows would add up and break the size and message checks.
        builder.getExpressions().clear();
        errors.clear();
        for (const auto& call : c.calls) {
            guarded(call);
        }
        // ASSERT returns from the whole test on the first row with the wrong count, so later rows
        // are not run.
        ASSERT_EQ(builder.getExpressions().size(), 1u);
        const ExprNode top = builder.getExpressions().back();
        EXPECT_EQ(tree(top), c.tree);
        EXPECT_EQ(baseName(top.getType()), c.base);
        EXPECT_EQ(messages(), c.messages);
    }
}

// The type checks use ==, so they pass only when the builder hands back the same TypeRef the
// fixture built. For example, x -= 3 carries xType, the int[0,10], and not a fresh integer type.
TEST_F(ExpressionBuilderTest, ProvisionalTypesAreTheOperandsOwn) {
    guarded(CALL(pushIdentifier("x")));
    EXPECT_TRUE(builder.getExpressions().back().getType() == xType);
    guarded(CALL(pushNumber(3)));
    guarded(CALL(applyAssignment(EXPR_SUB_ASSIGN)));
    EXPECT_TRUE(builder.getExpressions().back().getType() == xType);
    guarded(CALL(pushIdentifier("a")));
    guarded(CALL(pushNumber(0)));
    guarded(CALL(applyIndex()));
    EXPECT_TRUE(builder.getExpressions().back().getType() == elementType);
    guarded(CALL(pushIdentifier("r")));
    guarded(CALL(applyMemberAccess("f")));
    EXPECT_TRUE(builder.getExpressions().back().getType() == fType);
    guarded(CALL(beginCall("fun")));
    // endCall(0) on a two-parameter function still yields a node typed with the declared return
    // type. Any error from the missing arguments is not checked here.
    guarded(CALL(endCall(0)));
    EXPECT_TRUE(builder.getExpressions().back().getType() == returnType);
    // Nothing is cleared between steps, and each sequence reduces to one node: x -= 3, a[0], r.f
    // and fun(). That leaves four.
    EXPECT_EQ(builder.getExpressions().size(), 4u);
}

// Each node takes the position the builder holds when it is created, not one computed from its
// children. Setting 1,1..1,6 before applyBinary gives the product that span, while its operands
// keep the spans set when they were pushed.
TEST_F(ExpressionBuilderTest, NodesCarryTheBuilderPositionNotTheOperands) {
    builder.setPosition(SourcePosition{1, 1, 1, 2});
    guarded(CALL(pushIdentifier("x")));
    builder.setPosition(SourcePosition{1, 5, 1, 6});
    guarded(CALL(pushNumber(2)));
    builder.setPosition(SourcePosition{1, 1, 1, 6});
    guarded(CALL(applyBinary(EXPR_MUL)));
    const ExprNode top = builder.getExpressions().back();
    EXPECT_EQ(top.getPosition(), (SourcePosition{1, 1, 1, 6}));
    EXPECT_EQ(top.subExpression(0).getPosition(), (SourcePosition{1, 1, 1, 2}));
    EXPECT_EQ(top.subExpression(1).getPosition(), (SourcePosition{1, 5, 1, 6}));
}

// Marked makes pushFalse push 99 and is called directly, without a collector or guard, so the
// TypeException reaches EXPECT_THROW. Both nodes left are 99. This shows the placeholder comes
// through the overridable pushFalse both for the unknown identifier and for the unknown call once
// endCall has taken its argument.
TEST_F(ExpressionBuilderTest, UnknownNameLeavesTheDerivedBuildersPlaceholder) {
    struct Marked : ExpressionBuilder {
        using ExpressionBuilder::ExpressionBuilder;
        void pushFalse() override { getExpressions().push_back(constant(99)); }
    } marked(&system);
    EXPECT_THROW(marked.pushIdentifier("nope"), TypeException);
    EXPECT_THROW(marked.beginCall("nope"), TypeException);
    marked.pushNumber(1);
    marked.endCall(1);
    ASSERT_EQ(marked.getExpressions().size(), 2u);
    EXPECT_EQ(tree(marked.getExpressions()[0]), "99");
    EXPECT_EQ(tree(marked.getExpressions()[1]), "99");
}

// The built-in names and the global type name T count as type names, while the variable x and an
// undeclared name do not.
TEST_F(ExpressionBuilderTest, NamesResolveInTheCurrentScope) {
    EXPECT_TRUE(builder.isTypeName("bool"));
    EXPECT_TRUE(builder.isTypeName("int"));
    EXPECT_TRUE(builder.isTypeName("chan"));
    EXPECT_TRUE(builder.isTypeName("clock"));
    EXPECT_TRUE(builder.isTypeName("void"));
    EXPECT_TRUE(builder.isTypeName("T"));
    EXPECT_FALSE(builder.isTypeName("x"));
    EXPECT_FALSE(builder.isTypeName("undeclared"));
    EXPECT_FALSE(builder.isLocationName("idle"));
    builder.enter(templ->frame);
    EXPECT_TRUE(builder.isLocationName("idle"));
    // Built-in type names are still recognized after the scope moves to the template frame.
    EXPECT_TRUE(builder.isTypeName("int"));
    // A location marked committed no longer has the plain location type.
    SymbolRef idle;
    ASSERT_TRUE(templ->frame.resolve("idle", idle));
    // The type is changed through templ->frame after enter, and the test expects the builder to
    // see it. The location check matches the plain location type exactly, so the committed prefix
    // makes it fail.
    idle.setType(idle.getType().withPrefix(true, PREFIX_COMMITTED));
    EXPECT_FALSE(builder.isLocationName("idle"));
    EXPECT_FALSE(builder.isPropertyBuilder());
}

// The node pushed by pushTrue is still the only one after the failed addProperty and handleQuit.
// So neither call changes the stack.
TEST_F(ExpressionBuilderTest, QueriesAreNotSupportedAndQuitDoesNothing) {
    builder.pushTrue();
    EXPECT_THROW(builder.addProperty(EXPR_EXISTS_EVENTUALLY, 1), NotSupportedException);
    builder.handleQuit();
    EXPECT_EQ(builder.getExpressions().size(), 1u);
    EXPECT_THROW(builder.declareVariable("v", 0, false), NotSupportedException);
}

// With no collector, the calls are made directly and must not throw. The member errors are
// skipped, yet the same placeholders are built as in the reported cases.
TEST_F(ExpressionBuilderTest, WithoutCollectorReportsAreSkipped) {
    ScopedBuilder bare(&system);
    bare.pushIdentifier("x");
    bare.applyMemberAccess("f");
    bare.pushIdentifier("r");
    bare.applyMemberAccess("nothing");
    ASSERT_EQ(bare.getExpressions().size(), 2u);
    EXPECT_EQ(tree(bare.getExpressions()[0]), "(521:-1 x)");
    // No setPosition was called, so the node carries the builder's starting position, NO_POSITION.
    EXPECT_EQ(bare.getExpressions()[0].getPosition(), NO_POSITION);
}

// Operators handed fewer operands than they take (only error productions can
// do that) still leave exactly one expression, with placeholders below.
TEST_F(ExpressionBuilderTest, ShortStackStillYieldsOneExpression) {
    // Each row starts from a cleared stack. Messages are neither cleared nor checked here, because
    // only the stack shape matters.
    const std::vector<std::pair<const char*, Calls>> cases = {
        {"binary on empty", {CALL(applyBinary(EXPR_ADD))}},
        {"binary on one", {CALL(pushNumber(1)), CALL(applyBinary(EXPR_ADD))}},
        {"assignment on empty", {CALL(applyAssignment(EXPR_ASSIGN))}},
        {"index on one", {CALL(pushIdentifier("a")), CALL(applyIndex())}},
        {"inline if on one", {CALL(pushTrue()), CALL(applyInlineIf())}},
        {"comma on empty", {CALL(applyComma())}},
        {"unary on empty", {CALL(applyUnary(EXPR_SUB))}},
        {"unary plus on empty", {CALL(applyUnary(EXPR_ADD))}},
        {"increment on empty", {CALL(applyPostIncrement())}},
        {"member on empty", {CALL(applyMemberAccess("f"))}},
        {"call with too few arguments", {CALL(beginCall("fun")), CALL(endCall(3))}},
        {"call without identifier", {CALL(pushNumber(4)), CALL(endCall(0))}},
        {"call of a member placeholder",
         {CALL(pushIdentifier("x")), CALL(applyMemberAccess("f")), CALL(endCall(0))}},
        {"call of a placeholder inside an index",
         {CALL(pushIdentifier("x")), CALL(applyMemberAccess("f")), CALL(pushNumber(0)),
          CALL(applyIndex()), CALL(endCall(0))}},
    };
    for (const auto& [title, calls] : cases) {
        SCOPED_TRACE(title);
        builder.getExpressions().clear();
        for (const auto& call : calls) {
            guarded(call);
        }
        ASSERT_EQ(builder.getExpressions().size(), 1u);
        // A placeholder is a real node, so the remaining expression must not be empty even when
        // operands were missing.
        EXPECT_FALSE(builder.getExpressions().back().isEmpty());
    }
}

// drop(n) removes up to n nodes from the back. drop(0) changes nothing, and drop(2) on three
// leaves the first pushed value, 0. drop(5) on the one remaining node empties the stack instead of
// failing.
TEST(ExprStackTest, DropTakesAtMostWhatTheStackHolds) {
    ExprStack stack;
    for (int i = 0; i < 3; ++i) {
        stack.push_back(ExprNode::makeConstant(NO_POSITION, i));
    }
    stack.drop(0);
    EXPECT_EQ(stack.size(), 3u);
    stack.drop(2);
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack.back().getValue(), 0);
    stack.drop(5);
    EXPECT_TRUE(stack.empty());
}

} // namespace
} // namespace ZELK
