// Declarations, types, records, initialisers and parameter lists.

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
using ZELK::PART_PARAMETERS;
using ZELK::SourcePosition;

using Errors = std::vector<std::string>;

// One table row: the text to parse, the builder calls it must record in order, and the expected
// error messages, each written as the message, " @ " and its span, as in the rows below.
struct Case {
    const char* text;
    Calls calls;
    Errors errors;
};

// Every row is parsed as the same grammar part, so one table covers one start production; the text
// also goes to expectParsed so that a failing comparison names its row.
void expectCases(const std::vector<Case>& cases, int part) {
    for (const Case& c : cases) {
        expectParsed(parseModel(c.text, part), c.text, c.calls, c.errors);
    }
}

// In these rows pushNamedType carries the prefix, the type name and how many range bounds were
// pushed before it, and declareVariable carries the name, the number of array sizes and 1 when an
// initialiser was pushed: int[0,10] gives 2 bounds and 0 sizes, y[2][3] gives 2 sizes. Prefixes
// add up: urgent alone records 2, broadcast 4, both 6, const 1, meta 8. After "clock" the word int
// is read as the variable name.
TEST(GrammarDeclarations, VariablesAndInitialisers) {
    // In the first row the sizes 2 and 3 and the whole initialiser are recorded before
    // declareVariable(y,2,1); each element is followed by nameFieldInitialiser() with an empty
    // name, and each closing brace gives buildInitialiserList(n) with its element count, so 3 for
    // each inner list and 2 for the outer one. In the update blocks applyComma joins the two
    // assignments before setBeforeUpdate().
    expectCases(
        {
            {"int x, y[2][3] = {{1,2,3},{4,5,6}};",
             {"pushNamedType(0,int,0)",  "declareVariable(x,0,0)",  "pushNumber(2)",
              "pushNumber(3)",           "pushNumber(1)",           "nameFieldInitialiser()",
              "pushNumber(2)",           "nameFieldInitialiser()",  "pushNumber(3)",
              "nameFieldInitialiser()",  "buildInitialiserList(3)", "nameFieldInitialiser()",
              "pushNumber(4)",           "nameFieldInitialiser()",  "pushNumber(5)",
              "nameFieldInitialiser()",  "pushNumber(6)",           "nameFieldInitialiser()",
              "buildInitialiserList(3)", "nameFieldInitialiser()",  "buildInitialiserList(2)",
              "declareVariable(y,2,1)",  "endVariableDeclaration()"},
             {}},
            {"const int N = 5;",
             {"pushNamedType(1,int,0)", "pushNumber(5)", "declareVariable(N,0,1)",
              "endVariableDeclaration()"},
             {}},
            {"int[0,10] v;",
             {"pushNumber(0)", "pushNumber(10)", "pushNamedType(0,int,2)", "declareVariable(v,0,0)",
              "endVariableDeclaration()"},
             {}},
            {"int[N] v;",
             {"pushIdentifier(N)", "pushNamedType(0,int,1)", "declareVariable(v,0,0)",
              "endVariableDeclaration()"},
             {}},
            {"urgent broadcast chan c; urgent chan d; broadcast chan e; meta int m;",
             {"pushNamedType(6,chan,0)", "declareVariable(c,0,0)", "endVariableDeclaration()",
              "pushNamedType(2,chan,0)", "declareVariable(d,0,0)", "endVariableDeclaration()",
              "pushNamedType(4,chan,0)", "declareVariable(e,0,0)", "endVariableDeclaration()",
              "pushNamedType(8,int,0)", "declareVariable(m,0,0)", "endVariableDeclaration()"},
             {}},
            {"int v = { x: 1, 2 };",
             {"pushNamedType(0,int,0)", "pushNumber(1)", "nameFieldInitialiser(x)", "pushNumber(2)",
              "nameFieldInitialiser()", "buildInitialiserList(2)", "declareVariable(v,0,1)",
              "endVariableDeclaration()"},
             {}},
            {"clock int;",
             {"pushNamedType(0,clock,0)", "declareVariable(int,0,0)", "endVariableDeclaration()"},
             {}},
            {"before_update { x = 0, y = 1 } after_update { z }",
             {"pushIdentifier(x)", "pushNumber(0)", "applyAssignment(40)", "pushIdentifier(y)",
              "pushNumber(1)", "applyAssignment(40)", "applyComma()", "setBeforeUpdate()",
              "pushIdentifier(z)", "setAfterUpdate()"},
             {}},
        },
        PART_DECLARATIONS);
}

