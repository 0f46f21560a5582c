// Templates, edges and their labels, instantiations, the system part and
// the label parts parsed on their own.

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
using ZELK::SourcePosition;

using Errors = std::vector<std::string>;

// One parse to check: the text, the ZELK part constant it is parsed as, and the builder calls and
// error strings expected in order. An empty calls or errors list means none may occur.
struct Case {
    const char* text;
    int part;
    Calls calls;
    Errors errors;
};

// The case text is passed twice, once to parse and once to expectParsed, so a mismatch is reported
// against the input that caused it.
void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        expectParsed(parseModel(c.text, c.part), c.text, c.calls, c.errors);
    }
}

// A template around the given edge list.
std::string withEdges(const std::string& edges) {
    // The prefix before the edges, "process P() { state a, b, c; init a; trans ", is 43 characters
    // long, so the edge text starts at column 44. Every column in the Edges errors depends on
    // this. For example, the "{" of "a -> { }" sits at 44 + 5 = 49 and is reported as 1.49-1.50.
    // Changing the prefix shifts all of them.
    return "process P() { state a, b, c; init a; trans " + edges + "; }";
}

// Expected calls for a withEdges text: first what the fixed prefix yields (beginTemplate with 0
// for the empty parameter list, the three locations, the initial one), then the edge calls, then
// endTemplate. It must stay in step with withEdges.
Calls edgeCalls(const Calls& calls) {
    Calls result{"beginTemplate(P,0)", "addLocation(a,0)", "addLocation(b,0)", "addLocation(c,0)",
                 "setInitialLocation(a)"};
    result.insert(result.end(), calls.begin(), calls.end());
    result.push_back("endTemplate()");
    return result;
}

// The parameter's type and declaration calls come before beginTemplate, and beginTemplate carries
// 1 here against 0 for P() elsewhere. s1, which has an invariant, is added with 1; s0, without
// one, is added with 0. The label calls of an edge precede its addEdge, and the arrow-only "-> s0"
// reuses s0 as its source.
TEST(GrammarTemplates, FullTemplate) {
    RecordingBuilder builder;
    Parsed parsed = parseModel(
        "process P(int a) { state s0, s1 { x <= 3 }; commit s1; init s0; trans s0 -> s1 { guard "
        "x > 1; sync c!; assign x = 0; }, -> s0 { }; }",
        ZELK::PART_DECLARATIONS, builder);
    EXPECT_EQ(parsed.result, 0);
    EXPECT_TRUE(parsed.errors.empty());
    EXPECT_EQ(parsed.calls, (Calls{"pushNamedType(0,int,0)",
                                   "declareParameter(a,0,0)",
                                   "endParameterDeclaration()",
                                   "beginTemplate(P,1)",
                                   "addLocation(s0,0)",
                                   "pushIdentifier(x)",
                                   "pushNumber(3)",
                                   "applyBinary(21)",
                                   "addLocation(s1,1)",
                                   "markCommitted(s1)",
                                   "setInitialLocation(s0)",
                                   "pushIdentifier(x)",
                                   "pushNumber(1)",
                                   "applyBinary(25)",
                                   "markGuard()",
                                   "pushIdentifier(c)",
                                   "buildSync(1)",
                                   "pushIdentifier(x)",
                                   "pushNumber(0)",
                                   "applyAssignment(40)",
                                   "markUpdate()",
                                   "addEdge(s0,s1)",
                                   "addEdge(s0,s0)",
                                   "endTemplate()"}));
    // Spans end one column past their last character: beginTemplate covers "process P(int a) {",
    // columns 1 to 18, reported as 1.1-1.19.
    EXPECT_EQ(builder.positionOf("beginTemplate(P,1)"), (SourcePosition{1, 1, 1, 19}));
    EXPECT_EQ(builder.positionOf("addLocation(s1,1)"), (SourcePosition{1, 30, 1, 43}));
    EXPECT_EQ(builder.positionOf("markGuard()"), (SourcePosition{1, 88, 1, 93}));
    // The first edge runs from "s0" at column 71 through its "}" at column 118, so it ends at 119.
    // The arrow-only edge has no written source, so its span starts at its "->" in column 121.
    EXPECT_EQ(builder.positionOf("addEdge(s0,s1)"), (SourcePosition{1, 71, 1, 119}));
    EXPECT_EQ(builder.positionOf("addEdge(s0,s0)"), (SourcePosition{1, 121, 1, 130}));
    // From the empty local declarations at the end of "{" to the last "}".
    EXPECT_EQ(builder.positionOf("endTemplate()"), (SourcePosition{1, 19, 1, 133}));
    EXPECT_EQ(builder.positionMismatches, 0);
}

