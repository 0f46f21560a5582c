// Call sequences of the system builder for types and declarations: the
// records they leave in the parsed system, the messages and the stacks.
#include "builder_test_support.h"

#include "modellang/expr_kind.h"
#include "modellang/system_builder.h"
#include "modellang/timed_automata_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZELK {
namespace {

using namespace test;

// Declares a scalar variable, with no array sizes and no initialiser stacked for it; END closes
// the declaration.
#define VAR(name) CALL(declareVariable(name, 0, false))
#define END CALL(endVariableDeclaration())

// The default int range in the text the dump appends to an int declared without bounds.
const char* const R = "[-32767,32767]";

// Formats one declaration as a single line of the dumped system.
std::string var(const std::string& text) {
    return "var " + text + "\n";
}

// The cases leave their records empty, and the loop fills each one from expected and runs it as a
// one-case list. The last argument of pushNamedType counts the bounds already stacked, and the
// last argument of declareVariable says an initialiser is stacked above them.
TEST(SystemBuilderDeclarations, VariablesAndTheirTypes) {
    const std::string d = R;
    const std::vector<Case> cases = {
        {"plain int gets the default range", {INT, VAR("x"), END}, "", {}, 0, 0},
        {"const int keeps no range",
         {CALL(pushNamedType(TYPE_PREFIX_CONST, "int", 0)), NUM(3),
          CALL(declareVariable("N", 0, true)), END},
         "",
         {},
         0,
         0},
        {"meta int keeps the meta bit",
         {CALL(pushNamedType(TYPE_PREFIX_META, "int", 0)), VAR("m"), END},
         "",
         {},
         0,
         0},
        {"own range",
         {NUM(0), NUM(5), CALL(pushNamedType(TYPE_PREFIX_NONE, "int", 2)), VAR("y"), END},
         "",
         {},
         0,
         0},
    };
    // Plain and meta ints get the default range, a const int gets none and shows its initialiser,
    // and the two stacked bounds 0 and 5 become [0,5].
    const std::vector<std::string> expected = {var("x:int" + d), var("N:const int=3"),
                                               var("m:meta int" + d), var("y:int[0,5]")};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Case c = cases[i];
        // The record pointer points into expected, which outlives every runCases call in this
        // loop.
        c.records = expected[i].c_str();
        runCases({c});
    }
}

