// The parse entry points: start tokens, results, syntax-error messages,
// recovery, the stack limit and the clean-up on exceptions.

#include "grammar_recording_builder.h"

#include "modellang/abstract_builder.h"
#include "modellang/exceptions.h"
#include "modellang/grammar/parse_context.h"
#include "modellang/grammar/parser.h"
#include "modellang/grammar/scanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using grammar_test::Calls;
using grammar_test::Parsed;
using grammar_test::parseModel;
using grammar_test::parseQueries;
using grammar_test::RecordingBuilder;
using ZELK::SourcePosition;

using Errors = std::vector<std::string>;

// A parameter list returns its count or -1, declarations return 0 even with errors, and an
// expression returns -1 on error. Part numbers 12 and -1 select no start token, so the first
// token, even $end, is unexpected. The scanner reports "@" as an unknown symbol before the parser
// sees T_ERROR, and a lone quote is named as a quoted character.
TEST(GrammarEngine, ResultsAndMessagesOfThePartsExamples) {
    struct Case {
        const char* text;
        int part;
        int result;
        Errors errors;
    };
    const Case cases[] = {
        {"int a, int &b[2]", ZELK::PART_PARAMETERS, 2, {}},
        {"",
         ZELK::PART_PARAMETERS,
         -1,
         {"syntax error, unexpected $end, expecting T_STRUCT or T_TYPENAME @ 1.1-1.1"}},
        {"x >", ZELK::PART_GUARD, -1, {"syntax error, unexpected $end @ 1.4-1.4"}},
        {"int x; int ; int y;",
         ZELK::PART_DECLARATIONS,
         0,
         {"syntax error, unexpected ';', expecting T_ID or T_TYPENAME @ 1.12-1.13"}},
        {"x y",
         ZELK::PART_EXPRESSION,
         -1,
         {"syntax error, unexpected T_ID, expecting $end @ 1.3-1.4"}},
        {"x", 12, -1, {"syntax error, unexpected T_ID @ 1.1-1.2"}},
        {"x", -1, -1, {"syntax error, unexpected T_ID @ 1.1-1.2"}},
        {"", 12, -1, {"syntax error, unexpected $end @ 1.1-1.1"}},
        {"x @ y",
         ZELK::PART_EXPRESSION,
         -1,
         {"Unknown symbol @ 1.3-1.4",
          "syntax error, unexpected T_ERROR, expecting $end @ 1.3-1.4"}},
        {"'", ZELK::PART_EXPRESSION, -1, {"syntax error, unexpected ''' @ 1.1-1.2"}},
    };
    for (const Case& c : cases) {
        Parsed parsed = parseModel(c.text, c.part);
        EXPECT_EQ(parsed.result, c.result) << c.text;
        EXPECT_EQ(parsed.errors, c.errors) << c.text;
    }
    // The second value of addProperty is the line of the query, 1 and 2 here.
    Parsed queries = parseQueries("E<> p\nA[] q\n");
    EXPECT_EQ(queries.result, 0);
    EXPECT_EQ(queries.calls, (Calls{"pushIdentifier(p)", "addProperty(60,1)", "pushIdentifier(q)",
                                    "addProperty(63,2)"}));
}

TEST(GrammarEngine, StartTokens) {
    // The index is the part number; the first table holds the tokens for the new syntax, the
    // second for the old. Parts 4, 8, 10 and 11 select the same token in both.
    const int newTokens[] = {341, 342, 343, 344, 345, 346, 347, 348, 349, 350, 360, 359};
    const int oldTokens[] = {351, 352, 353, 354, 345, 355, 356, 357, 349, 358, 360, 359};
    for (int part = 0; part < 12; ++part) {
        EXPECT_EQ(ZELK::selectStartToken(part, true), newTokens[part]) << part;
        EXPECT_EQ(ZELK::selectStartToken(part, false), oldTokens[part]) << part;
    }
    // Part numbers outside 0 to 11 select 0 in either syntax.
    EXPECT_EQ(ZELK::selectStartToken(12, true), 0);
    EXPECT_EQ(ZELK::selectStartToken(-1, false), 0);
    ZELK::setPendingStartToken(0);

    // Instantiations are shared with the old syntax, whose ":=" they accept.
    RecordingBuilder builder;
    // The trailing false reads the text in the old syntax; endInstantiation gets the instance
    // name, the template name and the argument count 1.
    Parsed inst = parseModel("p := P(1);", ZELK::PART_INSTANTIATIONS, builder, false);
    EXPECT_EQ(inst.result, 0);
    EXPECT_EQ(inst.calls, (Calls{"beginInstantiation(p,P)", "pushNumber(1)", "addCallArgument(0)",
                                 "endInstantiation(p,P,1)"}));
}