// Each member line records addStructField for every name it declares, then one endStructField;
// pushStructType gets the prefix and the field count, so the inner struct of the third row is
// (0,1) and the const outer one (1,3) for a, b and d. A typedef with several names ends with a
// single endTypeDefinition, and B[3] records its size before addTypeDefinition(B,1).
TEST(GrammarDeclarations, TypesAndRecords) {
    expectCases(
        {
            {"typedef struct { int a; bool b[2]; } R;",
             {"pushNamedType(0,int,0)", "addStructField(a,0)", "endStructField()",
              "pushNamedType(0,bool,0)", "pushNumber(2)", "addStructField(b,1)", "endStructField()",
              "pushStructType(0,2)", "addTypeDefinition(R,0)", "endTypeDefinition()"},
             {}},
            {"typedef int A, B[3];",
             {"pushNamedType(0,int,0)", "addTypeDefinition(A,0)", "pushNumber(3)",
              "addTypeDefinition(B,1)", "endTypeDefinition()"},
             {}},
            {"const struct { int a, b; struct { bool c; } d; } s;",
             {"pushNamedType(0,int,0)", "addStructField(a,0)", "addStructField(b,0)",
              "endStructField()", "pushNamedType(0,bool,0)", "addStructField(c,0)",
              "endStructField()", "pushStructType(0,1)", "addStructField(d,0)", "endStructField()",
              "pushStructType(1,3)", "declareVariable(s,0,0)", "endVariableDeclaration()"},
             {}},
        },
        PART_DECLARATIONS);
}

// Spans hold the line and column of the first character and one past the last: "const int" covers
// columns 1 to 9 and is stored as {1,1,1,10}; the leading space on line two moves "int[0,10]" to
// columns 2 to 10 and v to column 12.
TEST(GrammarDeclarations, TypeSpans) {
    RecordingBuilder builder;
    parseModel("const int N = 5;\n int[0,10] v;\nstruct { int a; } s;", PART_DECLARATIONS, builder);
    EXPECT_EQ(builder.positionOf("pushNamedType(1,int,0)"), (SourcePosition{1, 1, 1, 10}));
    EXPECT_EQ(builder.positionOf("pushNamedType(0,int,2)"), (SourcePosition{2, 2, 2, 11}));
    EXPECT_EQ(builder.positionOf("declareVariable(v,0,0)"), (SourcePosition{2, 12, 2, 13}));
    // The expected span is that of the first declaration, the 16 characters of "const int N = 5;"
    // including its semicolon.
    EXPECT_EQ(builder.positionOf("endVariableDeclaration()"), (SourcePosition{1, 1, 1, 17}));
    // The struct type spans from "struct" to its closing brace, 17 characters, without the name s.
    EXPECT_EQ(builder.positionOf("pushStructType(0,1)"), (SourcePosition{3, 1, 3, 18}));
    EXPECT_EQ(builder.positionMismatches, 0);
}

// For "int a[]" a pushNumber(1) is recorded so that declareVariable still counts one size, while
// "int[] x" records no size and no bound. Most error productions add a second, more specific
// message at the span of the generic syntax error.
TEST(GrammarDeclarations, ErrorProductions) {
    // A member that is not a type is dropped and the struct closes with zero fields; in "int a b"
    // field a is kept before the error at b; "int x; int ; int y;" leaves the second pushNamedType
    // without a declaration, still parses y, and yields only the generic message.
    expectCases(
        {
            {"int a[];",
             {"pushNamedType(0,int,0)", "pushNumber(1)", "declareVariable(a,1,0)",
              "endVariableDeclaration()"},
             {"syntax error, unexpected ']' @ 1.7-1.8", "constant expression expected @ 1.7-1.8"}},
            {"struct { 123; } s;",
             {"pushStructType(0,0)", "declareVariable(s,0,0)", "endVariableDeclaration()"},
             {"syntax error, unexpected T_NAT @ 1.10-1.13",
              "member type identifier expected @ 1.10-1.13"}},
            {"struct { int a b; } s;",
             {"pushNamedType(0,int,0)", "addStructField(a,0)", "endStructField()",
              "pushStructType(0,1)", "declareVariable(s,0,0)", "endVariableDeclaration()"},
             {"syntax error, unexpected T_ID, expecting ';' or ',' @ 1.16-1.17",
              "';' expected @ 1.16-1.17"}},
            {"struct { int ; } s;",
             {"pushNamedType(0,int,0)", "pushStructType(0,0)", "declareVariable(s,0,0)",
              "endVariableDeclaration()"},
             {"syntax error, unexpected ';', expecting T_ID or T_TYPENAME @ 1.14-1.15",
              "member identifier expected @ 1.14-1.15"}},
            {"typedef 5; int x;",
             {"endTypeDefinition()", "pushNamedType(0,int,0)", "declareVariable(x,0,0)",
              "endVariableDeclaration()"},
             {"syntax error, unexpected T_NAT @ 1.9-1.10"}},
            {"typedef int A, ;",
             {"pushNamedType(0,int,0)", "addTypeDefinition(A,0)", "endTypeDefinition()"},
             {"syntax error, unexpected ';', expecting T_ID or T_TYPENAME @ 1.16-1.17",
              "one more type identifier expected @ 1.16-1.17"}},
            {"int[] x;",
             {"pushNamedType(0,int,0)", "declareVariable(x,0,0)", "endVariableDeclaration()"},
             {"syntax error, unexpected ']' @ 1.5-1.6"}},
            {"int x; int ; int y;",
             {"pushNamedType(0,int,0)", "declareVariable(x,0,0)", "endVariableDeclaration()",
              "pushNamedType(0,int,0)", "pushNamedType(0,int,0)", "declareVariable(y,0,0)",
              "endVariableDeclaration()"},
             {"syntax error, unexpected ';', expecting T_ID or T_TYPENAME @ 1.12-1.13"}},
        },
        PART_DECLARATIONS);
}