// Each case expects the builder to report the problem and still leave a corrected declaration
// where it can. A refused range, prefix or bound count is dropped, and an int then falls back to
// the default range. Clocks and channels keep their initialiser in the record despite the message.
// A void or unknown type leaves no record, and a repeated name records both variables next to the
// duplicate report.
TEST(SystemBuilderDeclarations, RefusedDeclarationsAreRepaired) {
    const std::vector<Case> cases = {
        {"const with range",
         {NUM(0), NUM(5), CALL(pushNamedType(TYPE_PREFIX_CONST, "int", 2)), NUM(1),
          CALL(declareVariable("N", 0, true)), END},
         "var N:const int=1\n",
         {"Constant must not have a range specification"},
         0,
         0},
        {"one bound",
         {NUM(3), CALL(pushNamedType(TYPE_PREFIX_NONE, "int", 1)), VAR("z"), END},
         "var z:int[-32767,32767]\n",
         {"Invalid number of arguments for this type."},
         0,
         0},
        {"bool with range",
         {NUM(0), NUM(1), CALL(pushNamedType(TYPE_PREFIX_NONE, "bool", 2)), VAR("b"), END},
         "var b:bool\n",
         {"Invalid number of arguments for this type."},
         0,
         0},
        {"clock with initialiser",
         {CALL(pushNamedType(TYPE_PREFIX_NONE, "clock", 0)), NUM(0),
          CALL(declareVariable("c", 0, true)), END},
         "var c:clock=0\n",
         {"Clocks cannot have initialisers"},
         0,
         0},
        {"void variable",
         {CALL(pushNamedType(TYPE_PREFIX_NONE, "void", 0)), VAR("v"), END},
         "",
         {"Cannot declare variable of this type"},
         0,
         0},
        {"const without initialiser",
         {CALL(pushNamedType(TYPE_PREFIX_CONST, "bool", 0)), VAR("f"), END},
         "var f:const bool\n",
         {"Constants must have an initialiser"},
         0,
         0},
        {"channel with initialiser",
         {CALL(pushNamedType(TYPE_PREFIX_NONE, "chan", 0)), NUM(1),
          CALL(declareVariable("c", 0, true)), END},
         "var c:chan=1\n",
         {"Channels cannot have initialisers"},
         0,
         0},
        {"const chan",
         {CALL(pushNamedType(TYPE_PREFIX_CONST, "chan", 0)), VAR("c"), END},
         "var c:chan\n",
         {"Invalid prefix"},
         0,
         0},
        {"urgent int",
         {CALL(pushNamedType(TYPE_PREFIX_URGENT, "int", 0)), VAR("i"), END},
         "var i:int[-32767,32767]\n",
         {"Invalid prefix"},
         0,
         0},
        {"meta clock",
         {CALL(pushNamedType(TYPE_PREFIX_META, "clock", 0)), VAR("c"), END},
         "var c:clock\n",
         {"Invalid prefix"},
         0,
         0},
        {"broadcast bool",
         {CALL(pushNamedType(TYPE_PREFIX_BROADCAST, "bool", 0)), VAR("b"), END},
         "var b:bool\n",
         {"Invalid prefix"},
         0,
         0},
        {"undeclared type keeps its bounds",
         {NUM(0), NUM(5), CALL(pushNamedType(TYPE_PREFIX_NONE, "nope", 2)), VAR("v"), END},
         "",
         {"Identifier is undeclared or not a type name", "Cannot declare variable of this type"},
         2,
         0},
        {"variable as type name",
         {INT, VAR("x"), END, CALL(pushNamedType(TYPE_PREFIX_NONE, "x", 0)), VAR("y"), END},
         "var x:int[-32767,32767]\n",
         {"Identifier is undeclared or not a type name", "Cannot declare variable of this type"},
         0,
         0},
        {"repeated name",
         {INT, VAR("x"), VAR("x"), END},
         "var x:int[-32767,32767]\nvar x:int[-32767,32767]\n",
         {"Duplicate definition of identifier x"},
         0,
         0},
    };
    runCases(cases);
}

// The urgent and broadcast prefixes are accepted, alone or together, on a chan and appear in the
// record; a code built from the number 3 is reported as an invalid prefix, and the plain chan is
// kept.
TEST(SystemBuilderDeclarations, ChannelPrefixes) {
    const std::vector<Case> cases = {
        {"urgent broadcast",
         {CALL(pushNamedType(TYPE_PREFIX_URGENT_BROADCAST, "chan", 0)), VAR("c"), END},
         "var c:urgent broadcast chan\n",
         {},
         0,
         0},
        {"urgent",
         {CALL(pushNamedType(TYPE_PREFIX_URGENT, "chan", 0)), VAR("c"), END},
         "var c:urgent chan\n",
         {},
         0,
         0},
        {"broadcast",
         {CALL(pushNamedType(TYPE_PREFIX_BROADCAST, "chan", 0)), VAR("c"), END},
         "var c:broadcast chan\n",
         {},
         0,
         0},
        {"a code the grammar never passes",
         {CALL(pushNamedType(TypePrefixCode(3), "chan", 0)), VAR("c"), END},
         "var c:chan\n",
         {"Invalid prefix"},
         0,
         0},
    };
    runCases(cases);
}

