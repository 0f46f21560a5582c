// The old syntax: constants, grouped template parameters, comma-separated
// invariants and guards, edge lists with their recovering error forms, the
// parts parsed on their own, and a whole model read into a system.

#include "grammar_recording_builder.h"

#include "modellang/error_collector.h"
#include "modellang/grammar/parser.h"
#include "modellang/load.h"
#include "modellang/system_builder.h"
#include "modellang/timed_automata_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using grammar_test::Calls;
using grammar_test::Parsed;
using grammar_test::RecordingBuilder;

using Errors = std::vector<std::string>;

constexpr bool OLD = false;

Parsed parseOld(const std::string& text, int part) {
    RecordingBuilder builder;
    return grammar_test::parseModel(text, part, builder, OLD);
}

// Calls of a template P(): locations a, b, c, initial a, around the given
// edge calls.
Calls templateCalls(const Calls& edges) {
    Calls result{"beginTemplate(P,0)", "addLocation(a,0)", "addLocation(b,0)", "addLocation(c,0)",
                 "setInitialLocation(a)"};
    result.insert(result.end(), edges.begin(), edges.end());
    result.push_back("endTemplate()");
    return result;
}

std::string withEdges(const std::string& edges) {
    return "process P { state a, b, c; init a; trans " + edges + " }";
}

TEST(GrammarOldSyntax, GroupedParametersAndConjoinedInvariant) {
    // A typed parameter is by reference exactly when it has no dimension; a
    // const group is a constant int by value.
    Parsed parsed = parseOld("process P(int a, b[2]; const c) { state s0 { x < 3, y > 1 }; "
                             "init s0; }",
                             ZELK::PART_DECLARATIONS);
    EXPECT_EQ(parsed.result, 0);
    EXPECT_EQ(parsed.errors, Errors{});
    EXPECT_EQ(
        parsed.calls,
        (Calls{"pushNamedType(0,int,0)", "declareParameter(a,1,0)", "pushNumber(2)",
               "declareParameter(b,0,1)", "endParameterDeclaration()", "pushNamedType(1,int,0)",
               "declareParameter(c,0,0)", "endParameterDeclaration()", "beginTemplate(P,3)",
               "pushIdentifier(x)", "pushNumber(3)", "applyBinary(20)", "pushIdentifier(y)",
               "pushNumber(1)", "applyBinary(25)", "applyBinary(10)", "addLocation(s0,1)",
               "setInitialLocation(s0)", "endTemplate()"}));
}

TEST(GrammarOldSyntax, CallPositions) {
    RecordingBuilder builder;
    Parsed parsed =
        grammar_test::parseModel("const N 5;\nprocess P(int a) {\n state s;\n init s;\n}",
                                 ZELK::PART_DECLARATIONS, builder, OLD);
    ASSERT_EQ(parsed.result, 0);
    EXPECT_EQ(builder.positionMismatches, 0);
    using grammar_test::positionText;
    // The constant's type at "const", the list's end without the ';'.
    EXPECT_EQ(positionText(builder.positionOf("pushNamedType(1,int,0)")), "1.1-1.6");
    EXPECT_EQ(positionText(builder.positionOf("declareVariable(N,0,1)")), "1.7-1.10");
    EXPECT_EQ(positionText(builder.positionOf("endVariableDeclaration()")), "1.1-1.10");
    EXPECT_EQ(positionText(builder.positionOf("beginTemplate(P,1)")), "2.1-2.19");
    // The template ends from the end of '{' to the end of the body.
    EXPECT_EQ(positionText(builder.positionOf("endTemplate()")), "2.19-4.9");
}

