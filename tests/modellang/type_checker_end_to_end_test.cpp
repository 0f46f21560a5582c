/*
 * Runs whole models written in the text syntax through the parser, the system builder and the type
 * checker, then compares the collected errors and warnings against fixed lists. Each entry is
 * rendered as "message | path | line.column", so one string comparison covers the text, the
 * XML-style location path and the start position. parseAndCheck type-checks only when parsing
 * reported no errors. Each test also looks up one global variable by name to check how its record
 * initialiser was rewritten.
 */
#include "modellang/error_collector.h"
#include "modellang/grammar/parser.h"
#include "modellang/system_builder.h"
#include "modellang/timed_automata_system.h"
#include "modellang/type_checker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZELK {
namespace {

// Keeps the collector's order, so the expected lists below also pin down the order in which the
// checker reports.
std::vector<std::string> describe(const std::vector<ErrorEntry>& entries) {
    std::vector<std::string> texts;
    for (const ErrorEntry& e : entries) {
        texts.push_back(e.message + " | " + e.path + " | " + std::to_string(e.position.firstLine) +
                        "." + std::to_string(e.position.firstColumn));
    }
    return texts;
}

// Parses a whole model in the text syntax (through the system builder) and
// checks it when it parsed cleanly.
bool parseAndCheck(const char* text, TimedAutomataSystem& system, ErrorCollector& errors) {
    {
        // The builder exists only inside this block, so it is destroyed before the checker is
        // created and run over the finished system.
        SystemBuilder builder(&system);
        parseModelText(text, &builder, &errors, true, PART_MODEL);
    }
    // A parse failure skips checking entirely; the caller's assertion then prints the first parse
    // error.
    if (errors.hasErrors()) {
        return false;
    }
    TypeChecker checker(&system, &errors);
    system.accept(checker);
    return true;
}

// Each fault is expected at a fixed spot: v = 7 is outside [0,5] at 2.14, y = f() calls a function
// that writes g at 5.9, and the guard x != 1 at 13.24. The assignment g == 1 only compares and
// assigns nothing, so it gives a warning rather than an error.
TEST(TypeCheckerEndToEnd, ParsedModel) {
    const char* text = "const int N = 3;\n"
                       "int[0,5] v = 7;\n"
                       "int g;\n"
                       "int f() { g = 1; return 1; }\n"
                       "int y = f();\n"
                       "typedef struct { int a; bool b; } R;\n"
                       "R r = { b: 1, a: 2 };\n"
                       "clock x;\n"
                       "chan c;\n"
                       "process P() {\n"
                       "  state s { x < N }, t;\n"
                       "  init s;\n"
                       "  trans s -> t { guard x != 1; sync c?; assign g == 1; };\n"
                       "}\n"
                       "system P;\n";
    TimedAutomataSystem system;
    ErrorCollector errors;
    ASSERT_TRUE(parseAndCheck(text, system, errors))
        << "the model did not parse: " << describe(errors.errorList()).front();
    EXPECT_EQ(describe(errors.errorList()),
              (std::vector<std::string>{
                  "Initialiser is out of range | /nta/declaration | 2.14",
                  "Initialiser must not have side effects | /nta/declaration | 5.9",
                  "Invalid guard | /nta/template[1]/transition[1]/label[@kind=\"guard\"] | 13.24",
              }));
    EXPECT_EQ(describe(errors.warningList()),
              (std::vector<std::string>{"Expression does not have any effect | "
                                        "/nta/template[1]/transition[1]/label[@kind="
                                        "\"assignment\"] | 13.48"}));
    // The record initialiser is a list in field order, typed with R.
    const VariableRecord* r = nullptr;
    // No break, so if several globals were named r the last one would win.
    for (const VariableRecord& v : system.globalDeclarations().variables) {
        if (v.symbol.getName() == "r") {
            r = &v;
        }
    }
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->init.getKind(), EXPR_LIST);
    EXPECT_TRUE(r->init.getType() == r->symbol.getType());
    // The named initialiser { b: 1, a: 2 } is reordered into declaration order a, b, so element 0
    // holds 2 and element 1 holds 1.
    EXPECT_EQ(r->init[0].getValue(), 2);
    EXPECT_EQ(r->init[1].getValue(), 1);
}

TEST(TypeCheckerEndToEnd, FunctionsInstancesAndNestedInitialisers) {
    const char* text = "typedef struct { int a; int b; } R;\n"
                       "R rs[2] = { { b: 1, a: 2 }, { 3, 4 } };\n"
                       "int g;\n"
                       "int arr[3];\n"
                       "clock x;\n"
                       "broadcast chan bc;\n"
                       "void h() { int[0,3] l = 5; do { g = g + x; } while (x < 1); g++; }\n"
                       "process Q(int &p) {\n"
                       "  state s, t;\n"
                       "  init s;\n"
                       "  trans s -> t { guard x > 1; sync bc?; }, t -> s { sync g!; };\n"
                       "}\n"
                       "q = Q(arr[g]);\n"
                       "system q;\n";
    TimedAutomataSystem system;
    ErrorCollector errors;
    ASSERT_TRUE(parseAndCheck(text, system, errors))
        << "the model did not parse: " << describe(errors.errorList()).front();
    EXPECT_EQ(describe(errors.errorList()),
              (std::vector<std::string>{
                  "Initialiser is out of range | /nta/declaration | 7.25",
                  "Boolean expected here | /nta/declaration | 7.53",
                  "Incompatible types | /nta/declaration | 7.33",
                  "Clock guards are not allowed on broadcast receivers. | "
                  "/nta/template[1]/transition[1]/label[@kind=\"synchronisation\"] | 11.36",
                  "Channel expected | "
                  "/nta/template[1]/transition[2]/label[@kind=\"synchronisation\"] | 11.58",
                  "Incompatible argument | /nta/instantiation | 13.7",
              }));
    // The array of records becomes a list of lists, each in field order and
    // typed with the record type.
    const VariableRecord* rs = nullptr;
    // The last global named rs wins if the name were repeated.
    for (const VariableRecord& v : system.globalDeclarations().variables) {
        if (v.symbol.getName() == "rs") {
            rs = &v;
        }
    }
    ASSERT_NE(rs, nullptr);
    ASSERT_EQ(rs->init.getKind(), EXPR_LIST);
    EXPECT_TRUE(rs->init.getType() == rs->symbol.getType());
    // The outer list has one element per array slot, and each element is itself a list typed with
    // the array's element type.
    ASSERT_EQ(rs->init.getSubCount(), 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(rs->init[i].getKind(), EXPR_LIST);
        EXPECT_TRUE(rs->init[i].getType() == rs->symbol.getType().getSubType());
    }
    // The first element uses named fields out of order and is reordered to a = 2, b = 1. The
    // second is positional and stays 3, 4.
    EXPECT_EQ(rs->init[0][0].getValue(), 2);
    EXPECT_EQ(rs->init[0][1].getValue(), 1);
    EXPECT_EQ(rs->init[1][0].getValue(), 3);
    EXPECT_EQ(rs->init[1][1].getValue(), 4);
}

} // namespace
} // namespace ZELK
