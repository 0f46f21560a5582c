// Expressions, their precedence and the queries.

#include "grammar_expression_shape.h"
#include "grammar_recording_builder.h"

#include "modellang/grammar/parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using grammar_test::Calls;
using grammar_test::expectParsed;
using grammar_test::Parsed;
using grammar_test::parseModel;
using grammar_test::parseQueries;
using grammar_test::RecordingBuilder;
using ZELK::PART_EXPRESSION;
using ZELK::SourcePosition;

std::string shapeOf(const std::string& text) {
    Parsed parsed = parseModel(text, PART_EXPRESSION);
    EXPECT_EQ(parsed.result, 0) << text;
    // The message after "<<" is only evaluated when the check fails, so front() is read only on a
    // non-empty list.
    EXPECT_TRUE(parsed.errors.empty()) << text << ": " << parsed.errors.front();
    return grammar_test::expressionShape(parsed.calls);
}

// Calls come in postfix order, operands before their operation: "a ? b : c ? d : e" ends with both
// applyInlineIf calls, the inner one for c ? d : e first. "not" records the same applyUnary(30) as
// "!", addCallArgument carries the zero-based argument index and endCall the count.
TEST(GrammarExpressions, GoldenCallSequences) {
    struct Case {
        const char* text;
        Calls calls;
    };
    const Case cases[] = {
        {"a - -b", {"pushIdentifier(a)", "pushIdentifier(b)", "applyUnary(1)", "applyBinary(1)"}},
        {"+a", {"pushIdentifier(a)", "applyUnary(0)"}},
        {"!a", {"pushIdentifier(a)", "applyUnary(30)"}},
        {"x = y = 3",
         {"pushIdentifier(x)", "pushIdentifier(y)", "pushNumber(3)", "applyAssignment(40)",
          "applyAssignment(40)"}},
        {"a ? b : c ? d : e",
         {"pushIdentifier(a)", "pushIdentifier(b)", "pushIdentifier(c)", "pushIdentifier(d)",
          "pushIdentifier(e)", "applyInlineIf()", "applyInlineIf()"}},
        {"f(1, 2, 3)",
         {"beginCall(f)", "pushNumber(1)", "addCallArgument(0)", "pushNumber(2)",
          "addCallArgument(1)", "pushNumber(3)", "addCallArgument(2)", "endCall(3)"}},
        {"f()", {"beginCall(f)", "endCall(0)"}},
        {"a[i].x'",
         {"pushIdentifier(a)", "pushIdentifier(i)", "applyIndex()", "applyMemberAccess(x)",
          "applyUnary(14)"}},
        // "deadlock" is a query keyword: in model text it is the name "_deadlock".
        {"true && false || deadlock",
         {"pushTrue()", "pushFalse()", "applyBinary(10)", "pushIdentifier(_deadlock)",
          "applyBinary(11)"}},
        {"x++ + ++y - z-- - --w",
         {"pushIdentifier(x)", "applyPostIncrement()", "pushIdentifier(y)", "applyPreIncrement()",
          "applyBinary(0)", "pushIdentifier(z)", "applyPostDecrement()", "applyBinary(1)",
          "pushIdentifier(w)", "applyPreDecrement()", "applyBinary(1)"}},
        {"not a", {"pushIdentifier(a)", "applyUnary(30)"}},
    };
    for (const Case& c : cases) {
        expectParsed(parseModel(c.text, PART_EXPRESSION), c.text, c.calls, {});
    }
}

// The word forms "and" and "or" give the same kinds as "&&" and "||", and ":=" the same as "=".
TEST(GrammarExpressions, EveryBinaryAndAssignmentKind) {
    struct Case {
        const char* op;
        const char* call;
    };
    const Case cases[] = {
        {"+", "applyBinary(0)"},        {"-", "applyBinary(1)"},
        {"*", "applyBinary(2)"},        {"/", "applyBinary(3)"},
        {"%", "applyBinary(4)"},        {"&", "applyBinary(5)"},
        {"|", "applyBinary(6)"},        {"^", "applyBinary(7)"},
        {"<<", "applyBinary(8)"},       {">>", "applyBinary(9)"},
        {"&&", "applyBinary(10)"},      {"and", "applyBinary(10)"},
        {"||", "applyBinary(11)"},      {"or", "applyBinary(11)"},
        {"<?", "applyBinary(12)"},      {">?", "applyBinary(13)"},
        {"<", "applyBinary(20)"},       {"<=", "applyBinary(21)"},
        {"==", "applyBinary(22)"},      {"!=", "applyBinary(23)"},
        {">=", "applyBinary(24)"},      {">", "applyBinary(25)"},
        {"=", "applyAssignment(40)"},   {":=", "applyAssignment(40)"},
        {"+=", "applyAssignment(41)"},  {"-=", "applyAssignment(42)"},
        {"/=", "applyAssignment(43)"},  {"%=", "applyAssignment(44)"},
        {"*=", "applyAssignment(45)"},  {"&=", "applyAssignment(46)"},
        {"|=", "applyAssignment(47)"},  {"^=", "applyAssignment(48)"},
        {"<<=", "applyAssignment(49)"}, {">>=", "applyAssignment(50)"},
    };
    for (const Case& c : cases) {
        Parsed parsed = parseModel(std::string("a ") + c.op + " b", PART_EXPRESSION);
        EXPECT_EQ(parsed.calls, (Calls{"pushIdentifier(a)", "pushIdentifier(b)", c.call})) << c.op;
    }
}