// rfind with position 0 only matches at the start, so the first message must be the generic syntax
// error itself. The forms are qualifiers in the other order, an initialiser field with a leading
// dot, and a declaration without its final semicolon.
TEST(GrammarDeclarations, RefusedForms) {
    for (const char* text : {"broadcast urgent chan c;", "const urgent int x;", "meta const int x;",
                             "int v = { .x = 1 };", "int x = 1"}) {
        Parsed parsed = parseModel(text, PART_DECLARATIONS);
        // ASSERT_FALSE returns from the test on failure, so front() below is never read on an
        // empty list.
        ASSERT_FALSE(parsed.errors.empty()) << text;
        EXPECT_EQ(parsed.errors.front().rfind("syntax error, unexpected ", 0), 0u) << text;
    }
}

TEST(GrammarParameters, CountsAndCalls) {
    RecordingBuilder builder;
    Parsed parsed = parseModel("int a, int &b[2]", PART_PARAMETERS, builder);
    // A parameter part returns the number of parameters it declared.
    EXPECT_EQ(parsed.result, 2);
    // "&" sets the third value of declareParameter and "[2]" its size count, so b gives (b,1,1).
    EXPECT_EQ(parsed.calls,
              (Calls{"pushNamedType(0,int,0)", "declareParameter(a,0,0)",
                     "endParameterDeclaration()", "pushNamedType(0,int,0)", "pushNumber(2)",
                     "declareParameter(b,1,1)", "endParameterDeclaration()"}));
    // A type without prefix starts at the empty prefix, the end of the ",".
    EXPECT_EQ(builder.positionOf("declareParameter(b,1,1)"), (SourcePosition{1, 7, 1, 17}));
    // calls[3] is the second pushNamedType, whose "int" sits at columns 8 to 10.
    EXPECT_EQ(builder.calls[3].position, (SourcePosition{1, 8, 1, 11}));

    Parsed empty = parseModel("", PART_PARAMETERS);
    // Empty text is an error for a parameter list and returns -1, not 0.
    EXPECT_EQ(empty.result, -1);
    EXPECT_EQ(
        empty.errors,
        (Errors{"syntax error, unexpected $end, expecting T_STRUCT or T_TYPENAME @ 1.1-1.1"}));

    // A parameter name that scans as a type name is refused.
    Parsed typeName = parseModel("int int", PART_PARAMETERS);
    // The second "int" covers columns 5 to 7.
    EXPECT_EQ(typeName.errors.front(),
              "syntax error, unexpected T_TYPENAME, expecting T_ID or '&' @ 1.5-1.8");
}

TEST(GrammarParameters, ErrorProductions) {
    // After the reported parameter the list itself fails and counts nothing.
    Parsed bad = parseModel("void f(int 5) { } int g(;) { }", PART_DECLARATIONS);
    // A declarations part returns 0 even after errors.
    EXPECT_EQ(bad.result, 0);
    // Both functions still get beginFunction with zero parameters and endFunction; the "int" of
    // the bad parameter is pushed but no declareParameter follows it.
    EXPECT_EQ(bad.calls, (Calls{"pushNamedType(0,void,0)", "pushNamedType(0,int,0)",
                                "beginFunction(f,0)", "endFunction()", "pushNamedType(0,int,0)",
                                "beginFunction(g,0)", "endFunction()"}));
    // The ';' in g's list yields only the generic message, with no specific second one.
    EXPECT_EQ(bad.errors,
              (Errors{"syntax error, unexpected T_NAT, expecting T_ID or '&' @ 1.12-1.13",
                      "parameter identifier expected @ 1.12-1.13",
                      "syntax error, unexpected ';' @ 1.25-1.26"}));
}

} // namespace