TEST(SystemBuilderDeclarations, TypeNamesAcceptARangeOnlyForPlainInt) {
    const std::vector<Case> cases = {
        {"typedef int",
         {INT, CALL(addTypeDefinition("I", 0)), CALL(endTypeDefinition()), NUM(0), NUM(9),
          CALL(pushNamedType(TYPE_PREFIX_NONE, "I", 2)), VAR("v"), END},
         "var v:int[0,9]\n",
         {},
         0,
         0},
        {"typedef ranged int",
         {NUM(0), NUM(9), CALL(pushNamedType(TYPE_PREFIX_NONE, "int", 2)),
          CALL(addTypeDefinition("J", 0)), CALL(endTypeDefinition()), NUM(0), NUM(3),
          CALL(pushNamedType(TYPE_PREFIX_NONE, "J", 2)), VAR("v"), END},
         "var v:int[0,9]\n",
         {"Invalid number of arguments for this type."},
         0,
         0},
        {"typedef const int",
         {CALL(pushNamedType(TYPE_PREFIX_CONST, "int", 0)), CALL(addTypeDefinition("K", 0)),
          CALL(endTypeDefinition()), NUM(0), NUM(3), CALL(pushNamedType(TYPE_PREFIX_NONE, "K", 2)),
          NUM(1), CALL(declareVariable("v", 0, true)), END},
         "var v:const int=1\n",
         {"Invalid number of arguments for this type."},
         0,
         0},
        {"typedef of an array",
         {INT, NUM(4), CALL(addTypeDefinition("A", 1)), CALL(endTypeDefinition()),
          CALL(pushNamedType(TYPE_PREFIX_NONE, "A", 0)), VAR("v"), END},
         "var v:array<4>(int)\n",
         {},
         0,
         0},
        {"end without type",
         {CALL(endTypeDefinition()), CALL(endVariableDeclaration()), CALL(endStructField()),
          CALL(endParameterDeclaration())},
         "",
         {},
         0,
         0},
    };
    // The last case calls every end method with nothing stacked and expects neither a record nor a
    // message.
    runCases(cases);
}

// Sizes are stacked in source order and the last one becomes the innermost array: for a[2][3], the
// stacked 2 and 3 give an array of 2 arrays of 3 ints. The const and meta prefixes are repeated on
// every level, and a missing size is recorded as 0. The const case binds a list built from two
// unnamed items.
TEST(SystemBuilderDeclarations, LastBracketIsInnermost) {
    const std::vector<Case> cases = {
        {"int a[2][3]",
         {INT, NUM(2), NUM(3), CALL(declareVariable("a", 2, false)), END},
         "var a:array<2>(array<3>(int[-32767,32767]))\n",
         {},
         0,
         0},
        {"const levels keep the bit",
         {CALL(pushNamedType(TYPE_PREFIX_CONST, "int", 0)), NUM(2), NUM(1), NUM(2),
          CALL(nameFieldInitialiser("")), NUM(3), CALL(nameFieldInitialiser("")),
          CALL(buildInitialiserList(2)), CALL(declareVariable("a", 2, true)), END},
         "var a:const array<2>(const array<1>(const int))=(520 2 3)\n",
         {},
         0,
         0},
        {"meta levels keep the bit",
         {CALL(pushNamedType(TYPE_PREFIX_META, "int", 0)), NUM(2),
          CALL(declareVariable("m", 1, false)), END},
         "var m:meta array<2>(meta int[-32767,32767])\n",
         {},
         0,
         0},
        {"missing size",
         {INT, CALL(declareVariable("a", 1, false)), END},
         "var a:array<0>(int[-32767,32767])\n",
         {},
         0,
         0},
    };
    runCases(cases);
}

