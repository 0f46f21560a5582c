/*
 * Tests how the type checker validates and normalises variable initialisers and how it matches
 * call arguments to formal parameters. Two golden tables drive most checks: each case builds its
 * type and expression in a fresh ModelBuilder, so node positions are reproducible, then compares
 * the collected reports, and for accepted initialisers also the flat values the constant evaluator
 * reads from the rewritten initialiser. Further tests pin down the normal form (typed lists in
 * field order, also stored in the constant valuation), its stability under a second check, the
 * rejection of non-constant or side-effecting initialisers and of parameter-sized arrays, channel
 * class ordering and InitialiserException copying.
 */
#include "type_checker_fixture.h"

#include "modellang/constant_evaluator.h"
#include "modellang/type_checker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ZELK::test {
namespace {

// Path carried by reports about global declarations; template declarations use a template path
// instead, as in the parameterised-array test.
const char* const DECLARATION = "/nta/declaration";

// An initialiser case: the declared type and the initialiser, built into a
// fresh model, and the reports expected at the nodes picked out of the
// initialiser (by item index; an empty list names the initialiser itself).
struct InitCase {
    const char* text;
    std::function<TypeRef(ModelBuilder&)> type;
    std::function<ExprNode(ModelBuilder&)> init;
    // Each pair is a message and an index path for pick, e.g. {1} is the second item of the
    // initialiser list; the pairs must be in the order the checker reports them.
    std::vector<std::pair<const char*, std::vector<int>>> expected;
    // Left empty for rejected cases, which, together with a non-empty expected list, marks the
    // initialiser as kept unchanged.
    std::vector<int> values; // flat values of the accepted initialiser
};

// Both fields range over 0..10; built anew in each model because its bounds draw positions.
TypeRef fieldsAB(ModelBuilder& m) {
    return ModelBuilder::record({{"a", m.range(0, 10)}, {"b", m.range(0, 10)}});
}

// Built once; the lambdas take the builder so every node is made inside the case's own model.
const std::vector<InitCase>& initCases() {
    static const std::vector<InitCase> cases = {
        {"int[3] = {1, 2, 3}",
         [](ModelBuilder& m) -> TypeRef { return m.arrayOf(3, m.plainInt()); },
         [](ModelBuilder& m) -> ExprNode {
             // Accepted as written, with the values read back in order.
             return m.list(std::vector<int>{1, 2, 3});
         },
         {},
         {1, 2, 3}},
        {"int[3] = {1, 2}",
         [](ModelBuilder& m) -> TypeRef { return m.arrayOf(3, m.plainInt()); },
         [](ModelBuilder& m) -> ExprNode {
             // Two items for three elements is reported at the list itself, not at an item.
             return m.list(std::vector<int>{1, 2});
         },
         {{"Missing fields in initialiser", {}}},
         {}},
        {"int[3] = {1, 2, 3, 4}",
         [](ModelBuilder& m) -> TypeRef { return m.arrayOf(3, m.plainInt()); },
         [](ModelBuilder& m) -> ExprNode {
             return m.list(std::vector<int>{1, 2, 3, 4});
         },
         {{"Excess elements in array initialiser", {}}},
         {}},
        {"int[3] = {1, f: 2, 3}",
         [](ModelBuilder& m) -> TypeRef { return m.arrayOf(3, m.plainInt()); },
         [](ModelBuilder& m) -> ExprNode {
             // A field name is meaningless in an array initialiser and is reported at that item,
             // index 1.
             return m.list(Items{{"", m.num(1)}, {"f", m.num(2)}, {"", m.num(3)}});
         },
         {{"Unknown field specified in initialiser", {1}}},
         {}},
        {"int[3] = 5",
         [](ModelBuilder& m) -> TypeRef { return m.arrayOf(3, m.plainInt()); },
         [](ModelBuilder& m) -> ExprNode { return m.num(5); },
         {{"Invalid array initialiser", {}}},
         {}},
        {"int[0,5] = 7",
         [](ModelBuilder& m) -> TypeRef { return m.range(0, 5); },
         [](ModelBuilder& m) -> ExprNode { return m.num(7); },
         {{"Initialiser is out of range", {}}},
         {}},
        {"int[0,5] = -1",
         [](ModelBuilder& m) -> TypeRef { return m.range(0, 5); },
         [](ModelBuilder& m) -> ExprNode { return m.unary(EXPR_NEGATE, m.num(1)); },
         {{"Initialiser is out of range", {}}},
         {}},
        {"int[0,5] = 5",
         [](ModelBuilder& m) -> TypeRef { return m.range(0, 5); },
         [](ModelBuilder& m) -> ExprNode { return m.num(5); },
         {},
         {5}},
        {"int[0,5] = N with N = 3",
         [](ModelBuilder& m) -> TypeRef { return m.range(0, 5); },
         [](ModelBuilder& m) -> ExprNode {
             // The constant N is resolved through the valuation, so the value read back is 3.
             return m.id(
                 m.global("N", ModelBuilder::prefixed(m.plainInt(), PREFIX_CONSTANT), m.num(3)));
         },
         {},
         {3}},
        {"int[0,5] = N with N = 6",
         [](ModelBuilder& m) -> TypeRef { return m.range(0, 5); },
         [](ModelBuilder& m) -> ExprNode {
             return m.id(
                 m.global("N", ModelBuilder::prefixed(m.plainInt(), PREFIX_CONSTANT), m.num(6)));
         },
         {{"Initialiser is out of range", {}}},
         {}},
        {"int[0,5] = {1}",
         [](ModelBuilder& m) -> TypeRef { return m.range(0, 5); },
         [](ModelBuilder& m) -> ExprNode { return m.list(std::vector<int>{1}); },
         {{"Invalid initialiser", {}}},
         {}},
        {"bool = 2",
         [](ModelBuilder&) -> TypeRef { return BASE_BOOL; },
         [](ModelBuilder& m) -> ExprNode { return m.num(2); },
         {},
         {2}},
        {"bool = {1}",
         [](ModelBuilder&) -> TypeRef { return BASE_BOOL; },
         [](ModelBuilder& m) -> ExprNode { return m.list(std::vector<int>{1}); },
         {{"Invalid initialiser", {}}},
         {}},
        {"clock = 3",
         [](ModelBuilder&) -> TypeRef { return BASE_CLOCK; },
         [](ModelBuilder& m) -> ExprNode { return m.num(3); },
         {},
         {3}},
        {"struct {a, b} = {b: 1, a: 2}",
         fieldsAB,
         [](ModelBuilder& m) -> ExprNode {
             // Named items are reordered to field order: a=2 comes out before b=1.
             return m.list(Items{{"b", m.num(1)}, {"a", m.num(2)}});
         },
         {},
         {2, 1}},
        {"struct {a, b} = {1, b: 2}",
         fieldsAB,
         [](ModelBuilder& m) -> ExprNode {
             // The positional item fills a, the named one fills b.
             return m.list(Items{{"", m.num(1)}, {"b", m.num(2)}});
         },
         {},
         {1, 2}},
        {"struct {a, b} = {1}",
         fieldsAB,
         [](ModelBuilder& m) -> ExprNode { return m.list(std::vector<int>{1}); },
         {{"Incomplete initialiser", {}}},
         {}},
        {"struct {a, b} = {1, 2, 3}",
         fieldsAB,
         [](ModelBuilder& m) -> ExprNode {
             // The extra item is reported at index 2, yet the initialiser is still accepted and
             // evaluates to {1, 2}.
             return m.list(std::vector<int>{1, 2, 3});
         },
         {{"Excess elements in intialiser", {2}}},
         {1, 2}},
        {"struct {a, b} = {c: 1, 2}",
         fieldsAB,
         [](ModelBuilder& m) -> ExprNode {
             // c is reported at item 0, and the record is still reported as incomplete.
             return m.list(Items{{"c", m.num(1)}, {"", m.num(2)}});
         },
         {{"Unknown field", {0}}, {"Incomplete initialiser", {}}},
         {}},
        {"struct {a, b} = {a: 1, a: 2}",
         fieldsAB,
         [](ModelBuilder& m) -> ExprNode {
             // The second a is reported; b stays unset, which adds an incomplete report at the
             // list.
             return m.list(Items{{"a", m.num(1)}, {"a", m.num(2)}});
         },
         {{"Multiple initialisers for field", {1}}, {"Incomplete initialiser", {}}},
         {}},
        {"struct {a, b} = {b: 1, 2}",
         fieldsAB,
         [](ModelBuilder& m) -> ExprNode {
             // After b: the positional item has no field left, so it is excess, and a is never
             // set.
             return m.list(Items{{"b", m.num(1)}, {"", m.num(2)}});
         },
         {{"Excess elements in intialiser", {1}}, {"Incomplete initialiser", {}}},
         {}},
        {"struct {a, b} = {11, 1}",
         fieldsAB,
         [](ModelBuilder& m) -> ExprNode {
             // 11 exceeds a's upper bound 10 and is reported at item 0.
             return m.list(std::vector<int>{11, 1});
         },
         {{"Initialiser is out of range", {0}}},
         {}},
        {"struct {a, b} = 5",
         fieldsAB,
         [](ModelBuilder& m) -> ExprNode { return m.num(5); },
         {{"Invalid initialiser for struct", {}}},
         {}},
        {"struct {a, b}[2] = {{1, 2}, {b: 3, a: 4}}",
         [](ModelBuilder& m) -> TypeRef { return m.arrayOf(2, fieldsAB(m)); },
         [](ModelBuilder& m) -> ExprNode {
             // The second record is written b then a, so the flat values are 1, 2, then 4, 3 in
             // field order.
             return m.list(Items{{"", m.list(std::vector<int>{1, 2})},
                                 {"", m.list(Items{{"b", m.num(3)}, {"a", m.num(4)}})}});
         },
         {},
         {1, 2, 4, 3}},
        {"struct {int a[2]; bool b;} = {b: 0, a: {5, 6}}",
         [](ModelBuilder& m) -> TypeRef {
             return ModelBuilder::record({{"a", m.arrayOf(2, m.plainInt())}, {"b", BASE_BOOL}});
         },
         [](ModelBuilder& m) -> ExprNode {
             // The array field a is flattened first, then b: {5, 6, 0}.
             return m.list(Items{{"b", m.num(0)}, {"a", m.list(std::vector<int>{5, 6})}});
         },
         {},
         {5, 6, 0}},
        {"int[2][2] = {{1, 2}, {3}}",
         [](ModelBuilder& m) -> TypeRef { return m.arrayOf(2, m.arrayOf(2, m.plainInt())); },
         [](ModelBuilder& m) -> ExprNode {
             // The short inner list {3} is reported at item 1.
             return m.list(
                 Items{{"", m.list(std::vector<int>{1, 2})}, {"", m.list(std::vector<int>{3})}});
         },
         {{"Missing fields in initialiser", {1}}},
         {}},
    };
    return cases;
}

// Follows the indices from the root down; an empty path returns e itself.
ExprNode pick(ExprNode e, const std::vector<int>& where) {
    for (int i : where) {
        e = e.subExpression(i);
    }
    return e;
}

TEST(TypeCheckerInitialisers, GoldenTable) {
    for (const InitCase& c : initCases()) {
        ModelBuilder m;
        TypeRef type = c.type(m);
        ExprNode init = c.init(m);
        VariableRecord* v = m.variable(m.system.globalDeclarations(), "v", type, init);
        m.checkSystem();
        std::vector<Report> expected;
        for (const auto& [message, where] : c.expected) {
            // Every expected report is at the position of the picked node under the global
            // declaration path.
            expected.push_back({message, DECLARATION, pick(init, where).getPosition()});
        }
        EXPECT_EQ(m.reports(), expected) << c.text;
        if (!c.values.empty()) {
            std::vector<int> values;
            // Reads v->init after checking, i.e. the checker's rewritten form, not the list as
            // built.
            ConstantEvaluator(m.system.constantValuation()).evaluateInto(v->init, values);
            EXPECT_EQ(values, c.values) << c.text;
        }
        // A case with reports but no values must leave the initialiser as the very node that was
        // built.
        bool refusedByThrow = !expected.empty() && c.values.empty();
        if (refusedByThrow) {
            EXPECT_TRUE(v->init.isSameNode(init)) << c.text << ": kept unchecked";
        }
    }
}

// The normal form of array and record initialisers: lists typed with the
// declared type, one element per array element, records in field order.
TEST(TypeCheckerInitialisers, NormalFormIsTypedListsInFieldOrder) {
    ModelBuilder m;
    TypeRef rec = ModelBuilder::record({{"a", m.plainInt()}, {"b", BASE_BOOL}});
    TypeRef type = m.arrayOf(2, rec);
    ExprNode second = m.list(Items{{"b", m.num(1)}, {"a", m.num(7)}});
    // The first record is positional {3, 0}; the second is named in reverse field order.
    ExprNode init = m.list(Items{{"", m.list(std::vector<int>{3, 0})}, {"", second}});
    VariableRecord* v = m.variable(m.system.globalDeclarations(), "v",
                                   ModelBuilder::prefixed(type, PREFIX_CONSTANT), init);
    m.checkSystem();
    ASSERT_TRUE(m.reports().empty());
    ExprNode result = v->init;
    ASSERT_EQ(result.getKind(), EXPR_LIST);
    // The list carries the variable's declared type, prefix included.
    EXPECT_TRUE(result.getType() == v->symbol.getType());
    // The rewritten list keeps the position of the list as written.
    EXPECT_EQ(result.getPosition(), init.getPosition());
    ASSERT_EQ(result.getSubCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(result[i].getKind(), EXPR_LIST);
        EXPECT_TRUE(result[i].getType() == rec);
    }
    // The second record was written b: 1, a: 7; in normal form a comes first.
    EXPECT_EQ(result[1][0].getValue(), 7);
    EXPECT_EQ(result[1][1].getValue(), 1);
    // The constant valuation holds the normal form.
    EXPECT_TRUE(m.system.constantValuation().at(v->symbol).isSameNode(result));
}

TEST(TypeCheckerInitialisers, CheckingANormalFormAgainGivesTheSameResult) {
    for (const InitCase& c : initCases()) {
        // Only cases accepted without reports are rechecked.
        if (!c.expected.empty()) {
            continue;
        }
        ModelBuilder m;
        TypeRef type = c.type(m);
        VariableRecord* v = m.variable(m.system.globalDeclarations(), "v", type, c.init(m));
        m.checkSystem();
        ASSERT_TRUE(m.reports().empty()) << c.text;
        // A second checker sharing the same collector, so any report it raises shows up in
        // m.reports().
        TypeChecker checker(&m.system, &m.errors);
        // Passes the unprefixed declared type and the already normalised initialiser; equal
        // structure and type and no reports show the normal form is a fixed point.
        ExprNode again = checker.checkInitialiser(type, v->init);
        EXPECT_TRUE(again.isEqual(v->init)) << c.text;
        EXPECT_TRUE(again.getType() == v->init.getType()) << c.text;
        EXPECT_TRUE(m.reports().empty()) << c.text;
    }
}

TEST(TypeCheckerInitialisers, InitialisersMustBeConstantAndFreeOfSideEffects) {
    ModelBuilder m;
    // A plain, non-constant global, so reading it is not constant.
    SymbolRef g = m.global("g", m.plainInt());
    FunctionRecord* f = m.function("f", {}, m.plainInt());
    // f writes g, which makes any call to it side-effecting.
    ModelBuilder::append(f, new ExprStatement(m.assign(m.id(g), m.num(1))));
    ModelBuilder::append(f, new ReturnStatement(m.num(1)));
    FunctionRecord* pure = m.function("pure", {}, m.plainInt());
    // Returns a constant, and its call as the initialiser of z draws no report.
    ModelBuilder::append(pure, new ReturnStatement(m.num(2)));
    ExprNode fromVariable = m.id(g);
    ExprNode fromSetter = m.call(f->symbol, {});
    m.global("x", m.plainInt(), fromVariable);
    m.global("y", m.plainInt(), fromSetter);
    m.global("z", m.plainInt(), m.call(pure->symbol, {}));
    SymbolRef arr = m.global("arr", m.arrayOf(2, m.plainInt()));
    // Indexing a non-constant array is not constant; the report lands on the index node.
    ExprNode element = m.index(m.id(arr), m.num(1));
    m.global("w", m.plainInt(), element);
    m.checkSystem();
    // Reports follow declaration order x, y, w, with none for z.
    EXPECT_EQ(m.reports(),
              (std::vector<Report>{
                  {"Constant expression expected", DECLARATION, fromVariable.getPosition()},
                  {"Initialiser must not have side effects", DECLARATION, fromSetter.getPosition()},
                  {"Constant expression expected", DECLARATION, element.getPosition()},
              }));
}

TEST(TypeCheckerInitialisers, ArrayOfParameterisedSizeCannotBeInitialised) {
    ModelBuilder m;
    // N is a constant template parameter, so the array's size is only known per instance.
    TemplateRecord* t =
        m.templ("P", {{"N", ModelBuilder::prefixed(m.plainInt(), PREFIX_CONSTANT)}});
    ExprNode init = m.list(std::vector<int>{1, 2});
    // Declared in the template's own declarations, so the report carries the template path.
    m.variable(*t, "a",
               TypeRef::makeArray(m.id(ModelBuilder::templateParameter(t, 0)), m.plainInt()), init);
    m.checkSystem();
    EXPECT_EQ(m.reports(),
              (std::vector<Report>{{"Arrays with parameterized size cannot have an initialiser",
                                    "/nta/template[1]/declaration", init.getPosition()}}));
}

TEST(TypeCheckerInitialisers, EvaluatedNormalFormIsFlatInFieldOrder) {
    // An independent oracle: the flat values of a record initialiser written
    // with its fields in reverse order are the values sorted by field.
    for (int fields = 1; fields <= 6; ++fields) {
        ModelBuilder m;
        Fields declared;
        Items items;
        // Fields are declared f0 upwards, but the items below are written from the last field
        // down.
        for (int f = 0; f < fields; ++f) {
            declared.push_back({"f" + std::to_string(f), m.range(-100, 100)});
        }
        for (int f = fields - 1; f >= 0; --f) {
            // Value 10f-7: with three fields the items are f2=13, f1=3, f0=-7, and the expected
            // flat values are -7, 3, 13 twice.
            items.push_back({"f" + std::to_string(f), m.num(10 * f - 7)});
        }
        VariableRecord* v = m.variable(
            m.system.globalDeclarations(), "v",
            ModelBuilder::prefixed(m.arrayOf(2, ModelBuilder::record(declared)), PREFIX_CONSTANT),
            m.list(Items{{"", m.list(items)}, {"", m.list(items)}}));
        m.checkSystem();
        ASSERT_TRUE(m.reports().empty());
        std::vector<int> expected;
        for (int copy = 0; copy < 2; ++copy) {
            for (int f = 0; f < fields; ++f) {
                expected.push_back(10 * f - 7);
            }
        }
        std::vector<int> values;
        ConstantEvaluator evaluator(m.system.constantValuation());
        evaluator.evaluateInto(v->init, values);
        EXPECT_EQ(values, expected);
        // Through the constant: v[1].f(last) reads the last field of the second record.
        values.clear();
        evaluator.evaluateInto(m.id(v->symbol), values);
        EXPECT_EQ(values, expected);
    }
}

// Argument against parameter: the parameter type, the argument and the
// expected message (none when accepted); every report is at the argument.
struct ParamCase {
    const char* text;
    std::function<TypeRef(ModelBuilder&)> parameter;
    std::function<ExprNode(ModelBuilder&)> argument;
    std::vector<const char*> expected;
};

// A non-constant reference parameter type.
TypeRef ref(const TypeRef& t) {
    return ModelBuilder::prefixed(t, PREFIX_REFERENCE);
}
// A constant reference parameter type.
TypeRef constRef(const TypeRef& t) {
    return ModelBuilder::prefixed(t, PREFIX_REFERENCE | PREFIX_CONSTANT);
}
ExprNode var(ModelBuilder& m, const TypeRef& t) {
    // The counter is shared by all calls in the process, so each variable gets a new name (v0, v1,
    // …) that never repeats.
    static int serial = 0;
    return m.id(m.global("v" + std::to_string(serial++), t));
}

// In the table, a value parameter reports this only when the argument's range lies wholly outside,
// e.g. [11,20] against [0,10], while a constant reference also reports [5,20].
const char* const OUTSIDE = "Range of argument is outside of the range of the formal parameter";
// Used for non-constant references, which in the table need the argument's range to equal the
// parameter's.
const char* const MISMATCH = "Range of argument does not match range of formal parameter";

const std::vector<ParamCase>& paramCases() {
    static const std::vector<ParamCase> cases = {
        {"int& [0,10] <- 5",
         [](ModelBuilder& m) -> TypeRef { return ref(m.range(0, 10)); },
         [](ModelBuilder& m) -> ExprNode { return m.num(5); },
         {"Reference parameter requires left value argument"}},
        {"const int& [0,10] <- 5",
         [](ModelBuilder& m) -> TypeRef { return constRef(m.range(0, 10)); },
         [](ModelBuilder& m) -> ExprNode { return m.num(5); },
         {}},
        {"int [0,10] <- 11",
         [](ModelBuilder& m) -> TypeRef { return m.range(0, 10); },
         [](ModelBuilder& m) -> ExprNode { return m.num(11); },
         {OUTSIDE}},
        {"int [0,10] <- 10",
         [](ModelBuilder& m) -> TypeRef { return m.range(0, 10); },
         [](ModelBuilder& m) -> ExprNode { return m.num(10); },
         {}},
        {"int [0,10] <- var [5,20]",
         [](ModelBuilder& m) -> TypeRef { return m.range(0, 10); },
         [](ModelBuilder& m) -> ExprNode { return var(m, m.range(5, 20)); },
         {}},
        {"int [0,10] <- var [11,20]",
         [](ModelBuilder& m) -> TypeRef { return m.range(0, 10); },
         [](ModelBuilder& m) -> ExprNode { return var(m, m.range(11, 20)); },
         {OUTSIDE}},
        {"int [0,10] <- unconstrained var",
         [](ModelBuilder& m) -> TypeRef { return m.range(0, 10); },
         [](ModelBuilder& m) -> ExprNode { return var(m, m.plainInt()); },
         {}},
        {"int& [0,10] <- var [0,5]",
         [](ModelBuilder& m) -> TypeRef { return ref(m.range(0, 10)); },
         [](ModelBuilder& m) -> ExprNode { return var(m, m.range(0, 5)); },
         {MISMATCH}},
        {"int& [0,10] <- var [0,10]",
         [](ModelBuilder& m) -> TypeRef { return ref(m.range(0, 10)); },
         [](ModelBuilder& m) -> ExprNode { return var(m, m.range(0, 10)); },
         {}},
        {"int& [0,10] <- unconstrained var",
         [](ModelBuilder& m) -> TypeRef { return ref(m.range(0, 10)); },
         [](ModelBuilder& m) -> ExprNode { return var(m, m.plainInt()); },
         {MISMATCH}},
        {"const int& [0,10] <- var [2,5]",
         [](ModelBuilder& m) -> TypeRef { return constRef(m.range(0, 10)); },
         [](ModelBuilder& m) -> ExprNode { return var(m, m.range(2, 5)); },
         {}},
        {"const int& [0,10] <- var [5,20]",
         [](ModelBuilder& m) -> TypeRef { return constRef(m.range(0, 10)); },
         [](ModelBuilder& m) -> ExprNode { return var(m, m.range(5, 20)); },
         {OUTSIDE}},
        {"const int& [0,10] <- var [11,20]",
         [](ModelBuilder& m) -> TypeRef { return constRef(m.range(0, 10)); },
         [](ModelBuilder& m) -> ExprNode { return var(m, m.range(11, 20)); },
         {OUTSIDE}},
        {"int[3] <- int[4] of another range",
         [](ModelBuilder& m) -> TypeRef { return m.arrayOf(3, m.range(0, 10)); },
         [](ModelBuilder& m) -> ExprNode { return var(m, m.arrayOf(4, m.range(11, 20))); },
         {"Parameter array size does not match argument array size", OUTSIDE}},
        {"int[3] <- int[3]",
         [](ModelBuilder& m) -> TypeRef { return m.arrayOf(3, m.range(0, 10)); },
         [](ModelBuilder& m) -> ExprNode { return var(m, m.arrayOf(3, m.range(0, 10))); },
         {}},
        {"int[3] <- int",
         [](ModelBuilder& m) -> TypeRef { return m.arrayOf(3, m.range(0, 10)); },
         [](ModelBuilder& m) -> ExprNode { return var(m, m.range(0, 10)); },
         {"Incompatible argument to array parameter"}},
        {"chan <- urgent chan",
         [](ModelBuilder&) -> TypeRef { return BASE_CHANNEL; },
         [](ModelBuilder& m) -> ExprNode {
             // The channel cases accept exactly the pairs where the argument's channelClass is not
             // below the parameter's: urgent 0, broadcast 1, plain 2.
             return var(m, ModelBuilder::prefixed(BASE_CHANNEL, PREFIX_URGENT));
         },
         {"Incompatible channel type"}},
        {"chan <- broadcast chan",
         [](ModelBuilder&) -> TypeRef { return BASE_CHANNEL; },
         [](ModelBuilder& m) -> ExprNode {
             return var(m, ModelBuilder::prefixed(BASE_CHANNEL, PREFIX_BROADCAST));
         },
         {"Incompatible channel type"}},
        {"chan <- chan",
         [](ModelBuilder&) -> TypeRef { return BASE_CHANNEL; },
         [](ModelBuilder& m) -> ExprNode { return var(m, BASE_CHANNEL); },
         {}},
        {"urgent chan <- broadcast chan",
         [](ModelBuilder&) -> TypeRef {
             // Urgent (class 0) takes broadcast (class 1).
             return ModelBuilder::prefixed(BASE_CHANNEL, PREFIX_URGENT);
         },
         [](ModelBuilder& m) -> ExprNode {
             return var(m, ModelBuilder::prefixed(BASE_CHANNEL, PREFIX_BROADCAST));
         },
         {}},
        {"broadcast chan <- chan",
         [](ModelBuilder&) -> TypeRef {
             return ModelBuilder::prefixed(BASE_CHANNEL, PREFIX_BROADCAST);
         },
         [](ModelBuilder& m) -> ExprNode { return var(m, BASE_CHANNEL); },
         {}},
        {"broadcast chan <- urgent chan",
         [](ModelBuilder&) -> TypeRef {
             // Broadcast (class 1) rejects urgent (class 0).
             return ModelBuilder::prefixed(BASE_CHANNEL, PREFIX_BROADCAST);
         },
         [](ModelBuilder& m) -> ExprNode {
             return var(m, ModelBuilder::prefixed(BASE_CHANNEL, PREFIX_URGENT));
         },
         {"Incompatible channel type"}},
        {"int [2,5] <- true",
         [](ModelBuilder& m) -> TypeRef { return m.range(2, 5); },
         [](ModelBuilder& m) -> ExprNode { return m.num(1); },
         {OUTSIDE}},
        {"int [2,5] <- const bool 1",
         [](ModelBuilder& m) -> TypeRef { return m.range(2, 5); },
         [](ModelBuilder& m) -> ExprNode {
             // A constant bool with value 1 is checked by value, like the literal 1 against [2,5].
             return m.id(
                 m.global("cb", ModelBuilder::prefixed(BASE_BOOL, PREFIX_CONSTANT), m.num(1)));
         },
         {OUTSIDE}},
        {"int [0,5] <- bool var",
         [](ModelBuilder& m) -> TypeRef { return m.range(0, 5); },
         [](ModelBuilder& m) -> ExprNode { return var(m, BASE_BOOL); },
         {}},
        {"bool <- int var",
         [](ModelBuilder&) -> TypeRef { return BASE_BOOL; },
         [](ModelBuilder& m) -> ExprNode { return var(m, m.range(-3, 3)); },
         {}},
        {"clock <- 1",
         [](ModelBuilder&) -> TypeRef { return BASE_CLOCK; },
         [](ModelBuilder& m) -> ExprNode { return m.num(1); },
         {"Incompatible argument"}},
        {"int <- clock",
         [](ModelBuilder& m) -> TypeRef { return m.range(0, 5); },
         [](ModelBuilder& m) -> ExprNode { return var(m, BASE_CLOCK); },
         {"Incompatible argument"}},
        {"record <- other record",
         [](ModelBuilder&) -> TypeRef {
             return ModelBuilder::record({{"a", BASE_BOOL}});
         },
         [](ModelBuilder& m) -> ExprNode {
             // Built separately from the parameter's record, so even an identical field list is
             // reported as incompatible.
             return var(m, ModelBuilder::record({{"a", BASE_BOOL}}));
         },
         {"Argument has incompatible type"}},
        {"int& [0,N] <- var [0,N]",
         [](ModelBuilder& m) -> TypeRef {
             // N is a non-constant global, so the upper bound is symbolic.
             return ref(m.range(m.num(0), m.id(m.global("N", m.plainInt()))));
         },
         [](ModelBuilder& m) -> ExprNode {
             // Looks N up in the same global frame, so both ranges name the same symbol and match.
             SymbolRef n = m.system.globalDeclarations().frame.symbolAt(
                 m.system.globalDeclarations().frame.indexOf("N"));
             return var(m, m.range(m.num(0), m.id(n)));
         },
         {}},
        {"int& [0,N] <- var [0,10]",
         [](ModelBuilder& m) -> TypeRef {
             // A reference with a symbolic bound does not match the literal range [0,10].
             return ref(m.range(m.num(0), m.id(m.global("N", m.plainInt()))));
         },
         [](ModelBuilder& m) -> ExprNode { return var(m, m.range(0, 10)); },
         {MISMATCH}},
        {"int [0,N] <- var [0,10]",
         [](ModelBuilder& m) -> TypeRef {
             // A value parameter with the same bounds accepts the argument.
             return m.range(m.num(0), m.id(m.global("N", m.plainInt())));
         },
         [](ModelBuilder& m) -> ExprNode { return var(m, m.range(0, 10)); },
         {}},
    };
    return cases;
}

TEST(TypeCheckerParameters, GoldenTable) {
    for (const ParamCase& c : paramCases()) {
        ModelBuilder m;
        TypeRef parameter = c.parameter(m);
        ExprNode argument = c.argument(m);
        TypeChecker checker(&m.system, &m.errors);
        // The argument must type-check before compatibility is tested.
        ASSERT_TRUE(checker.checkExpression(argument)) << c.text;
        ConstantEvaluator evaluator(m.system.constantValuation());
        // Called directly, outside any declaration, so every report has an empty path.
        checker.checkParameterCompatibility(evaluator, parameter, argument);
        std::vector<Report> expected;
        for (const char* message : c.expected) {
            expected.push_back({message, "", argument.getPosition()});
        }
        EXPECT_EQ(m.reports(), expected) << c.text;
    }
}

TEST(TypeCheckerParameters, ChannelClasses) {
    ModelBuilder m;
    TypeChecker checker(&m.system, &m.errors);
    // Urgent wins over broadcast: a channel carrying both prefixes still gets class 0.
    EXPECT_EQ(checker.channelClass(ModelBuilder::prefixed(BASE_CHANNEL, PREFIX_URGENT)), 0);
    EXPECT_EQ(checker.channelClass(
                  ModelBuilder::prefixed(BASE_CHANNEL, PREFIX_URGENT | PREFIX_BROADCAST)),
              0);
    EXPECT_EQ(checker.channelClass(ModelBuilder::prefixed(BASE_CHANNEL, PREFIX_BROADCAST)), 1);
    EXPECT_EQ(checker.channelClass(BASE_CHANNEL), 2);
}

TEST(TypeCheckerInitialiserException, CopiesAreIndependentAndTextIsBounded) {
    std::string longText(400, 'x');
    ExprNode expr = ExprNode::makeConstant(SourcePosition{2, 3, 2, 4}, 9);
    InitialiserException original(expr, longText.c_str());
    // A 400-character text is cut to 255 characters.
    EXPECT_EQ(std::string(original.what()), std::string(255, 'x'));
    InitialiserException copy = original;
    {
        // inner is destroyed before copy is read, so copy must not depend on inner's storage.
        InitialiserException inner(ExprNode::makeConstant(NO_POSITION, 1), "short");
        copy = inner;
    }
    EXPECT_STREQ(copy.what(), "short");
    EXPECT_EQ(copy.expression.getValue(), 1);
    // Assigning to the copy leaves the original's expression and position untouched.
    EXPECT_TRUE(original.expression.isSameNode(expr));
    EXPECT_EQ(original.expression.getPosition(), (SourcePosition{2, 3, 2, 4}));
}

} // namespace
} // namespace ZELK::test