TEST(GrammarOldSyntax, Constants) {
    EXPECT_EQ(parseOld("const N 5, M 7;", ZELK::PART_DECLARATIONS).calls,
              (Calls{"pushNamedType(1,int,0)", "pushNumber(5)", "declareVariable(N,0,1)",
                     "pushNumber(7)", "declareVariable(M,0,1)", "endVariableDeclaration()"}));
    EXPECT_EQ(
        parseOld("const N 5, M[2] {1, 2};", ZELK::PART_DECLARATIONS).calls,
        (Calls{"pushNamedType(1,int,0)", "pushNumber(5)", "declareVariable(N,0,1)", "pushNumber(2)",
               "pushNumber(1)", "nameFieldInitialiser()", "pushNumber(2)", "nameFieldInitialiser()",
               "buildInitialiserList(2)", "declareVariable(M,1,1)", "endVariableDeclaration()"}));
    // Other declarations are those of the new syntax with the old keywords.
    EXPECT_EQ(
        parseOld("urgent chan c; int[0,3] x = 1;", ZELK::PART_DECLARATIONS).calls,
        (Calls{"pushNamedType(2,chan,0)", "declareVariable(c,0,0)", "endVariableDeclaration()",
               "pushNumber(0)", "pushNumber(3)", "pushNamedType(0,int,2)", "pushNumber(1)",
               "declareVariable(x,0,1)", "endVariableDeclaration()"}));
}

TEST(GrammarOldSyntax, FaultyGlobalDeclarations) {
    struct Case {
        const char* text;
        int result;
        Errors errors;
    };
    const std::vector<Case> cases = {
        // No error production among the variable declarations.
        {"int x; int ; int y;",
         -1,
         {"syntax error, unexpected ';', expecting T_ID or T_TYPENAME @ 1.12-1.13"}},
        // No functions in this syntax.
        {"int f() { }", -1, {"syntax error, unexpected '(', expecting ';' or ',' @ 1.6-1.7"}},
        // New-syntax words are plain identifiers here.
        {"typedef int t;",
         -1,
         {"syntax error, unexpected T_ID, expecting T_STRUCT or T_TYPENAME @ 1.1-1.8"}},
        // The constant's own error production takes a faulty constant list.
        {"const N = 5; int y;", 0, {"syntax error, unexpected T_ASSIGNMENT @ 1.9-1.10"}},
    };
    for (const Case& c : cases) {
        Parsed parsed = parseOld(c.text, ZELK::PART_DECLARATIONS);
        EXPECT_EQ(parsed.result, c.result) << c.text;
        EXPECT_EQ(parsed.errors, c.errors) << c.text;
    }
    // After the faulty constant the next declaration is still built.
    Parsed recovered = parseOld("const N = 5; int y;", ZELK::PART_DECLARATIONS);
    EXPECT_EQ(recovered.calls.back(), "endVariableDeclaration()");
    EXPECT_EQ(recovered.calls.end()[-2], "declareVariable(y,0,0)");
}

TEST(GrammarOldSyntax, TemplateHeaders) {
    struct Case {
        const char* text;
        Calls calls;
        Errors errors;
    };
    const char* body = " { state s; init s; }";
    const Calls bodyCalls{"addLocation(s,0)", "setInitialLocation(s)", "endTemplate()"};
    auto with = [&](Calls head) {
        head.insert(head.end(), bodyCalls.begin(), bodyCalls.end());
        return head;
    };
    const std::vector<Case> cases = {
        {"process P", with({"beginTemplate(P,0)"}), {}},
        {"process P()", with({"beginTemplate(P,0)"}), {}},
        {"process P(int a) x",
         with({"pushNamedType(0,int,0)", "declareParameter(a,1,0)", "endParameterDeclaration()",
               "beginTemplate(P,1)"}),
         {"syntax error, unexpected T_ID, expecting '{' @ 1.18-1.19", "'{' expected @ 1.18-1.19"}},
        {"process P x",
         with({"beginTemplate(P,0)"}),
         {"syntax error, unexpected T_ID, expecting '(' or '{' @ 1.11-1.12",
          "'(' or '{' expected @ 1.11-1.12"}},
        {"process",
         with({"beginTemplate(_,0)"}),
         {"syntax error, unexpected '{', expecting T_ID or T_TYPENAME @ 1.9-1.10",
          "process identifiers expected @ 1.9-1.10"}},
        {"process P(1)",
         with({"beginTemplate(P,0)"}),
         {"syntax error, unexpected T_NAT @ 1.11-1.12", "parameters expected @ 1.11-1.12"}},
        // A trailing ';' with no syntax error before it: the list's own span.
        {"process P(int a;)",
         with({"pushNamedType(0,int,0)", "declareParameter(a,1,0)", "endParameterDeclaration()",
               "beginTemplate(P,1)"}),
         {"one more parameter declaration expected @ 1.11-1.17"}},
    };
    for (const Case& c : cases) {
        Parsed parsed = parseOld(std::string(c.text) + body, ZELK::PART_DECLARATIONS);
        EXPECT_EQ(parsed.result, 0) << c.text;
        EXPECT_EQ(parsed.calls, c.calls) << c.text;
        EXPECT_EQ(parsed.errors, c.errors) << c.text;
    }
}