// Each item is named right after it is pushed, and buildInitialiserList(2) folds the top two into
// one list whose type is a record with one field per item. The unnamed second item gets an unnamed
// field, which the field frame never indexes.
TEST(SystemBuilderDeclarations, InitialiserListsRecordTheirNames) {
    Fixture f;
    f.run(NUM(1));
    f.run(CALL(nameFieldInitialiser("x")));
    f.run(NUM(2));
    f.run(CALL(nameFieldInitialiser("")));
    f.run(CALL(buildInitialiserList(2)));
    ASSERT_EQ(f.builder.getExpressions().size(), 1u);
    const ExprNode list = f.builder.getExpressions().back();
    EXPECT_EQ(tree(list), "(520 1 2)");
    EXPECT_EQ(typeText(list.getType()), "struct{x:int;:int}");
    const ScopeFrame fields = list.getType().getRecordFields();
    EXPECT_EQ(fields.indexOf("x"), 0);
    EXPECT_EQ(fields.indexOf(""), -1);
    // The items get their own types back.
    EXPECT_EQ(typeText(list.subExpression(0).getType()), "int");
    // A nested list keeps its record type inside the field of its element.
    f.run(CALL(nameFieldInitialiser("inner")));
    // Naming the finished list and folding it again nests the first record type as the field
    // inner.
    f.run(CALL(buildInitialiserList(1)));
    EXPECT_EQ(typeText(f.builder.getExpressions().back().getType()),
              "struct{inner:struct{x:int;:int}}");
    // More items asked for than stacked: the list holds what there is.
    f.run(CALL(buildInitialiserList(5)));
    EXPECT_EQ(f.builder.getExpressions().back().getSubCount(), 1);
    // Neither the unnamed items nor the short stack raise a message.
    EXPECT_TRUE(f.messages().empty());
}

// pushStructType(prefix, n) gathers the last n fields closed by endStructField into a record type,
// and the number given to addStructField counts that field's stacked array sizes, as b shows with
// size 3. A const field loses const and gets the default range, a clock field is reported but
// kept, and a meta field silently loses meta. On a record, const stays while urgent is reported
// and dropped. An oversized count takes only what is stacked, and a field with no stacked type
// becomes void.
TEST(SystemBuilderDeclarations, RecordsHaveOneFieldPerName) {
    const std::vector<Case> cases = {
        {"fields",
         {INT, CALL(addStructField("a", 0)), NUM(3), CALL(addStructField("b", 1)),
          CALL(endStructField()), CALL(pushNamedType(TYPE_PREFIX_NONE, "bool", 0)),
          CALL(addStructField("f", 0)), CALL(endStructField()),
          CALL(pushStructType(TYPE_PREFIX_NONE, 3)), VAR("s"), END},
         "var s:struct{a:int[-32767,32767];b:array<3>(int[-32767,32767]);f:bool}\n",
         {},
         0,
         0},
        {"refused fields stay",
         {CALL(pushNamedType(TYPE_PREFIX_CONST, "int", 0)), CALL(addStructField("k", 0)),
          CALL(endStructField()), CALL(pushNamedType(TYPE_PREFIX_NONE, "clock", 0)),
          CALL(addStructField("t", 0)), CALL(endStructField()),
          CALL(pushStructType(TYPE_PREFIX_NONE, 2)), VAR("s"), END},
         "var s:struct{k:int[-32767,32767];t:clock}\n",
         {"Constant fields not allowed in struct", "Invalid type in structure"},
         0,
         0},
        {"meta field loses the bit",
         {CALL(pushNamedType(TYPE_PREFIX_META, "int", 0)), CALL(addStructField("m", 0)),
          CALL(endStructField()), CALL(pushStructType(TYPE_PREFIX_NONE, 1)), VAR("s"), END},
         "var s:struct{m:int[-32767,32767]}\n",
         {},
         0,
         0},
        {"nested record",
         {INT, CALL(addStructField("a", 0)), CALL(endStructField()),
          CALL(pushStructType(TYPE_PREFIX_NONE, 1)), CALL(addStructField("in", 0)),
          CALL(endStructField()), CALL(pushStructType(TYPE_PREFIX_NONE, 1)), VAR("s"), END},
         "var s:struct{in:struct{a:int[-32767,32767]}}\n",
         {},
         0,
         0},
        {"const record",
         {INT, CALL(addStructField("a", 0)), CALL(endStructField()),
          CALL(pushStructType(TYPE_PREFIX_CONST, 1)), VAR("s"), END},
         "var s:const struct{a:int[-32767,32767]}\n",
         {"Constants must have an initialiser"},
         0,
         0},
        {"urgent record",
         {INT, CALL(addStructField("a", 0)), CALL(endStructField()),
          CALL(pushStructType(TYPE_PREFIX_URGENT, 1)), VAR("s"), END},
         "var s:struct{a:int[-32767,32767]}\n",
         {"Invalid prefix"},
         0,
         0},
        // An error production left the field's type without a name.
        {"field entry without name",
         {INT, CALL(pushStructType(TYPE_PREFIX_NONE, 1)), VAR("s"), END},
         "var s:struct{:int}\n",
         {},
         0,
         0},
        {"more fields counted than stacked",
         {INT, CALL(addStructField("a", 0)), CALL(endStructField()),
          CALL(pushStructType(TYPE_PREFIX_NONE, 4)), VAR("s"), END},
         "var s:struct{a:int[-32767,32767]}\n",
         {},
         0,
         0},
        {"field without declaration type",
         {CALL(addStructField("a", 0)), CALL(endStructField()),
          CALL(pushStructType(TYPE_PREFIX_NONE, 1)), VAR("s"), END},
         "var s:struct{a:void}\n",
         {"Invalid type in structure"},
         0,
         0},
    };
    runCases(cases);
}

