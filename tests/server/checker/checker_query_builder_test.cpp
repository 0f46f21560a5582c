// The query builder: kinds, records and their numbering, errors that drop
// the rest of the text, compilation failures and oversized normal forms as
// errors, re-parsing, and random texts.
#include "tests/server/checker/checker_fixture.h"

#include "modellang/expr_kind.h"
#include "runtime/query/or_expr.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace checker_test;

namespace {

// The model has one clock x, a bounded int a, and an edge from s to u that needs x >= 1 and sets a
// to 1.
const char* const MODEL = "clock x;\n"
                          "int[0,2] a;\n"
                          "process P() { state s { x <= 2 }, u; init s;\n"
                          "  trans s -> u { guard x >= 1; assign a = 1; }; }\n"
                          "system P;\n";

struct Fixture : ::testing::Test {
    // Members are initialised in declaration order: the model before the checker that takes
    // model.get(), and the checker before the builder it makes.
    std::unique_ptr<ZELK::TimedAutomataSystem> model = loadModel(MODEL);
    ModelCheckerHandle checker{new ModelChecker(model.get(), makeOptions(0, 0, 0))};
    ObjectHandle<PropertyBuilder> builder = checker->makePropertyBuilder();
};

// n disjunctions (x < 1 || x > 2) joined by &&.
std::string disjunctions(int n) {
    // For example, n = 2 gives "(x < 1 || x > 2) && (x < 1 || x > 2)".
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += (i > 0 ? " && " : "") + std::string("(x < 1 || x > 2)");
    }
    return text;
}

using QueryBuilder = Fixture;

TEST_F(QueryBuilder, Table) {
    struct Row {
        std::string text;
        std::vector<int> kinds; // one per record, in order
        std::vector<int> lines;
        bool errors;
    };
    // The kinds are 1 for E<>, 2 for E[], 3 for A<>, 0 for A[] and 4 for -->. An erroneous query
    // keeps the records before it and drops itself and all later ones, and leading blank lines
    // count in the line numbers. Twenty-one disjunctions are refused under E<> and on the left of
    // -->, but accepted under A[] and on the right of -->.
    const std::vector<Row> rows = {
        {"E<> P.u", {1}, {1}, false},
        {"E[] P.s", {2}, {1}, false},
        {"A<> P.u", {3}, {1}, false},
        {"A[] not deadlock", {0}, {1}, false},
        {"P.s --> P.u && a == 1", {4}, {1}, false},
        {"", {}, {}, false},
        {"E<> P.u\nA[] a <= 2\n", {1, 0}, {1, 2}, false},
        {"\n\nE<> x > 3", {1}, {3}, false},
        {"E<> a = 1\nE<> P.u", {}, {}, true},
        {"E<> P.u\nE<> a++ == 1\nA[] P.s", {1}, {1}, true},
        {"E<> x < 5 % 0", {}, {}, true},
        {"E<> x < 5 % 0\nE<> P.u", {}, {}, true},
        {"E<> P.u\nE<> x < 5 % 0", {1}, {1}, true},
        {"E<> (", {}, {}, true},
        {"E<> nothing", {}, {}, true},
        {"E<> " + disjunctions(19), {1}, {1}, false},
        {"E<> " + disjunctions(21), {}, {}, true},
        {"A[] " + disjunctions(21), {0}, {1}, false},
        {"P.s --> " + disjunctions(21), {4}, {1}, false},
        {disjunctions(21) + " --> P.u", {}, {}, true},
    };
    // One builder parses every row. Because the record counts are compared exactly, each parse
    // must replace what the previous one left.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 80));
        builder->parse(row.text.c_str());
        EXPECT_EQ(row.errors, builder->hasErrors());
        if (row.errors) {
            ASSERT_FALSE(builder->getErrors().empty());
            EXPECT_FALSE(builder->getErrors().front().message.empty());
        }
        const auto& records = builder->getProperties();
        ASSERT_EQ(row.kinds.size(), records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            // Indices count from 0 in text order and restart with each parse.
            EXPECT_EQ(static_cast<int>(i), records[i].index);
            EXPECT_EQ(row.kinds[i], static_cast<int>(records[i].kind));
            EXPECT_EQ(row.lines[i], records[i].line);
            ASSERT_TRUE(records[i].compiled);
            EXPECT_FALSE(records[i].formula.isEmpty());
        }
        // A query text never adds expression records.
        EXPECT_TRUE(builder->getExpressions().empty());
    }
}