TEST(GrammarOldSyntax, TrailingSemicolonIgnoresStaleErrorPositions) {
    // A syntax error of an earlier parse does not lend its position.
    EXPECT_EQ(parseOld("x y", ZELK::PART_EXPRESSION).result, -1);
    Parsed parsed = parseOld("int a; const b;", ZELK::PART_PARAMETERS);
    EXPECT_EQ(parsed.result, 2);
    EXPECT_EQ(parsed.errors, Errors{"one more parameter declaration expected @ 1.1-1.16"});
    // A syntax error earlier in the same parse does.
    parsed = parseOld("int a, ; const b;", ZELK::PART_PARAMETERS);
    EXPECT_EQ(parsed.errors.front(), "syntax error, unexpected ';', expecting T_ID @ 1.8-1.9");
}

TEST(GrammarOldSyntax, Locations) {
    struct Case {
        const char* states;
        Calls calls;
        Errors errors;
    };
    const std::vector<Case> cases = {
        {"state s { }",
         {"pushTrue()", "addLocation(s,1)"},
         {"syntax error, unexpected '}' @ 1.23-1.24", "invariant expression expected @ 1.23-1.24"}},
        {"state s { x y, }",
         {"pushIdentifier(x)", "addLocation(s,1)"},
         {"syntax error, unexpected T_ID @ 1.25-1.26",
          "invariant expression expected @ 1.25-1.26"}},
        {"state s, 1",
         {"addLocation(s,0)"},
         {"syntax error, unexpected T_NAT, expecting T_ID @ 1.22-1.23",
          "location declaration expected @ 1.22-1.23"}},
    };
    for (const Case& c : cases) {
        Parsed parsed = parseOld("process P { " + std::string(c.states) + "; init s; }",
                                 ZELK::PART_DECLARATIONS);
        Calls expected{"beginTemplate(P,0)"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        expected.insert(expected.end(), {"setInitialLocation(s)", "endTemplate()"});
        EXPECT_EQ(parsed.result, 0) << c.states;
        EXPECT_EQ(parsed.calls, expected) << c.states;
        EXPECT_EQ(parsed.errors, c.errors) << c.states;
    }
}

TEST(GrammarOldSyntax, Edges) {
    struct Case {
        const char* edges;
        Calls calls;
        Errors errors;
    };
    const std::vector<Case> cases = {
        {"a -> b { guard x > 1, y < 2; }, -> c { };",
         {"pushIdentifier(x)", "pushNumber(1)", "applyBinary(25)", "pushIdentifier(y)",
          "pushNumber(2)", "applyBinary(20)", "applyBinary(10)", "markGuard()", "addEdge(a,b)",
          "addEdge(a,c)"},
         {}},
        {"a -> b { sync c?; assign x := 1; };",
         {"pushIdentifier(c)", "buildSync(0)", "pushIdentifier(x)", "pushNumber(1)",
          "applyAssignment(40)", "markUpdate()", "addEdge(a,b)"},
         {}},
        // A missing target: the edge goes to "_".
        {"a -> b { }, -> { };",
         {"addEdge(a,b)", "addEdge(a,_)"},
         {"syntax error, unexpected '{', expecting T_ID @ 1.57-1.58",
          "state identifier expected @ 1.57-1.58"}},
        {"a - -> b { };",
         {"addEdge(a,b)"},
         {"syntax error, unexpected T_MINUS, expecting T_ARROW @ 1.44-1.45",
          "'->' expected @ 1.44-1.45"}},
        {"a -> b c { };",
         {"addEdge(a,b)"},
         {"syntax error, unexpected T_ID, expecting '{' @ 1.49-1.50", "'{' expected @ 1.49-1.50"}},
        // A missing '}': the edge is built and the list goes on.
        {"a -> b { guard x;, -> c { };",
         {"pushIdentifier(x)", "markGuard()", "addEdge(a,b)", "addEdge(a,c)"},
         {"syntax error, unexpected ',', expecting '}' @ 1.59-1.60", "'}' expected @ 1.59-1.60"}},
        {"a -> b { guard x, ; };",
         {"pushIdentifier(x)", "markGuard()", "addEdge(a,b)"},
         {"syntax error, unexpected ';' @ 1.60-1.61",
          "one more guard expression expected @ 1.60-1.61"}},
        // The list's error form takes the fault first, then the "trans" one
        // the token it could not use.
        {"a -> b { }, 1;",
         {"addEdge(a,b)"},
         {"syntax error, unexpected T_NAT, expecting T_ARROW or T_ID @ 1.54-1.55",
          "alternative edge expected @ 1.54-1.55", "';' expected @ 1.54-1.55"}},
        {";",
         {},
         {"syntax error, unexpected ';', expecting T_ID @ 1.42-1.43",
          "edge declaration expected @ 1.42-1.43"}},
        // A missing ';' before the end of the template.
        {"a -> b { }",
         {"addEdge(a,b)"},
         {"syntax error, unexpected '}', expecting ';' or ',' @ 1.53-1.54",
          "';' expected @ 1.53-1.54"}},
    };
    for (const Case& c : cases) {
        Parsed parsed = parseOld(withEdges(c.edges), ZELK::PART_DECLARATIONS);
        EXPECT_EQ(parsed.result, 0) << c.edges;
        EXPECT_EQ(parsed.calls, templateCalls(c.calls)) << c.edges;
        EXPECT_EQ(parsed.errors, c.errors) << c.edges;
    }
    // Without an arrow no production takes the fault and the parse fails.
    EXPECT_EQ(parseOld(withEdges("a b { };"), ZELK::PART_DECLARATIONS).result, -1);
    // A stray token where the edges begin: the missing "trans" is reported,
    // and the token then has no place before the template's end.
    Parsed stray = parseOld("process P { state a; init a; x }", ZELK::PART_DECLARATIONS);
    EXPECT_EQ(stray.result, -1);
    EXPECT_EQ(stray.errors,
              (Errors{"syntax error, unexpected T_ID, expecting T_TRANS or '}' @ 1.30-1.31",
                      "'trans' expected @ 1.30-1.31"}));
}

TEST(GrammarOldSyntax, PartsOnTheirOwn) {
    struct Case {
        int part;
        const char* text;
        int result;
        Calls calls;
    };
    const std::vector<Case> cases = {
        {ZELK::PART_GUARD,
         "a =< b, c => 1",
         0,
         {"pushIdentifier(a)", "pushIdentifier(b)", "applyBinary(21)", "pushIdentifier(c)",
          "pushNumber(1)", "applyBinary(24)", "applyBinary(10)", "markGuard()"}},
        {ZELK::PART_INVARIANT,
         "x < 1, y < 2",
         0,
         {"pushIdentifier(x)", "pushNumber(1)", "applyBinary(20)", "pushIdentifier(y)",
          "pushNumber(2)", "applyBinary(20)", "applyBinary(10)"}},
        {ZELK::PART_UPDATE,
         "x := 1, y := 2",
         0,
         {"pushIdentifier(x)", "pushNumber(1)", "applyAssignment(40)", "pushIdentifier(y)",
          "pushNumber(2)", "applyAssignment(40)", "applyComma()", "markUpdate()"}},
        {ZELK::PART_PARAMETERS,
         "int a, b; const c[2]",
         3,
         {"pushNamedType(0,int,0)", "declareParameter(a,1,0)", "declareParameter(b,1,0)",
          "endParameterDeclaration()", "pushNumber(2)", "pushNamedType(1,int,0)",
          "declareParameter(c,0,1)", "endParameterDeclaration()"}},
        {ZELK::PART_PARAMETERS, "", -1, {}},
        {ZELK::PART_LOCAL_DECLARATIONS,
         "clock x; const k 2;",
         0,
         {"pushNamedType(0,clock,0)", "declareVariable(x,0,0)", "endVariableDeclaration()",
          "pushNamedType(1,int,0)", "pushNumber(2)", "declareVariable(k,0,1)",
          "endVariableDeclaration()"}},
        {ZELK::PART_SYNC, "c!", 0, {"pushIdentifier(c)", "buildSync(1)"}},
    };
    for (const Case& c : cases) {
        Parsed parsed = parseOld(c.text, c.part);
        EXPECT_EQ(parsed.result, c.result) << c.text;
        EXPECT_EQ(parsed.calls, c.calls) << c.text;
    }
}

// A whole model in the old syntax: a constant, grouped parameters, a
// comma-separated guard and an edge that takes its source from the last one.
const char* const OLD_MODEL =
    "const N 2;\n"
    "int[0,N] n;\n"
    "chan c;\n"
    "process P(int v; const k) {\n"
    " clock x;\n"
    " state idle { x <= k }, busy;\n"
    " commit busy;\n"
    " init idle;\n"
    " trans idle -> busy { guard x >= 1, v < N; sync c!; assign v := v + 1; },\n"
    "   -> idle { };\n"
    "}\n"
    "process Q {\n state s;\n init s;\n trans s -> s { sync c?; };\n}\n"
    "p := P(n, 1);\n"
    "q := Q();\n"
    "system p, q;\n";

TEST(GrammarOldSyntax, WholeModelIntoASystem) {
    const char* text = OLD_MODEL;
    ZELK::ErrorCollector collector;
    ZELK::TimedAutomataSystem system;
    {
        ZELK::SystemBuilder builder(&system);
        EXPECT_EQ(ZELK::parseModelText(text, &builder, &collector, OLD, ZELK::PART_MODEL), 0);
    }
    ASSERT_FALSE(collector.hasErrors()) << collector.errorList().front().message;
    ASSERT_EQ(system.templates().size(), 2u);
    const ZELK::TemplateRecord& p = system.templates().front();
    EXPECT_EQ(p.symbol.getName(), "P");
    ASSERT_EQ(p.locations.size(), 2u);
    EXPECT_EQ(p.locations.front().invariant.toString(), "x <= k");
    ASSERT_EQ(p.edges.size(), 2u);
    const ZELK::EdgeRecord& first = p.edges.front();
    EXPECT_EQ(first.src->symbol.getName(), "idle");
    EXPECT_EQ(first.dst->symbol.getName(), "busy");
    EXPECT_EQ(first.guard.toString(), "x >= 1 && v < N");
    EXPECT_EQ(p.edges.back().src->symbol.getName(), "idle");
    EXPECT_EQ(p.edges.back().dst->symbol.getName(), "idle");
    EXPECT_EQ(system.processes().size(), 2u);

    // The same text loads and type-checks through the text loader.
    ZELK::ErrorCollector checked;
    ZELK::TimedAutomataSystem loaded;
    EXPECT_TRUE(ZELK::loadModelText(text, &checked, &loaded, OLD));
    // In the new syntax the grouped parameter list is a syntax error.
    ZELK::ErrorCollector refused;
    ZELK::TimedAutomataSystem other;
    EXPECT_FALSE(ZELK::loadModelText(text, &refused, &other, true));
}

TEST(GrammarOldSyntax, EveryTruncatedModelIsReportedWithTheSystemBuilder) {
    // Error recovery with the real builder: every cut of the model before its
    // last ';' is a fault that is reported, and no cut upsets the builder.
    const std::string text = OLD_MODEL;
    const std::size_t complete = text.rfind(';');
    for (std::size_t length = 0; length < complete; ++length) {
        const std::string cut = text.substr(0, length);
        ZELK::ErrorCollector collector;
        ZELK::TimedAutomataSystem system;
        ZELK::SystemBuilder builder(&system);
        int result = ZELK::parseModelText(cut.c_str(), &builder, &collector, OLD, ZELK::PART_MODEL);
        EXPECT_TRUE(result == 0 || result == -1) << cut;
        EXPECT_TRUE(collector.hasErrors()) << cut;
    }
}

} // namespace