// Parameters accumulate until beginTemplate, whose count says how many of them the template takes.
// The flag of declareParameter marks a reference, and its number counts stacked array sizes.
// References and const ints are recorded without the default range. Array parameters become
// references whichever flag is passed, with one message about arrays of references. Clocks and
// channels passed by value are reported but kept as declared.
TEST(SystemBuilderDeclarations, ParametersCollectUntilTheTemplate) {
    const std::vector<Case> cases = {
        {"value and reference",
         {INT, CALL(declareParameter("v", false, 0)), CALL(endParameterDeclaration()), INT,
          CALL(declareParameter("r", true, 0)), CALL(endParameterDeclaration()),
          CALL(pushNamedType(TYPE_PREFIX_CONST, "int", 0)), CALL(declareParameter("k", false, 0)),
          CALL(endParameterDeclaration()), CALL(beginTemplate("T", 3)), CALL(endTemplate())},
         "template T(v:int[-32767,32767];r:&int;k:const int)\nend\n",
         {},
         0,
         0},
        {"arrays are references",
         {INT, NUM(2), CALL(declareParameter("a", false, 1)), CALL(endParameterDeclaration()), INT,
          NUM(2), CALL(declareParameter("b", true, 1)), CALL(endParameterDeclaration()),
          CALL(beginTemplate("T", 2)), CALL(endTemplate())},
         "template T(a:&array<2>(int);b:&array<2>(int))\nend\n",
         {"declaration of array of references"},
         0,
         0},
        {"clock and chan values",
         {CALL(pushNamedType(TYPE_PREFIX_NONE, "clock", 0)), CALL(declareParameter("c", false, 0)),
          CALL(endParameterDeclaration()), CALL(pushNamedType(TYPE_PREFIX_URGENT, "chan", 0)),
          CALL(declareParameter("h", false, 0)), CALL(endParameterDeclaration()),
          CALL(pushNamedType(TYPE_PREFIX_NONE, "chan", 0)), CALL(declareParameter("g", true, 0)),
          CALL(endParameterDeclaration()), CALL(beginTemplate("T", 3)), CALL(endTemplate())},
         "template T(c:clock;h:urgent chan;g:&chan)\nend\n",
         {"Value parameters of this type are not allowed",
          "Value parameters of this type are not allowed"},
         0,
         0},
    };
    runCases(cases);
}