// Shapes come from ExpressionShape, so every operation gets its own parentheses, and "imply" has
// no call of its own, showing as (!a) || b. "=" binds tighter than "and" but looser than "||", and
// the conditional lies between them: "a = b ? c : d" assigns the conditional, while "a ? b : c =
// d" assigns to it.
TEST(GrammarExpressions, PrecedenceAndAssociativity) {
    struct Case {
        const char* text;
        const char* shape;
    };
    const Case cases[] = {
        {"a = b and c", "((a = b) && c)"},
        {"not a = b", "(!(a = b))"},
        {"a imply b or c", "(((!a) || b) || c)"},
        {"a or b imply c", "((!(a || b)) || c)"},
        {"a or b and c", "(a || (b && c))"},
        {"not a and b", "((!a) && b)"},
        {"a = b || c", "(a = (b || c))"},
        {"a = b ? c : d", "(a = (b ? c : d))"},
        {"a ? b : c = d", "((a ? b : c) = d)"},
        {"a || b && c | d ^ e & f == g < h <? i << j + k * l",
         "(a || (b && (c | (d ^ (e & (f == (g < (h <? (i << (j + (k * l)))))))))))"},
        {"a - b - c", "((a - b) - c)"},
        {"a = b += c", "(a = (b += c))"},
        {"-a[i]", "(-a[i])"},
        {"++a++", "(++(a++))"},
        {"!a.f'", "(!((a.f)'))"},
        {"a < b == c > d", "((a < b) == (c > d))"},
        {"a >? b << c", "(a >? (b << c))"},
        {"(a + b) * c", "((a + b) * c)"},
        {"f(a, b = c)[0]", "f(a, (b = c))[0]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shapeOf(c.text), c.shape) << c.text;
}

// Binary operators by level (higher binds tighter); assignments associate to
// the right, the rest to the left.
struct Operator {
    const char* text;
    // Only the order of levels matters, since climb does nothing but compare them.
    int level;
    // The right operand of a right-associative operator may hold the same level again.
    bool right;
    const char* shown; // as the shape prints it
};

// Every random chain is compared with the parser, so a level that disagrees with the grammar fails
// there; "<" and ">=" sit one level above "==" and "!=".
const Operator OPERATORS[] = {
    {"or", 2, false, "||"},  {"imply", 2, false, "imply"}, {"and", 3, false, "&&"},
    {"=", 5, true, "="},     {"+=", 5, true, "+="},        {"||", 7, false, "||"},
    {"&&", 8, false, "&&"},  {"|", 9, false, "|"},         {"^", 10, false, "^"},
    {"&", 11, false, "&"},   {"==", 12, false, "=="},      {"!=", 12, false, "!="},
    {"<", 13, false, "<"},   {">=", 13, false, ">="},      {"<?", 14, false, "<?"},
    {">?", 14, false, ">?"}, {"<<", 15, false, "<<"},      {">>", 15, false, ">>"},
    {"+", 16, false, "+"},   {"-", 16, false, "-"},        {"*", 17, false, "*"},
    {"/", 17, false, "/"},   {"%", 17, false, "%"},
};

// "imply" becomes (!left) || right, matching the unary and binary calls the parser records for it.
std::string combine(const Operator& op, const std::string& left, const std::string& right) {
    if (std::string(op.text) == "imply")
        return "((!" + left + ") || " + right + ")";
    return "(" + left + " " + op.shown + " " + right + ")";
}

// Precedence climbing over operands and operators, written from the table.
std::string climb(const std::vector<std::string>& operands, const std::vector<const Operator*>& ops,
                  std::size_t& next, int minLevel) {
    // operands and ops share the index next: operator i sits between operand i and i+1, so after
    // ++next, operands[next] is that operator's right operand.
    std::string left = operands[next];
    // Operators below minLevel are left to an outer call. Left-associative operators ask the
    // recursion for one level higher, so an equal operator returns to this loop: in "v0 - v1 - v2"
    // the inner call stops at the second "-" with v1, giving ((v0 - v1) - v2). For "=" it asks for
    // the same level, so "a = b += c" nests to the right.
    while (next < ops.size() && ops[next]->level >= minLevel) {
        const Operator* op = ops[next];
        ++next;
        std::string right = climb(operands, ops, next, op->right ? op->level : op->level + 1);
        left = combine(*op, left, right);
    }
    return left;
}

TEST(GrammarExpressions, RandomOperatorChainsFollowTheTable) {
    // The fixed seed repeats the same 400 chains on every run with one standard library;
    // uniform_int_distribution's output is not fixed across library implementations.
    std::mt19937 random(4141);
    std::uniform_int_distribution<std::size_t> pickOp(0, std::size(OPERATORS) - 1);
    // 1 to 7 operators, so 2 to 8 operands named v0 upward in order.
    std::uniform_int_distribution<int> count(1, 7);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> operands;
        std::vector<const Operator*> ops;
        std::string text = "v0";
        operands.push_back("v0");
        for (int n = count(random); n > 0; --n) {
            const Operator* op = &OPERATORS[pickOp(random)];
            ops.push_back(op);
            operands.push_back("v" + std::to_string(operands.size()));
            text += std::string(" ") + op->text + " " + operands.back();
        }
        std::size_t next = 0;
        // minLevel 0 lies below every level in the table, so climb consumes the whole chain.
        std::string expected = climb(operands, ops, next, 0);
        EXPECT_EQ(shapeOf(text), expected) << text;
    }
}

TEST(GrammarExpressions, SpansOfTheCalls) {
    RecordingBuilder builder;
    // "p imply q" records p, applyUnary(30), q and applyBinary(11).
    parseModel("p imply q", PART_EXPRESSION, builder);
    ASSERT_EQ(builder.calls.size(), 4u);
    EXPECT_EQ(builder.calls[1].text, "applyUnary(30)");
    // The negation built for "imply" takes the span of p only, while the final call covers all
    // nine characters, stored with end column 10.
    EXPECT_EQ(builder.calls[1].position, (SourcePosition{1, 1, 1, 2}));
    EXPECT_EQ(builder.calls[3].position, (SourcePosition{1, 1, 1, 10}));

    RecordingBuilder call;
    parseModel("f(1,\n  x)", PART_EXPRESSION, call);
    EXPECT_EQ(call.positionOf("beginCall(f)"), (SourcePosition{1, 1, 1, 3}));
    EXPECT_EQ(call.positionOf("addCallArgument(1)"), (SourcePosition{2, 3, 2, 4}));
    EXPECT_EQ(call.positionOf("endCall(2)"), (SourcePosition{1, 1, 2, 5}));
    EXPECT_EQ(call.positionMismatches, 0);
}

// A missing call argument is recorded as pushFalse(), so the call still ends with two arguments;
// "f(;)" closes the call with none and the parse goes on to "+ 1". Each recovery adds a specific
// message at the span of the generic one.
TEST(GrammarExpressions, ErrorProductionsKeepTheStackUsable) {
    struct Case {
        const char* text;
        Calls calls;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"f(1,)",
         {"beginCall(f)", "pushNumber(1)", "addCallArgument(0)", "pushFalse()",
          "addCallArgument(1)", "endCall(2)"},
         {"syntax error, unexpected ')' @ 1.5-1.6",
          "one more argument expression expected @ 1.5-1.6"}},
        {"f(;) + 1",
         {"beginCall(f)", "endCall(0)", "pushNumber(1)", "applyBinary(0)"},
         {"syntax error, unexpected ';' @ 1.3-1.4", "argument expression list expected @ 1.3-1.4"}},
        {"a[] + 1",
         {"pushIdentifier(a)", "pushFalse()", "pushNumber(1)", "applyBinary(0)"},
         {"syntax error, unexpected ']' @ 1.3-1.4", "expression expected @ 1.3-1.4"}},
        {"(;)",
         {"pushFalse()"},
         {"syntax error, unexpected ';' @ 1.2-1.3", "expression expected @ 1.2-1.3"}},
    };
    for (const Case& c : cases) {
        expectParsed(parseModel(c.text, PART_EXPRESSION), c.text, c.calls, c.errors);
    }
}

