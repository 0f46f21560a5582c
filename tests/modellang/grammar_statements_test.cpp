// Functions and the statements of their bodies.

#include "grammar_recording_builder.h"

#include "modellang/grammar/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using grammar_test::Calls;
using grammar_test::expectParsed;
using grammar_test::Parsed;
using grammar_test::parseModel;
using grammar_test::RecordingBuilder;
using ZELK::PART_DECLARATIONS;
using ZELK::SourcePosition;

using Errors = std::vector<std::string>;

const char* const FUNCTION_HEAD = "void f() {\n";

// The calls made for the statements of a function body, without those of
// the function itself.
Parsed body(const std::string& statements, RecordingBuilder& builder) {
    Parsed parsed =
        parseModel(std::string(FUNCTION_HEAD) + statements + "\n}", PART_DECLARATIONS, builder);
    // The two calls that "void f()" makes before its body; the check also requires a final
    // endFunction and at least three calls.
    const Calls head{"pushNamedType(0,void,0)", "beginFunction(f,0)"};
    EXPECT_TRUE(parsed.calls.size() >= 3 &&
                Calls(parsed.calls.begin(), parsed.calls.begin() + 2) == head &&
                parsed.calls.back() == "endFunction()")
        << statements;
    // Head and final call are only cut when there are enough calls, so a broken parse returns its
    // calls untouched after the failure has been recorded.
    if (parsed.calls.size() >= 3)
        parsed.calls = Calls(parsed.calls.begin() + 2, parsed.calls.end() - 1);
    return parsed;
}

// For cases that do not inspect positions: a fresh builder is used and discarded.
Parsed body(const std::string& statements) {
    RecordingBuilder builder;
    return body(statements, builder);
}

TEST(GrammarFunctions, DeclarationsAndSpans) {
    RecordingBuilder builder;
    Parsed parsed = parseModel("int f(int x) { return x + 1; }", PART_DECLARATIONS, builder);
    EXPECT_EQ(parsed.calls,
              (Calls{"pushNamedType(0,int,0)", "pushNamedType(0,int,0)", "declareParameter(x,0,0)",
                     "endParameterDeclaration()", "beginFunction(f,1)", "pushIdentifier(x)",
                     "pushNumber(1)", "applyBinary(0)", "addReturn(1)", "endFunction()"}));
    // The spans run from the first character to one past the last: beginFunction starts at "f" in
    // column 5 and ends at 13, just past ")" in column 12; the whole 30-character text ends at 31.
    EXPECT_EQ(builder.positionOf("beginFunction(f,1)"), (SourcePosition{1, 5, 1, 13}));
    EXPECT_EQ(builder.positionOf("endFunction()"), (SourcePosition{1, 1, 1, 31}));
    EXPECT_EQ(builder.positionOf("addReturn(1)"), (SourcePosition{1, 16, 1, 29}));

    // A body with no statements still brackets the function with begin and end calls only.
    Parsed empty = parseModel("void g() { }", PART_DECLARATIONS);
    EXPECT_EQ(empty.calls,
              (Calls{"pushNamedType(0,void,0)", "beginFunction(g,0)", "endFunction()"}));
    EXPECT_TRUE(empty.errors.empty());
}

TEST(GrammarStatements, GoldenCallSequences) {
    struct Case {
        const char* text;
        Calls calls;
    };
    // The nested if shows the else binding to the inner if, which closes first with endIf(1) while
    // the outer one closes with endIf(0); the for head's three expressions are all pushed before
    // beginFor.
    const Case cases[] = {
        {"if (a) b = 1; else b = 2;",
         {"beginIf()", "pushIdentifier(a)", "pushIdentifier(b)", "pushNumber(1)",
          "applyAssignment(40)", "addExpressionStatement()", "beginElse()", "pushIdentifier(b)",
          "pushNumber(2)", "applyAssignment(40)", "addExpressionStatement()", "endIf(1)"}},
        {"if (a) if (b) x++; else y++;",
         {"beginIf()", "pushIdentifier(a)", "beginIf()", "pushIdentifier(b)", "pushIdentifier(x)",
          "applyPostIncrement()", "addExpressionStatement()", "beginElse()", "pushIdentifier(y)",
          "applyPostIncrement()", "addExpressionStatement()", "endIf(1)", "endIf(0)"}},
        {"while (i < 3) i++;",
         {"beginWhile()", "pushIdentifier(i)", "pushNumber(3)", "applyBinary(20)",
          "pushIdentifier(i)", "applyPostIncrement()", "addExpressionStatement()", "endWhile()"}},
        {"do { } while (done);",
         {"beginDoWhile()", "beginBlock()", "endBlock()", "pushIdentifier(done)", "endDoWhile()"}},
        {"for (i = 0; i < 3; i++) ;",
         {"pushIdentifier(i)", "pushNumber(0)", "applyAssignment(40)", "pushIdentifier(i)",
          "pushNumber(3)", "applyBinary(20)", "pushIdentifier(i)", "applyPostIncrement()",
          "beginFor()", "addEmptyStatement()", "endFor()"}},
        {"for (i : int[0,3]) x;",
         {"pushNumber(0)", "pushNumber(3)", "pushNamedType(0,int,2)", "iterationStart(i)",
          "pushIdentifier(x)", "addExpressionStatement()", "iterationEnd(i)"}},
        {"return;", {"addReturn(0)"}},
        {"{ int y; typedef int T; y = 1; }",
         {"beginBlock()", "pushNamedType(0,int,0)", "declareVariable(y,0,0)",
          "endVariableDeclaration()", "pushNamedType(0,int,0)", "addTypeDefinition(T,0)",
          "endTypeDefinition()", "pushIdentifier(y)", "pushNumber(1)", "applyAssignment(40)",
          "addExpressionStatement()", "endBlock()"}},
    };
    for (const Case& c : cases) {
        Parsed parsed = body(c.text);
        EXPECT_EQ(parsed.calls, c.calls) << c.text;
        EXPECT_TRUE(parsed.errors.empty()) << c.text << ": " << parsed.errors.front();
    }
}