// Local variable and function declarations before the states emit their calls between
// beginTemplate and the first addLocation. In the recovery cases the template is still closed with
// endTemplate. A bad invariant leaves s0 added with 0 and the stray identifier pushed. A missing
// state name adds no location, yet init a is still recorded. A trailing comma keeps the entries
// before it. PART_LOCAL_DECLARATIONS accepts the same declarations without a template around them.
TEST(GrammarTemplates, LocationsFlagsAndLocalDeclarations) {
    expectCases({
        {"process P() { int x; void f() { } state a; commit a, b; urgent b; init a; }",
         ZELK::PART_DECLARATIONS,
         {"beginTemplate(P,0)", "pushNamedType(0,int,0)", "declareVariable(x,0,0)",
          "endVariableDeclaration()", "pushNamedType(0,void,0)", "beginFunction(f,0)",
          "endFunction()", "addLocation(a,0)", "markCommitted(a)", "markCommitted(b)",
          "markUrgent(b)", "setInitialLocation(a)", "endTemplate()"},
         {}},
        {"process P() { state s0 { error here }; init s0; }",
         ZELK::PART_DECLARATIONS,
         {"beginTemplate(P,0)", "pushIdentifier(error)", "addLocation(s0,0)",
          "setInitialLocation(s0)", "endTemplate()"},
         {"syntax error, unexpected T_ID @ 1.32-1.36",
          "invariant expression expected @ 1.32-1.36"}},
        {"process P() { state ; init a; }",
         ZELK::PART_DECLARATIONS,
         {"beginTemplate(P,0)", "setInitialLocation(a)", "endTemplate()"},
         {"syntax error, unexpected ';', expecting T_ID @ 1.21-1.22",
          "state declaration expected @ 1.21-1.22"}},
        {"process P() { state a, ; commit a, ; init a; }",
         ZELK::PART_DECLARATIONS,
         {"beginTemplate(P,0)", "addLocation(a,0)", "markCommitted(a)", "setInitialLocation(a)",
          "endTemplate()"},
         {"syntax error, unexpected ';', expecting T_ID @ 1.24-1.25",
          "one more state declaration expected @ 1.24-1.25",
          "syntax error, unexpected ';', expecting T_ID @ 1.36-1.37",
          "one more state identifier expected @ 1.36-1.37"}},
        {"int x; void f() { }",
         ZELK::PART_LOCAL_DECLARATIONS,
         {"pushNamedType(0,int,0)", "declareVariable(x,0,0)", "endVariableDeclaration()",
          "pushNamedType(0,void,0)", "beginFunction(f,0)", "endFunction()"},
         {}},
    });
}