TEST(GrammarExpressions, BuilderTypeExceptionsAreEnteredAtTheSpan) {
    RecordingBuilder builder;
    // raiseTypeExceptionOn makes the builder throw a TypeException from applyBinary. The parser
    // enters each one as an error at that operation's span and goes on, so both calls are still
    // recorded and the result is 0. "b * c" covers columns 5 to 9, the sum the whole text.
    builder.raiseTypeExceptionOn = "applyBinary";
    Parsed parsed = parseModel("a + b * c", PART_EXPRESSION, builder);
    EXPECT_EQ(parsed.result, 0);
    EXPECT_EQ(parsed.calls, (Calls{"pushIdentifier(a)", "pushIdentifier(b)", "pushIdentifier(c)",
                                   "applyBinary(2)", "applyBinary(0)"}));
    EXPECT_EQ(parsed.errors, (std::vector<std::string>{"refused applyBinary @ 1.5-1.10",
                                                       "refused applyBinary @ 1.1-1.10"}));
}

TEST(GrammarQueries, QuantifiersLeadsToAndQuit) {
    struct Case {
        const char* text;
        int result;
        Calls calls;
    };
    const Case cases[] = {
        {"E<> p", 0, {"pushIdentifier(p)", "addProperty(60,1)"}},
        {"E[] p", 0, {"pushIdentifier(p)", "addProperty(61,1)"}},
        {"A<> p", 0, {"pushIdentifier(p)", "addProperty(62,1)"}},
        {"A[] p", 0, {"pushIdentifier(p)", "addProperty(63,1)"}},
        {"p --> q", 0, {"pushIdentifier(p)", "pushIdentifier(q)", "addProperty(64,1)"}},
        {"E<> p\nA[] q",
         0,
         {"pushIdentifier(p)", "addProperty(60,1)", "pushIdentifier(q)", "addProperty(63,2)"}},
        {"\n\n\n", 0, {}},
        {"", 0, {}},
        {"quit", 0, {"handleQuit()"}},
        {"\nA[] deadlock or x\n",
         0,
         {"pushDeadlock()", "pushIdentifier(x)", "applyBinary(11)", "addProperty(63,2)"}},
        {"A[] for", 0, {"pushIdentifier(_for)", "addProperty(63,1)"}},
    };
    for (const Case& c : cases) {
        Parsed parsed = parseQueries(c.text);
        EXPECT_EQ(parsed.result, c.result) << c.text;
        EXPECT_EQ(parsed.calls, c.calls) << c.text;
        EXPECT_TRUE(parsed.errors.empty()) << c.text;
    }
}