TEST(GrammarStatements, SpansOfTheBracketingCalls) {
    RecordingBuilder builder;
    // Line 2 of the text; columns as written.
    body("while (i) for (a; b; c) if (x) { y; } else z;", builder);
    EXPECT_EQ(builder.positionOf("beginWhile()"), (SourcePosition{2, 1, 2, 8}));
    EXPECT_EQ(builder.positionOf("endWhile()"), (SourcePosition{2, 8, 2, 9}));
    EXPECT_EQ(builder.positionOf("beginFor()"), (SourcePosition{2, 11, 2, 24}));
    EXPECT_EQ(builder.positionOf("endFor()"), (SourcePosition{2, 24, 2, 24}));
    EXPECT_EQ(builder.positionOf("beginIf()"), (SourcePosition{2, 25, 2, 29}));
    EXPECT_EQ(builder.positionOf("beginBlock()"), (SourcePosition{2, 32, 2, 33}));
    EXPECT_EQ(builder.positionOf("endBlock()"), (SourcePosition{2, 33, 2, 36}));
    EXPECT_EQ(builder.positionOf("beginElse()"), (SourcePosition{2, 39, 2, 43}));
    EXPECT_EQ(builder.positionOf("endIf(1)"), (SourcePosition{2, 43, 2, 43}));

    RecordingBuilder loops;
    body("do x; while (y);\nif (c) d;", loops);
    EXPECT_EQ(loops.positionOf("beginDoWhile()"), (SourcePosition{2, 1, 2, 3}));
    EXPECT_EQ(loops.positionOf("endDoWhile()"), (SourcePosition{2, 3, 2, 16}));
    EXPECT_EQ(loops.positionOf("endIf(0)"), (SourcePosition{3, 10, 3, 10}));

    RecordingBuilder iteration;
    body("for (i : int) ;", iteration);
    EXPECT_EQ(iteration.positionOf("iterationStart(i)"), (SourcePosition{2, 1, 2, 14}));
    EXPECT_EQ(iteration.positionOf("iterationEnd(i)"), (SourcePosition{2, 14, 2, 14}));
}

TEST(GrammarStatements, SyntaxErrorsAndRecovery) {
    struct Case {
        const char* text;
        Calls calls;
        Errors errors;
    };
    const Case cases[] = {
        // The heads of for and while: the body is still built.
        {"for (;;) x;",
         {"pushIdentifier(x)", "addExpressionStatement()"},
         {"syntax error, unexpected ';' @ 2.6-2.7"}},
        {"while () x;",
         {"pushIdentifier(x)", "addExpressionStatement()"},
         {"syntax error, unexpected ')' @ 2.8-2.9"}},
        // Once the condition has begun, beginWhile has run and stays open.
        {"while (a b) x;",
         {"beginWhile()", "pushIdentifier(a)", "pushIdentifier(x)", "addExpressionStatement()"},
         {"syntax error, unexpected T_ID, expecting ')' or ',' @ 2.10-2.11"}},
        // "if (" has no error production: beginIf runs before the bad token and
        // the statement is skipped up to the next ";".
        {"if () x; y;",
         {"beginIf()", "pushIdentifier(y)", "addExpressionStatement()"},
         {"syntax error, unexpected ')' @ 2.5-2.6"}},
        // A comma list is no statement.
        {"a, b; c;",
         {"pushIdentifier(a)", "pushIdentifier(c)", "addExpressionStatement()"},
         {"syntax error, unexpected ',' @ 2.2-2.3"}},
        {"x = ; y = 2;",
         {"pushIdentifier(x)", "pushIdentifier(y)", "pushNumber(2)", "applyAssignment(40)",
          "addExpressionStatement()"},
         {"syntax error, unexpected ';' @ 2.5-2.6"}},
        {"if (a) x; else ) ;",
         {"beginIf()", "pushIdentifier(a)", "pushIdentifier(x)", "addExpressionStatement()",
          "beginElse()", "endIf(1)"},
         {"syntax error, unexpected ')' @ 2.16-2.17", "';' expected @ 2.16-2.17"}},
    };
    for (const Case& c : cases) {
        // Compares both the calls and the messages of the stripped body.
        expectParsed(body(c.text), c.text, c.calls, c.errors);
    }
}

TEST(GrammarStatements, DeclarationAfterAStatementIsRefused) {
    Parsed parsed = parseModel("void f() { x = 1; int y; }", PART_DECLARATIONS);
    // Once a statement has appeared in a body, the next type name is a syntax error; rfind with
    // position 0 checks that the first message starts with the given text.
    ASSERT_FALSE(parsed.errors.empty());
    EXPECT_EQ(parsed.errors.front().rfind("syntax error, unexpected T_TYPENAME", 0), 0u);
    // A function defined inside a function body is refused too.
    Parsed nested = parseModel("void f() { int g() { } }", PART_DECLARATIONS);
    EXPECT_FALSE(nested.errors.empty());
}

} // namespace