// With true, declareProgressMeasure takes a measure and the guard beneath it from the expression
// stack; with false it takes only a measure and leaves the guard empty. With nothing stacked it
// declares nothing and reports nothing. The expression stack ends empty, so every pushed
// expression was consumed.
TEST(SystemBuilderDeclarations, ProgressMeasuresGoToTheCurrentDeclarations) {
    Fixture f;
    f.run(INT);
    f.run(VAR("x"));
    f.run(END);
    f.run(CALL(pushIdentifier("x")));
    f.run(NUM(0));
    f.run(CALL(applyBinary(EXPR_GREATER)));
    f.run(CALL(pushIdentifier("x")));
    f.run(CALL(declareProgressMeasure(true)));
    f.run(CALL(pushIdentifier("x")));
    f.run(CALL(declareProgressMeasure(false)));
    f.run(CALL(declareProgressMeasure(true))); // nothing stacked: nothing declared
    const auto& progress = f.system.globalDeclarations().progress;
    ASSERT_EQ(progress.size(), 2u);
    // The guarded entry keeps x > 0 as its guard and x as its measure.
    EXPECT_EQ(tree(progress.front().guard), "(25 x 0)");
    EXPECT_EQ(tree(progress.front().measure), "x");
    EXPECT_TRUE(progress.back().guard.isEmpty());
    EXPECT_EQ(f.builder.getExpressions().size(), 0u);
    EXPECT_TRUE(f.messages().empty());
}

// The const's initialiser expression is stored in constantValuation, keyed by the symbol that name
// lookup resolves, exactly once.
TEST(SystemBuilderDeclarations, ConstantsAreBoundToTheirInitialisers) {
    Fixture f;
    f.run(CALL(pushNamedType(TYPE_PREFIX_CONST, "int", 0)));
    f.run(NUM(7));
    f.run(CALL(declareVariable("N", 0, true)));
    f.run(END);
    SymbolRef n;
    ASSERT_TRUE(f.system.globalDeclarations().frame.resolve("N", n));
    ASSERT_EQ(f.system.constantValuation().count(n), 1u);
    EXPECT_EQ(tree(f.system.constantValuation().at(n)), "7");
}

// The default range is made of real constant int expressions, -32767 and 32767, not just printed
// text.
TEST(SystemBuilderDeclarations, DefaultRangeIsExactlyPlusMinus32767) {
    Fixture f;
    f.run(INT);
    f.run(VAR("x"));
    f.run(END);
    SymbolRef x;
    ASSERT_TRUE(f.system.globalDeclarations().frame.resolve("x", x));
    const auto bounds = x.getType().getRangeBounds();
    EXPECT_EQ(bounds.first.getKind(), EXPR_CONST);
    EXPECT_EQ(bounds.first.getValue(), -32767);
    EXPECT_EQ(bounds.second.getValue(), 32767);
    EXPECT_TRUE(bounds.first.getType().hasBase(BASE_INT));
    // A const int and a reference parameter carry no bounds.
    f.run(CALL(pushNamedType(TYPE_PREFIX_CONST, "int", 0)));
    f.run(NUM(1));
    f.run(CALL(declareVariable("k", 0, true)));
    f.run(END);
    SymbolRef k;
    ASSERT_TRUE(f.system.globalDeclarations().frame.resolve("k", k));
    EXPECT_TRUE(k.getType().getRangeBounds().first.isEmpty());
}

// Even without a message collector, the builder repairs the const chan to a plain chan, silently,
// and endVariableDeclaration leaves the type stack empty.
TEST(SystemBuilderDeclarations, NoCollectorMeansNoReports) {
    TimedAutomataSystem system;
    SystemBuilder builder(&system);
    builder.pushNamedType(TYPE_PREFIX_CONST, "chan", 0);
    builder.declareVariable("c", 0, false);
    builder.endVariableDeclaration();
    EXPECT_EQ(dump(system), "var c:chan\n");
    EXPECT_EQ(builder.typeStackSize(), 0u);
}

} // namespace
} // namespace ZELK