// Without "(" the template is still built, with 0 parameters. The '(' report spans "process Q {",
// columns 1 to 11, and endTemplate starts right after that "{", at column 12.
TEST(GrammarTemplates, MissingParameterListIsReportedAtTheHeader) {
    RecordingBuilder builder;
    Parsed parsed = parseModel("process Q { state a; init a; }", ZELK::PART_DECLARATIONS, builder);
    EXPECT_EQ(parsed.result, 0);
    EXPECT_EQ(parsed.calls, (Calls{"beginTemplate(Q,0)", "addLocation(a,0)",
                                   "setInitialLocation(a)", "endTemplate()"}));
    // No syntax error precedes the report in this parse: it sits at the header.
    EXPECT_EQ(parsed.errors, (Errors{"'(' expected @ 1.1-1.12"}));
    EXPECT_EQ(builder.positionOf("endTemplate()"), (SourcePosition{1, 12, 1, 29}));

    // After a syntax error of the same parse it sits at that error.
    Parsed later = parseModel("int ; process Q { state a; init a; }", ZELK::PART_DECLARATIONS);
    EXPECT_EQ(later.errors,
              (Errors{"syntax error, unexpected ';', expecting T_ID or T_TYPENAME @ 1.5-1.6",
                      "'(' expected @ 1.5-1.6"}));
}

// Every case is spliced into withEdges, so its columns start at 44, and edgeCalls wraps its calls;
// each case writes only its edge part. An edge with a broken target or arrow produces no addEdge,
// while a broken label still lets its edge be added.
TEST(GrammarTemplates, Edges) {
    struct EdgeCase {
        const char* edges;
        Calls calls;
        Errors errors;
    };
    const EdgeCase cases[] = {
        {"a -> b { sync c?; }", {"pushIdentifier(c)", "buildSync(0)", "addEdge(a,b)"}, {}},
        {"a -> b { }, -> c { }, b -> a { }, -> c { }",
         {"addEdge(a,b)", "addEdge(a,c)", "addEdge(b,a)", "addEdge(b,c)"},
         {}},
        // The arrow-only edge takes the source of the last edge written in full.
        {"b -> a { }, a -> b c }, -> c { }",
         {"addEdge(b,a)", "addEdge(b,c)"},
         {"syntax error, unexpected T_ID, expecting '{' @ 1.63-1.64", "'{' expected @ 1.63-1.64"}},
        {"a -> { }",
         {},
         {"syntax error, unexpected '{', expecting T_ID @ 1.49-1.50",
          "state identifier expected @ 1.49-1.50"}},
        {"a b }",
         {},
         {"syntax error, unexpected T_ID, expecting T_ARROW @ 1.46-1.47",
          "'->' expected @ 1.46-1.47"}},
        {"a -> b { guard x; ; ", // a label part out of place
         {"pushIdentifier(x)", "markGuard()", "addEdge(a,b)"},
         {"syntax error, unexpected ';', expecting '}' @ 1.62-1.63", "'}' expected @ 1.62-1.63"}},
        {"a -> b { guard x y; }",
         {"pushIdentifier(x)", "markGuard()", "addEdge(a,b)"},
         {"syntax error, unexpected T_ID @ 1.61-1.62", "';' expected @ 1.61-1.62"}},
        {"a -> b { guard ; assign ; }",
         {"addEdge(a,b)"},
         // The second error comes within three tokens of the first: not reported, and
         // its production reports where the previous report left the error position.
         {"syntax error, unexpected ';' @ 1.59-1.60", "guard expression expected @ 1.59-1.60",
          "assignment expression expected @ 1.59-1.60"}},
        {"a -> b { sync c x!; }",
         {"pushIdentifier(c)", "buildSync(0)", "addEdge(a,b)"},
         // The state after the error token reduces by default before "!" is seen.
         {"syntax error, unexpected T_ID @ 1.60-1.61", "'!' or '?' expected @ 1.60-1.61",
          "';' expected @ 1.60-1.61", "'}' expected @ 1.61-1.62", "';' expected @ 1.62-1.63"}},
        {"a -> b { sync ; }",
         {"addEdge(a,b)"},
         {"syntax error, unexpected ';' @ 1.58-1.59",
          "synchronization expression expected @ 1.58-1.59"}},
        {"a -> b { },",
         {"addEdge(a,b)"},
         {"syntax error, unexpected ';', expecting T_ARROW or T_ID @ 1.55-1.56",
          "one more edge declaration expected @ 1.55-1.56"}},
    };
    // Each check is tagged with the edge text so a failure names its input. A result of 0 is
    // required even when errors are reported.
    for (const EdgeCase& c : cases) {
        Parsed parsed = parseModel(withEdges(c.edges), ZELK::PART_DECLARATIONS);
        EXPECT_EQ(parsed.result, 0) << c.edges;
        EXPECT_EQ(parsed.calls, edgeCalls(c.calls)) << c.edges;
        EXPECT_EQ(parsed.errors, c.errors) << c.edges;
    }
}