TEST(GrammarEngine, StackLimitOfTwoHundredEntries) {
    auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '(') + "x" +
               std::string(static_cast<std::size_t>(depth), ')');
    };
    // nested(195) is 195 opening parentheses, x, and 195 closing ones.
    Parsed fits = parseModel(nested(195), ZELK::PART_EXPRESSION);
    EXPECT_EQ(fits.result, 0);
    EXPECT_EQ(fits.calls, (Calls{"pushIdentifier(x)"}));
    EXPECT_TRUE(fits.errors.empty());

    // The identifier is the 199th entry; the first ")" would be the 200th.
    Parsed overflows = parseModel(nested(196), ZELK::PART_EXPRESSION);
    EXPECT_EQ(overflows.result, -1);
    EXPECT_EQ(overflows.calls, (Calls{"pushIdentifier(x)"}));
    // With 196 opening parentheses x sits at column 197, so the first ")" is at column 198 and the
    // error span is 1.198-1.199; x was pushed before the overflow, so its call stays recorded.
    EXPECT_EQ(overflows.errors, (Errors{"parser stack overflow @ 1.198-1.199"}));
}

// After a syntax error, another one found within three tokens is not reported: in "int ; int ;"
// the second ';' comes two tokens after the first, while in the second text "int y; int" lies
// between the two errors.
TEST(GrammarEngine, ErrorsWithinThreeTokensAreNotReported) {
    EXPECT_EQ(parseModel("int ; int ;", ZELK::PART_DECLARATIONS).errors.size(), 1u);
    EXPECT_EQ(parseModel("int ; int y; int ;", ZELK::PART_DECLARATIONS).errors.size(), 2u);
}

TEST(GrammarEngine, ErrorTokenSpansTheLookahead) {
    // Nothing popped and nothing discarded: the error token takes the span of
    // the lookahead, and so does the placeholder size built at it.
    RecordingBuilder builder;
    parseModel("int a[  ];", ZELK::PART_DECLARATIONS, builder);
    // The "]" is at column 9, two spaces after "[", and the pushNumber(1) takes its span rather
    // than that of "[".
    EXPECT_EQ(builder.positionOf("pushNumber(1)"), (SourcePosition{1, 9, 1, 10}));
}

TEST(GrammarEngine, ErrorPositionDoesNotLeakFromAnEarlierParse) {
    parseModel("\n\n\n\nint ;", ZELK::PART_DECLARATIONS);
    Parsed parsed = parseModel("process Q { state a; init a; }", ZELK::PART_DECLARATIONS);
    EXPECT_EQ(parsed.errors, (Errors{"'(' expected @ 1.1-1.12"}));
}

// Raises a TypeException whose text holds printf directives.
class PercentBuilder : public RecordingBuilder {
  public:
    // The call is recorded before throwing. The text reaches TypeException as the argument of
    // "%s", so the stored message holds "%s" and "%n" as plain characters, and the check below
    // fails if they are read as directives again.
    void pushIdentifier(const char* name) override {
        RecordingBuilder::pushIdentifier(name);
        throw ZELK::TypeException("%s", "100%s of %n");
    }
};

TEST(GrammarEngine, ExceptionTextIsEnteredVerbatim) {
    PercentBuilder builder;
    Parsed parsed = parseModel("a", ZELK::PART_EXPRESSION, builder);
    // The TypeException from a builder call becomes an error entry at the identifier's span
    // 1.1-1.2, and the parse still returns 0.
    EXPECT_EQ(parsed.result, 0);
    EXPECT_EQ(parsed.errors, (Errors{"100%s of %n @ 1.1-1.2"}));
}

// Raises from the scanner's type-name question.
class ThrowingTypeNames : public RecordingBuilder {
  public:
    // Every identifier the scanner reads asks isTypeName, so the single "x" below raises.
    bool isTypeName(const char*) override { throw ZELK::TypeException("no types"); }
};