TEST(GrammarQueries, SyntaxErrors) {
    Parsed arrow = parseQueries("E<> p\n\nA[] q --> r");
    EXPECT_EQ(arrow.calls, (Calls{"pushIdentifier(p)", "addProperty(60,1)", "pushIdentifier(q)",
                                  "addProperty(63,3)"}));
    EXPECT_EQ(arrow.errors, (std::vector<std::string>{
                                "syntax error, unexpected T_LEADSTO, expecting $end @ 3.7-3.10"}));
    EXPECT_EQ(arrow.result, -1);

    Parsed open = parseQueries("E<> (");
    EXPECT_EQ(open.result, -1);
    // The $end after "(" has an empty span at column 6.
    EXPECT_EQ(open.errors, (std::vector<std::string>{"syntax error, unexpected $end @ 1.6-1.6"}));

    Parsed newline = parseQueries("E<> (\nx)");
    EXPECT_EQ(newline.errors.front(), "syntax error, unexpected '\\n' @ 1.6-2.1");

    Parsed twoOnALine = parseQueries("E<> p q");
    // Two expressions on one line fail the parse.
    EXPECT_EQ(twoOnALine.result, -1);
}

TEST(GrammarQueries, PropertyCallsAreNotGuarded) {
    RecordingBuilder builder;
    builder.raiseTypeExceptionOn = "addProperty";
    ZELK::ErrorCollector collector;
    // A TypeException from addProperty leaves parsePropertyText instead of becoming an error
    // entry, unlike applyBinary in the expression test, and nothing reaches the collector.
    EXPECT_THROW(ZELK::parsePropertyText("E<> p", &builder, &collector), ZELK::TypeException);
    EXPECT_FALSE(collector.hasErrors());
    // The buffer of the failed parse is gone and the next parse starts clean.
    Parsed next = parseQueries("A[] q");
    EXPECT_EQ(next.calls, (Calls{"pushIdentifier(q)", "addProperty(63,1)"}));

    RecordingBuilder quitting;
    quitting.raiseLogicErrorOn = "handleQuit";
    // A std::logic_error from handleQuit leaves the parse as well.
    EXPECT_THROW(ZELK::parsePropertyText("quit", &quitting, &collector), std::logic_error);
    // No position is set for them: they keep the span of the last guarded call.
    RecordingBuilder positions;
    parseQueries("A[] a + b", positions);
    EXPECT_EQ(positions.calls.back().text, "addProperty(63,1)");
    // "a + b" runs from column 5 to 9, so the property carries the applyBinary span 5-10 rather
    // than a span starting at "A[]".
    EXPECT_EQ(positions.calls.back().position, (SourcePosition{1, 5, 1, 10}));
}

} // namespace