// Arguments are pushed and added one at a time with their index, and endInstantiation carries the
// count: 2 for "P(1, x + 2)" and 0 for "P()". Both "=" and ":=" are accepted. In the error case
// only p's begin and first argument reach the builder; none of the later instantiations do.
TEST(GrammarInstantiations, CallsAndErrors) {
    expectCases({
        {"p1 = P(1, x + 2);",
         ZELK::PART_INSTANTIATIONS,
         {"beginInstantiation(p1,P)", "pushNumber(1)", "addCallArgument(0)", "pushIdentifier(x)",
          "pushNumber(2)", "applyBinary(0)", "addCallArgument(1)", "endInstantiation(p1,P,2)"},
         {}},
        {"p := P(); q = Q();",
         ZELK::PART_INSTANTIATIONS,
         {"beginInstantiation(p,P)", "endInstantiation(p,P,0)", "beginInstantiation(q,Q)",
          "endInstantiation(q,Q,0)"},
         {}},
        // beginInstantiation has run for p; the error in "r Q()" follows the one before
        // within three tokens and is not reported itself.
        {"p = P(1; q = Q 1; r Q(); s = Q(});",
         ZELK::PART_INSTANTIATIONS,
         {"beginInstantiation(p,P)", "pushNumber(1)", "addCallArgument(0)"},
         {"syntax error, unexpected ';', expecting ')' or ',' @ 1.8-1.9", "')' expected @ 1.8-1.9",
          "syntax error, unexpected T_NAT, expecting '(' @ 1.16-1.17", "'(' expected @ 1.16-1.17",
          "'=' expected @ 1.17-1.18", "syntax error, unexpected '}' @ 1.32-1.33",
          "argument expression list expected @ 1.32-1.33"}},
        {"p P();",
         ZELK::PART_INSTANTIATIONS,
         {},
         {"syntax error, unexpected T_ID, expecting T_ASSIGNMENT @ 1.3-1.4",
          "'=' expected @ 1.3-1.4"}},
    });
    RecordingBuilder builder;
    parseModel("p1 = P(1);", ZELK::PART_INSTANTIATIONS, builder);
    // beginInstantiation covers "p1 = P", columns 1 to 6 (end 7). endInstantiation extends through
    // the ";" at column 10 (end 11).
    EXPECT_EQ(builder.positionOf("beginInstantiation(p1,P)"), (SourcePosition{1, 1, 1, 7}));
    EXPECT_EQ(builder.positionOf("endInstantiation(p1,P,1)"), (SourcePosition{1, 1, 1, 11}));
}