TEST(GrammarEngine, ExceptionsLeaveTheParseAndCleanUp) {
    ZELK::ErrorCollector collector;
    RecordingBuilder logic;
    logic.raiseLogicErrorOn = "pushNumber";
    // A std::logic_error from a builder call leaves parseModelText, and both pointers in the parse
    // context are null afterwards.
    EXPECT_THROW(ZELK::parseModelText("1 + 2", &logic, &collector, true, ZELK::PART_EXPRESSION),
                 std::logic_error);
    EXPECT_EQ(ZELK::parseContext().builder, nullptr);
    EXPECT_EQ(ZELK::parseContext().collector, nullptr);

    ThrowingTypeNames types;
    // A TypeException from isTypeName is not entered as an error: it leaves the parse and the
    // collector stays empty.
    EXPECT_THROW(ZELK::parseModelText("x", &types, &collector, true, ZELK::PART_EXPRESSION),
                 ZELK::TypeException);
    EXPECT_EQ(ZELK::parseContext().builder, nullptr);
    EXPECT_FALSE(collector.hasErrors());

    // The next parse reads its own text from its start.
    Parsed next = parseModel("3 * y", ZELK::PART_EXPRESSION);
    EXPECT_EQ(next.result, 0);
    // Text left from "1 + 2" or "x" in the scanner would add calls here.
    EXPECT_EQ(next.calls, (Calls{"pushNumber(3)", "pushIdentifier(y)", "applyBinary(2)"}));
}

TEST(GrammarEngine, CollectorIsHandedToTheBuilderOncePerParse) {
    RecordingBuilder builder;
    ZELK::ErrorCollector collector;
    EXPECT_EQ(ZELK::parseModelText("1", &builder, &collector, true, ZELK::PART_EXPRESSION), 0);
    // collectorSets counts how often the builder was handed a collector: once for the model parse,
    // once more for the property parse.
    EXPECT_EQ(builder.collectorSets, 1);
    EXPECT_EQ(builder.collector, &collector);
    EXPECT_EQ(ZELK::parsePropertyText("A[] 1", &builder, &collector), 0);
    EXPECT_EQ(builder.collectorSets, 2);
}

// Returns an anonymous std::tmpfile holding the text, rewound so the parser reads from the first
// byte; the caller closes it, which also deletes it.
std::FILE* fileWith(const std::string& text) {
    std::FILE* file = std::tmpfile();
    std::fputs(text.c_str(), file);
    std::rewind(file);
    return file;
}

TEST(GrammarEngine, FileEntryPoints) {
    std::string model = "int x;\n";
    for (int i = 0; i < 3000; ++i) // longer than one buffer fill
        model += "int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    model += "process P() { state s; init s; }\np = P();\nsystem p;\n";
    std::FILE* file = fileWith(model);
    RecordingBuilder builder;
    ZELK::ErrorCollector collector;
    EXPECT_EQ(ZELK::parseModelFile(file, &builder, &collector, true), 0);
    std::fclose(file);
    EXPECT_FALSE(collector.hasErrors());
    // The model ends with a process, an instantiation and a system line, and finishModel() is
    // recorded last.
    EXPECT_EQ(builder.calls.back().text, "finishModel()");
    EXPECT_EQ(builder.positionOf("declareVariable(v2999,0,1)"),
              (SourcePosition{3001, 5, 3001, 17}));

    std::FILE* queries = fileWith("E<> x\n\nA[] y --> z\n");
    RecordingBuilder queryBuilder;
    EXPECT_EQ(ZELK::parsePropertyFile(queries, &queryBuilder, &collector), -1);
    std::fclose(queries);
    std::FILE* good = fileWith("E<> x\n\ny --> z\n");
    RecordingBuilder goodBuilder;
    ZELK::ErrorCollector goodCollector;
    EXPECT_EQ(ZELK::parsePropertyFile(good, &goodBuilder, &goodCollector), 0);
    std::fclose(good);
    EXPECT_EQ(goodBuilder.texts(),
              (Calls{"pushIdentifier(x)", "addProperty(60,1)", "pushIdentifier(y)",
                     "pushIdentifier(z)", "addProperty(64,3)"}));
}

TEST(GrammarEngine, PrintSourcePosition) {
    struct Case {
        SourcePosition position;
        const char* text;
    };
    // The stored end column is one past the last character: a one-character or empty span prints
    // only its start, an end of 9 on the same line prints as 8, and an end of 4.2 prints as 4.1.
    const Case cases[] = {
        {{3, 5, 3, 6}, "3.5"},
        {{3, 5, 3, 5}, "3.5"},
        {{3, 5, 3, 9}, "3.5-8"},
        {{3, 5, 4, 2}, "3.5-4.1"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        ZELK::printSourcePosition(out, c.position);
        EXPECT_EQ(out.str(), c.text);
    }
}

} // namespace