TEST_F(QueryBuilder, LeadsToKeepsBothSides) {
    ASSERT_EQ(0, builder->parse("P.s --> a == 1"));
    ASSERT_EQ(1u, builder->getProperties().size());
    const PropertyRecord& r = builder->getProperties().front();
    EXPECT_EQ(64, r.formula.getKind()); // leads-to
    ASSERT_EQ(2, r.formula.getSubCount());
    EXPECT_EQ("P.s", r.formula[0].toString(false));
    EXPECT_EQ("a == 1", r.formula[1].toString(false));
    // The compiled form of a leads-to is expected to be an OrExpr.
    EXPECT_NE(nullptr, dynamic_cast<const OrExpr*>(r.compiled.get()));
}

// A query that type-checks but cannot be compiled is an error of the text.
TEST_F(QueryBuilder, CompilationFailuresAreErrors) {
    builder->parse("E<> x < 5 % 0");
    ASSERT_TRUE(builder->hasErrors());
    // The message must quote the offending subexpression as written.
    EXPECT_NE(std::string::npos, builder->getErrors().front().message.find("5 % 0"))
        << builder->getErrors().front().message;
    EXPECT_TRUE(builder->getProperties().empty());
}

TEST_F(QueryBuilder, QuitAndReparse) {
    // "quit" sets hasQuit and yields no records.
    builder->parse("quit");
    EXPECT_TRUE(builder->hasQuit());
    EXPECT_TRUE(builder->getProperties().empty());
    // The next parse clears the quit flag even when that parse fails.
    builder->parse("E<> a = 1");
    EXPECT_TRUE(builder->hasErrors());
    EXPECT_FALSE(builder->hasQuit());
    builder->parse("E<> P.u\nE<> P.s");
    EXPECT_FALSE(builder->hasErrors());
    ASSERT_EQ(2u, builder->getProperties().size());
    EXPECT_EQ(1, builder->getProperties()[1].index);
    // The queries of the builder run as the checker's jobs.
    EXPECT_EQ('T', check(*checker, "E<> P.u"));
}

// Random token strings: the builder answers with records or errors, never
// raises, and every record is complete and numbered in order.
TEST_F(QueryBuilder, RandomTexts) {
    // The tokens mix pieces of valid queries with ones the grammar rejects, so most texts are
    // refused.
    const std::vector<std::string> tokens = {
        "E<>", "E[]",  "A<>",   "A[]", "-->", "P.s",  "P.u",   "x", "a", "deadlock", "not", "&&",
        "||",  "(",    ")",     "<",   "<=",  "==",   "=",     "1", "0", "%",        "/",   "-",
        "\n",  "quit", "imply", "P",   ".",   "true", "false", "?", ":", "++",       "x'",  "5",
    };
    // The fixed seed makes the 3000 texts the same on every run.
    std::mt19937 random(3);
    int accepted = 0;
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Each text has 1 to 9 tokens.
        int length = 1 + static_cast<int>(random() % 9);
        for (int i = 0; i < length; ++i) {
            text += tokens[random() % tokens.size()] + " ";
        }
        SCOPED_TRACE(text);
        // Whatever the text, parse has to report through its records and errors and must not
        // throw.
        ASSERT_NO_THROW(builder->parse(text.c_str()));
        const auto& records = builder->getProperties();
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(static_cast<int>(i), records[i].index);
            EXPECT_TRUE(records[i].compiled);
            EXPECT_GE(static_cast<int>(records[i].kind), 0);
            EXPECT_LE(static_cast<int>(records[i].kind), 4);
        }
        accepted += static_cast<int>(records.size());
        refused += builder->hasErrors();
    }
    // Both outcomes have to occur often enough for the checks above to mean something.
    EXPECT_GT(accepted, 50);
    EXPECT_GT(refused, 1000);
}

} // namespace