// "==" keeps the current priority level (addSamePriority) and "<" opens the next one
// (addNextPriority); each list starts with startPriorityList. A progress measure with a "guard :"
// part is declared with 1, and one without with 0, after its expressions are pushed. The empty
// text fails at $end with the zero-width span 1.1-1.1.
TEST(GrammarSystem, PrioritiesSystemLineAndProgress) {
    expectCases({
        {"system p1, p2;", ZELK::PART_SYSTEM, {"addSystemProcess(p1)", "addSystemProcess(p2)"}, {}},
        {"chan_priority a == b < c; proc_priority p < q; system p;",
         ZELK::PART_SYSTEM,
         {"startPriorityList(a)", "addSamePriority(b)", "addNextPriority(c)",
          "startPriorityList(p)", "addNextPriority(q)", "addSystemProcess(p)"},
         {}},
        {"system p; progress { x; y > 0 : z; }",
         ZELK::PART_SYSTEM,
         {"addSystemProcess(p)", "pushIdentifier(x)", "declareProgressMeasure(0)",
          "pushIdentifier(y)", "pushNumber(0)", "applyBinary(25)", "pushIdentifier(z)",
          "declareProgressMeasure(1)"},
         {}},
        {"system;",
         ZELK::PART_SYSTEM,
         {},
         {"syntax error, unexpected ';', expecting T_ID @ 1.7-1.8",
          "process identifiers expected @ 1.7-1.8"}},
        {"system p, ;",
         ZELK::PART_SYSTEM,
         {"addSystemProcess(p)"},
         {"syntax error, unexpected ';', expecting T_ID @ 1.11-1.12",
          "one more process identifier expected @ 1.11-1.12"}},
        {"system p q;",
         ZELK::PART_SYSTEM,
         {"addSystemProcess(p)"},
         {"syntax error, unexpected T_ID, expecting ';' or ',' @ 1.10-1.11",
          "';' expected @ 1.10-1.11"}},
        {"",
         ZELK::PART_SYSTEM,
         {},
         {"syntax error, unexpected $end, expecting T_CHAN_PRIORITY or T_PROC_PRIORITY or "
          "T_SYSTEM @ 1.1-1.1",
          "'system' expected @ 1.1-1.1"}},
    });
}

// The whole model runs declarations, template, instantiation and system line in order and ends
// with finishModel. Its span covers all four lines: "system p;" is 9 characters, so it ends at
// 4.10.
TEST(GrammarModel, WholeModelAndLabelParts) {
    RecordingBuilder builder;
    Parsed model = parseModel("int x;\nprocess P() { state s; init s; }\np = P();\nsystem p;",
                              ZELK::PART_MODEL, builder);
    EXPECT_EQ(model.result, 0);
    EXPECT_EQ(model.calls,
              (Calls{"pushNamedType(0,int,0)", "declareVariable(x,0,0)", "endVariableDeclaration()",
                     "beginTemplate(P,0)", "addLocation(s,0)", "setInitialLocation(s)",
                     "endTemplate()", "beginInstantiation(p,P)", "endInstantiation(p,P,0)",
                     "addSystemProcess(p)", "finishModel()"}));
    EXPECT_EQ(builder.positionOf("finishModel()"), (SourcePosition{1, 1, 4, 10}));

    // Label parts parse on their own. A guard ends with markGuard. An update ends with markUpdate,
    // after applyComma has joined its two assignments. An invariant leaves only its expression. A
    // sync pushes the channel expression, indexed here through applyIndex, then calls buildSync
    // with 1 for "!" and 0 for "?".
    expectCases({
        {"x <= 3",
         ZELK::PART_INVARIANT,
         {"pushIdentifier(x)", "pushNumber(3)", "applyBinary(21)"},
         {}},
        {"x > 1",
         ZELK::PART_GUARD,
         {"pushIdentifier(x)", "pushNumber(1)", "applyBinary(25)", "markGuard()"},
         {}},
        {"c[i]!",
         ZELK::PART_SYNC,
         {"pushIdentifier(c)", "pushIdentifier(i)", "applyIndex()", "buildSync(1)"},
         {}},
        {"c?", ZELK::PART_SYNC, {"pushIdentifier(c)", "buildSync(0)"}, {}},
        {"x = 0, y = 1",
         ZELK::PART_UPDATE,
         {"pushIdentifier(x)", "pushNumber(0)", "applyAssignment(40)", "pushIdentifier(y)",
          "pushNumber(1)", "applyAssignment(40)", "applyComma()", "markUpdate()"},
         {}},
    });
}

} // namespace
