/*
 * Drives the TypeChecker directly on expression trees built with the CheckerFixture helpers over a
 * fixed set of globals declared in the fixture constructor. A golden table gives, for each textual
 * form, a lambda that builds the tree, the base type the checker must store on the root, the
 * ordered reports with the operand path of the node each must point at, and the value
 * checkExpression returns. The remaining tests probe single queries on the checker:
 * binaryResultType, the type and constraint-class predicates, type equivalence, assignment
 * compatibility, lvalue and fixed-lvalue detection, side-effect freedom and constant creation.
 * Each test builds its own checker over the fixture's system and error collector.
 */
#include "type_checker_fixture.h"

#include "modellang/type_checker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ZELK::test {
namespace {

// Where a report is expected: the operand indices from the root.
using Where = std::vector<int>;

// One expected report: its message, and the path to the node whose position the report must carry.
struct Expected {
    const char* message;
    Where where;
};

// The constructor declares clocks x and y, bounded integers i and j in [0,10] and k in [0,5], bool
// b, and constant c = 3. It also declares a 5-element int array a, record variables, a plain and
// an urgent channel, the two-int function f2 and the void function vf.
class TypeCheckerExpressions : public CheckerFixture {
  public:
    SymbolRef x, y, i, j, k, b, c, a, r1, r1b, r2, ch, urgentCh, f2, vf;
    TypeRef r1Type, r2Type;

    TypeCheckerExpressions() {
        x = global("x", BASE_CLOCK);
        y = global("y", BASE_CLOCK);
        i = global("i", range(0, 10));
        j = global("j", range(0, 10));
        k = global("k", range(0, 5));
        b = global("b", BASE_BOOL);
        c = global("c", prefixed(range(0, 10), PREFIX_CONSTANT), num(3));
        a = global("a", arrayOf(5, plainInt()));
        // r1Type and r2Type have identical fields but come from separate record calls. The table
        // expects them to be neither comparable nor assignable to each other, so declaration
        // identity, not field layout, decides record equivalence.
        r1Type = record({{"f", plainInt()}, {"g", BASE_BOOL}});
        r2Type = record({{"f", plainInt()}, {"g", BASE_BOOL}});
        r1 = global("r1", r1Type);
        r1b = global("r1b", r1Type);
        r2 = global("r2", r2Type);
        ch = global("ch", BASE_CHANNEL);
        urgentCh = global("uch", prefixed(BASE_CHANNEL, PREFIX_URGENT));
        // Only the function's symbol is kept; calls are built from it.
        f2 = function("f2", {{"p", plainInt()}, {"q", plainInt()}}, plainInt())->symbol;
        vf = function("vf", {}, BASE_VOID)->symbol;
    }

    // Alias of binary, used only to make comparison cases read as comparisons.
    ExprNode cmp(int kind, const ExprNode& l, const ExprNode& r) { return binary(kind, l, r); }

    // Follows operand indices from the root. For i + a[7], the path {1, 1} picks the right operand
    // a[7] and then its index 7. An empty path is the root itself.
    static ExprNode nodeAt(ExprNode e, const Where& where) {
        for (int operand : where) {
            e = e.subExpression(operand);
        }
        return e;
    }
};

// answer and expected are independent: some calls are reported yet still answered true, and some
// rejected trees still get a stored type.
struct TypingCase {
    const char* text;
    std::function<ExprNode(TypeCheckerExpressions&)> build;
    BaseType type;                  // stored type when accepted
    std::vector<Expected> expected; // the reports, in order; empty when accepted
    bool answer;                    // what checkExpression answers
};

const std::vector<TypingCase>& typingCases() {
    // Built once as a function-local static. Each lambda takes the fixture, so the golden test
    // builds a fresh tree for every case.
    static const std::vector<TypingCase> cases = {
        // Clock arithmetic.
        {"x + 1",
         [](TypeCheckerExpressions& f) { return f.binary(EXPR_ADD, f.id(f.x), f.num(1)); },
         BASE_CLOCK,
         {},
         true},
        {"1 + x",
         [](TypeCheckerExpressions& f) { return f.binary(EXPR_ADD, f.num(1), f.id(f.x)); },
         BASE_CLOCK,
         {},
         true},
        {"x - 1",
         [](TypeCheckerExpressions& f) { return f.binary(EXPR_SUB, f.id(f.x), f.num(1)); },
         BASE_CLOCK,
         {},
         true},
        {"1 - x",
         [](TypeCheckerExpressions& f) { return f.binary(EXPR_SUB, f.num(1), f.id(f.x)); },
         BASE_UNKNOWN,
         {{"Invalid operands to binary operator", {}}},
         false},
        {"x - y",
         [](TypeCheckerExpressions& f) { return f.binary(EXPR_SUB, f.id(f.x), f.id(f.y)); },
         BASE_DIFF,
         {},
         true},
        {"x * 2",
         [](TypeCheckerExpressions& f) { return f.binary(EXPR_MUL, f.id(f.x), f.num(2)); },
         BASE_UNKNOWN,
         {{"Invalid operands to binary operator", {}}},
         false},
        {"(x - y) + 1",
         [](TypeCheckerExpressions& f) {
             // A clock difference plus an integer stays a difference.
             return f.binary(EXPR_ADD, f.binary(EXPR_SUB, f.id(f.x), f.id(f.y)), f.num(1));
         },
         BASE_DIFF,
         {},
         true},
        {"1 - (x - y)",
         [](TypeCheckerExpressions& f) {
             // An integer minus a difference is accepted as a difference, unlike 1 - x on a single
             // clock.
             return f.binary(EXPR_SUB, f.num(1), f.binary(EXPR_SUB, f.id(f.x), f.id(f.y)));
         },
         BASE_DIFF,
         {},
         true},
        // Clock comparisons.
        {"x < 5",
         [](TypeCheckerExpressions& f) { return f.cmp(EXPR_LESS, f.id(f.x), f.num(5)); },
         BASE_INVARIANT,
         {},
         true},
        {"x <= 5",
         [](TypeCheckerExpressions& f) { return f.cmp(EXPR_LESS_EQ, f.id(f.x), f.num(5)); },
         BASE_INVARIANT,
         {},
         true},
        {"5 > x",
         [](TypeCheckerExpressions& f) { return f.cmp(EXPR_GREATER, f.num(5), f.id(f.x)); },
         BASE_INVARIANT,
         {},
         true},
        {"3 >= x",
         [](TypeCheckerExpressions& f) { return f.cmp(EXPR_GREATER_EQ, f.num(3), f.id(f.x)); },
         BASE_INVARIANT,
         {},
         true},
        {"x < y",
         [](TypeCheckerExpressions& f) { return f.cmp(EXPR_LESS, f.id(f.x), f.id(f.y)); },
         BASE_INVARIANT,
         {},
         true},
        {"x > y",
         [](TypeCheckerExpressions& f) { return f.cmp(EXPR_GREATER, f.id(f.x), f.id(f.y)); },
         BASE_INVARIANT,
         {},
         true},
        {"x - y > 3",
         [](TypeCheckerExpressions& f) {
             // A difference bounded from below is classed as an invariant here, even though x > 5
             // on a single clock is a guard.
             return f.cmp(EXPR_GREATER, f.binary(EXPR_SUB, f.id(f.x), f.id(f.y)), f.num(3));
         },
         BASE_INVARIANT,
         {},
         true},
        {"5 < x",
         [](TypeCheckerExpressions& f) { return f.cmp(EXPR_LESS, f.num(5), f.id(f.x)); },
         BASE_GUARD,
         {},
         true},
        {"x > 5",
         [](TypeCheckerExpressions& f) { return f.cmp(EXPR_GREATER, f.id(f.x), f.num(5)); },
         BASE_GUARD,
         {},
         true},
        {"x >= 3",
         [](TypeCheckerExpressions& f) { return f.cmp(EXPR_GREATER_EQ, f.id(f.x), f.num(3)); },
         BASE_GUARD,
         {},
         true},
        {"x == 5",
         [](TypeCheckerExpressions& f) { return f.cmp(EXPR_EQUAL, f.id(f.x), f.num(5)); },
         BASE_GUARD,
         {},
         true},
        {"x == y",
         [](TypeCheckerExpressions& f) { return f.cmp(EXPR_EQUAL, f.id(f.x), f.id(f.y)); },
         BASE_GUARD,
         {},
         true},
        {"x != 5",
         [](TypeCheckerExpressions& f) { return f.cmp(EXPR_NOT_EQUAL, f.id(f.x), f.num(5)); },
         BASE_CONSTRAINT,
         {},
         true},
        {"x < 5 && y > 3",
         [](TypeCheckerExpressions& f) {
             // Joining an upper and a lower clock bound lifts the class to guard.
             return f.binary(EXPR_LAND, f.cmp(EXPR_LESS, f.id(f.x), f.num(5)),
                             f.cmp(EXPR_GREATER, f.id(f.y), f.num(3)));
         },
         BASE_GUARD,
         {},
         true},
        {"i && x < 5",
         [](TypeCheckerExpressions& f) {
             // An integer conjoined with an upper bound keeps the invariant class.
             return f.binary(EXPR_LAND, f.id(f.i), f.cmp(EXPR_LESS, f.id(f.x), f.num(5)));
         },
         BASE_INVARIANT,
         {},
         true},
        {"x != 1 && x < 5",
         [](TypeCheckerExpressions& f) {
             // x != 1 alone is already a constraint, and conjunction keeps the widest class,
             // constraint.
             return f.binary(EXPR_LAND, f.cmp(EXPR_NOT_EQUAL, f.id(f.x), f.num(1)),
                             f.cmp(EXPR_LESS, f.id(f.x), f.num(5)));
         },
         BASE_CONSTRAINT,
         {},
         true},
        {"x < 5 || i == 1",
         [](TypeCheckerExpressions& f) {
             // A disjunction involving an upper bound is a constraint, while the next case, with a
             // lower bound, stays a guard.
             return f.binary(EXPR_LOR, f.cmp(EXPR_LESS, f.id(f.x), f.num(5)),
                             f.cmp(EXPR_EQUAL, f.id(f.i), f.num(1)));
         },
         BASE_CONSTRAINT,
         {},
         true},
        {"i == 1 || x > 5",
         [](TypeCheckerExpressions& f) {
             return f.binary(EXPR_LOR, f.cmp(EXPR_EQUAL, f.id(f.i), f.num(1)),
                             f.cmp(EXPR_GREATER, f.id(f.x), f.num(5)));
         },
         BASE_GUARD,
         {},
         true},
        {"!(x < 5)",
         [](TypeCheckerExpressions& f) {
             // Negating a clock comparison yields a constraint.
             return f.unary(EXPR_LNOT, f.cmp(EXPR_LESS, f.id(f.x), f.num(5)));
         },
         BASE_CONSTRAINT,
         {},
         true},
        {"!x",
         [](TypeCheckerExpressions& f) { return f.unary(EXPR_LNOT, f.id(f.x)); },
         BASE_UNKNOWN,
         {{"Invalid operation for type", {}}},
         false},
        {"x && 1",
         [](TypeCheckerExpressions& f) { return f.binary(EXPR_LAND, f.id(f.x), f.num(1)); },
         BASE_UNKNOWN,
         {{"Invalid operands to binary operator", {}}},
         false},
        {"x + 1 < 3",
         [](TypeCheckerExpressions& f) {
             // A clock plus a constant, bounded from above, is still an invariant.
             return f.cmp(EXPR_LESS, f.binary(EXPR_ADD, f.id(f.x), f.num(1)), f.num(3));
         },
         BASE_INVARIANT,
         {},
         true},
        // Integers and booleans.
        {"i < 5",
         [](TypeCheckerExpressions& f) { return f.cmp(EXPR_LESS, f.id(f.i), f.num(5)); },
         BASE_INT,
         {},
         true},
        {"i && b",
         [](TypeCheckerExpressions& f) { return f.binary(EXPR_LAND, f.id(f.i), f.id(f.b)); },
         BASE_INT,
         {},
         true},
        {"i + b",
         [](TypeCheckerExpressions& f) { return f.binary(EXPR_ADD, f.id(f.i), f.id(f.b)); },
         BASE_INT,
         {},
         true},
        {"i <? 3",
         [](TypeCheckerExpressions& f) { return f.binary(EXPR_MINIMUM, f.id(f.i), f.num(3)); },
         BASE_INT,
         {},
         true},
        {"!b",
         [](TypeCheckerExpressions& f) { return f.unary(EXPR_LNOT, f.id(f.b)); },
         BASE_INT,
         {},
         true},
        {"-i",
         [](TypeCheckerExpressions& f) { return f.unary(EXPR_NEGATE, f.id(f.i)); },
         BASE_INT,
         {},
         true},
        {"-x",
         [](TypeCheckerExpressions& f) { return f.unary(EXPR_NEGATE, f.id(f.x)); },
         BASE_UNKNOWN,
         {{"Invalid operation for type", {}}},
         false},
        {"r1 == r1b",
         [](TypeCheckerExpressions& f) { return f.cmp(EXPR_EQUAL, f.id(f.r1), f.id(f.r1b)); },
         BASE_INT,
         {},
         true},
        {"r1 != r1b",
         [](TypeCheckerExpressions& f) { return f.cmp(EXPR_NOT_EQUAL, f.id(f.r1), f.id(f.r1b)); },
         BASE_INT,
         {},
         true},
        {"r1 == r2",
         [](TypeCheckerExpressions& f) { return f.cmp(EXPR_EQUAL, f.id(f.r1), f.id(f.r2)); },
         BASE_UNKNOWN,
         {{"Invalid operands to binary operator", {}}},
         false},
        {"r1 < r1b",
         [](TypeCheckerExpressions& f) { return f.cmp(EXPR_LESS, f.id(f.r1), f.id(f.r1b)); },
         BASE_UNKNOWN,
         {{"Invalid operands to binary operator", {}}},
         false},
        // Increments, decrements and assignments.
        {"i++",
         [](TypeCheckerExpressions& f) { return f.unary(EXPR_POST_INC, f.id(f.i)); },
         BASE_INT,
         {},
         true},
        {"--i",
         [](TypeCheckerExpressions& f) { return f.unary(EXPR_PRE_DEC, f.id(f.i)); },
         BASE_INT,
         {},
         true},
        {"b++",
         [](TypeCheckerExpressions& f) { return f.unary(EXPR_POST_INC, f.id(f.b)); },
         BASE_BOOL,
         {{"Argument must be an integer value", {}}},
         false},
        {"x++",
         [](TypeCheckerExpressions& f) { return f.unary(EXPR_PRE_INC, f.id(f.x)); },
         BASE_CLOCK,
         {{"Argument must be an integer value", {}}},
         false},
        {"++c",
         [](TypeCheckerExpressions& f) { return f.unary(EXPR_PRE_INC, f.id(f.c)); },
         BASE_INT,
         {{"Left hand side value expected", {0}}},
         false},
        {"i++ ++",
         [](TypeCheckerExpressions& f) {
             // The inner i++ is not an lvalue, so the outer increment is reported at operand 0.
             // The root still gets int.
             return f.unary(EXPR_POST_INC, f.unary(EXPR_POST_INC, f.id(f.i)));
         },
         BASE_INT,
         {{"Left hand side value expected", {0}}},
         false},
        {"3 = i",
         [](TypeCheckerExpressions& f) { return f.assign(f.num(3), f.id(f.i)); },
         BASE_INT,
         {{"Left hand side value expected", {0}}},
         false},
        {"c = 1",
         [](TypeCheckerExpressions& f) { return f.assign(f.id(f.c), f.num(1)); },
         BASE_INT,
         {{"Left hand side value expected", {0}}},
         false},
        {"x = 0",
         [](TypeCheckerExpressions& f) { return f.assign(f.id(f.x), f.num(0)); },
         BASE_CLOCK,
         {},
         true},
        {"i = b",
         [](TypeCheckerExpressions& f) { return f.assign(f.id(f.i), f.id(f.b)); },
         BASE_INT,
         {},
         true},
        {"i = x",
         [](TypeCheckerExpressions& f) { return f.assign(f.id(f.i), f.id(f.x)); },
         BASE_INT,
         {{"Incompatible types", {}}},
         false},
        {"r1 = r1b",
         [](TypeCheckerExpressions& f) { return f.assign(f.id(f.r1), f.id(f.r1b)); },
         BASE_RECORD,
         {},
         true},
        {"r1 = r2",
         [](TypeCheckerExpressions& f) { return f.assign(f.id(f.r1), f.id(f.r2)); },
         BASE_RECORD,
         {{"Incompatible types", {}}},
         false},
        {"a = a",
         [](TypeCheckerExpressions& f) { return f.assign(f.id(f.a), f.id(f.a)); },
         BASE_ARRAY,
         {{"Incompatible types", {}}},
         false},
        {"ch = ch",
         [](TypeCheckerExpressions& f) { return f.assign(f.id(f.ch), f.id(f.ch)); },
         BASE_CHANNEL,
         {{"Incompatible types", {}}},
         false},
        {"i += 2",
         [](TypeCheckerExpressions& f) { return f.binary(EXPR_ADD_ASSIGN, f.id(f.i), f.num(2)); },
         BASE_INT,
         {},
         true},
        {"x += 1",
         [](TypeCheckerExpressions& f) { return f.binary(EXPR_ADD_ASSIGN, f.id(f.x), f.num(1)); },
         BASE_CLOCK,
         {{"Non-integer types must use regular assignment operator.", {}}},
         false},
        {"c >>= 1",
         [](TypeCheckerExpressions& f) { return f.binary(EXPR_SHR_ASSIGN, f.id(f.c), f.num(1)); },
         BASE_INT,
         {{"Left hand side value expected", {0}}},
         false},
        // Subscripts.
        {"a[i]",
         [](TypeCheckerExpressions& f) { return f.index(f.id(f.a), f.id(f.i)); },
         BASE_INT,
         {},
         true},
        {"a[4]",
         [](TypeCheckerExpressions& f) { return f.index(f.id(f.a), f.num(4)); },
         BASE_INT,
         {},
         true},
        {"a[c + 1]",
         [](TypeCheckerExpressions& f) {
             // c is the constant 3, so the index 4 fits within the 5 elements and is accepted.
             return f.index(f.id(f.a), f.binary(EXPR_ADD, f.id(f.c), f.num(1)));
         },
         BASE_INT,
         {},
         true},
        {"a[5]",
         [](TypeCheckerExpressions& f) { return f.index(f.id(f.a), f.num(5)); },
         BASE_INT,
         {{"Array index out of range", {1}}},
         false},
        {"a[-1]",
         [](TypeCheckerExpressions& f) {
             // A negative constant index is rejected, and the report points at the index node, not
             // at the subscript.
             return f.index(f.id(f.a), f.unary(EXPR_NEGATE, f.num(1)));
         },
         BASE_INT,
         {{"Array index out of range", {1}}},
         false},
        {"a[x]",
         [](TypeCheckerExpressions& f) { return f.index(f.id(f.a), f.id(f.x)); },
         BASE_INT,
         {{"Integer expected here", {1}}},
         false},
        {"i[0]",
         [](TypeCheckerExpressions& f) { return f.index(f.id(f.i), f.num(0)); },
         BASE_UNKNOWN,
         {{"Array expected here", {0}}},
         false},
        {"i[x]",
         [](TypeCheckerExpressions& f) { return f.index(f.id(f.i), f.id(f.x)); },
         BASE_UNKNOWN,
         {{"Integer expected here", {1}}, {"Array expected here", {0}}},
         false},
        {"i + a[7]",
         [](TypeCheckerExpressions& f) {
             // The out-of-range report keeps the nested position of 7. The sum over it is left
             // with no usable type (BASE_UNKNOWN).
             return f.binary(EXPR_ADD, f.id(f.i), f.index(f.id(f.a), f.num(7)));
         },
         BASE_UNKNOWN,
         {{"Array index out of range", {1, 1}}},
         false},
        // Inline if and comma.
        {"b ? i : b",
         [](TypeCheckerExpressions& f) { return f.inlineIf(f.id(f.b), f.id(f.i), f.id(f.b)); },
         BASE_INT,
         {},
         true},
        {"b ? x : y",
         [](TypeCheckerExpressions& f) { return f.inlineIf(f.id(f.b), f.id(f.x), f.id(f.y)); },
         BASE_CLOCK,
         {},
         true},
        {"b ? i : x",
         [](TypeCheckerExpressions& f) { return f.inlineIf(f.id(f.b), f.id(f.i), f.id(f.x)); },
         BASE_INT,
         {{"Incompatible arguments to inline if", {}}},
         false},
        {"x ? 1 : 2",
         [](TypeCheckerExpressions& f) { return f.inlineIf(f.id(f.x), f.num(1), f.num(2)); },
         BASE_INT,
         {{"First argument of inline if must be an integer", {}}},
         false},
        {"b ? r1 : r2",
         [](TypeCheckerExpressions& f) { return f.inlineIf(f.id(f.b), f.id(f.r1), f.id(f.r2)); },
         BASE_RECORD,
         {{"Incompatible arguments to inline if", {}}},
         false},
        {"b ? ch : uch",
         [](TypeCheckerExpressions& f) {
             // The arms differ only in the urgent prefix, and that alone makes them incompatible.
             return f.inlineIf(f.id(f.b), f.id(f.ch), f.id(f.urgentCh));
         },
         BASE_CHANNEL,
         {{"Incompatible arguments to inline if", {}}},
         false},
        {"b ? a : a",
         [](TypeCheckerExpressions& f) { return f.inlineIf(f.id(f.b), f.id(f.a), f.id(f.a)); },
         BASE_ARRAY,
         {},
         true},
        {"i, x",
         [](TypeCheckerExpressions& f) { return f.binary(EXPR_COMMA, f.id(f.i), f.id(f.x)); },
         BASE_CLOCK,
         {},
         true},
        {"vf(), i",
         [](TypeCheckerExpressions& f) {
             // A void call on the left of a comma is accepted, and the result takes the right
             // operand's type.
             return f.binary(EXPR_COMMA, f.call(f.vf, {}), f.id(f.i));
         },
         BASE_INT,
         {},
         true},
        {"ch, i",
         [](TypeCheckerExpressions& f) { return f.binary(EXPR_COMMA, f.id(f.ch), f.id(f.i)); },
         BASE_INT,
         {{"Arguments must be of integer, clock or record type", {}}},
         false},
        // Calls.
        {"f2(1, i)",
         [](TypeCheckerExpressions& f) {
             // Operand 0 of a call is the callee, so argument n sits at operand n.
             return f.call(f.f2, {f.num(1), f.id(f.i)});
         },
         BASE_INT,
         {},
         true},
        {"f2(1)",
         [](TypeCheckerExpressions& f) { return f.call(f.f2, {f.num(1)}); },
         BASE_INT,
         {{"Too few arguments", {}}},
         true},
        {"f2(1, 2, 3, 4)",
         [](TypeCheckerExpressions& f) {
             // Each surplus argument is reported separately at its own operand, here 3 and 4. The
             // call still answers true with the declared int return type.
             return f.call(f.f2, {f.num(1), f.num(2), f.num(3), f.num(4)});
         },
         BASE_INT,
         {{"Too many arguments", {3}}, {"Too many arguments", {4}}},
         true},
        {"f2(x, 1)",
         [](TypeCheckerExpressions& f) {
             // A clock passed to an int parameter is reported at operand 1, the first argument,
             // yet the call still answers true.
             return f.call(f.f2, {f.id(f.x), f.num(1)});
         },
         BASE_INT,
         {{"Incompatible argument", {1}}},
         true},
        {"i()",
         [](TypeCheckerExpressions& f) { return f.call(f.i, {}); },
         BASE_VOID,
         {{"A function name was expected here", {0}}},
         false},
        // Kinds that keep the builder's type.
        {"x'",
         [](TypeCheckerExpressions& f) { return f.unary(EXPR_RATE, f.id(f.x)); },
         BASE_UNKNOWN,
         {{"Rate expressions are not supported", {}}},
         false},
        {"deadlock",
         [](TypeCheckerExpressions& f) { return ExprNode::makeDeadlock(f.at()); },
         BASE_CONSTRAINT,
         {},
         true},
        {"r1.f",
         [](TypeCheckerExpressions& f) { return f.member(f.id(f.r1), "f"); },
         BASE_INT,
         {},
         true},
        {"{ 1, 2 }",
         [](TypeCheckerExpressions& f) {
             // A plain list of constants is typed as a record.
             return f.list(std::vector<int>{1, 2});
         },
         BASE_RECORD,
         {},
         true},
    };
    return cases;
}

TEST_F(TypeCheckerExpressions, GoldenTable) {
    for (const TypingCase& c : typingCases()) {
        // Clearing before each case keeps one case's reports out of the next comparison.
        errors.clear();
        TypeChecker checker(&system, &errors);
        ExprNode e = c.build(*this);
        bool answer = checker.checkExpression(e);
        EXPECT_EQ(answer, c.answer) << c.text;
        // Every case, rejected or not, must leave a non-null type on the root.
        ASSERT_FALSE(e.getType().isNull()) << c.text;
        EXPECT_TRUE(e.getType().hasBase(c.type)) << c.text << ": " << e.getType();
        std::vector<Report> expected;
        for (const Expected& report : c.expected) {
            // Expected positions come from the freshly built tree, and the path is empty because
            // these checks run outside any declaration.
            expected.push_back({report.message, "", nodeAt(e, report.where).getPosition()});
        }
        EXPECT_EQ(reports(), expected) << c.text;
        // No case in the table may produce warnings.
        EXPECT_TRUE(warnings().empty()) << c.text;
    }
}

TEST_F(TypeCheckerExpressions, EveryOperatorNodeOfAnAcceptedTreeIsTyped) {
    TypeChecker checker(&system, &errors);
    // (i + a[c]) * 2 < 5 && x - y <= 3
    ExprNode sum = binary(EXPR_ADD, id(i), index(id(a), id(c)));
    ExprNode left = cmp(EXPR_LESS, binary(EXPR_MUL, sum, num(2)), num(5));
    ExprNode right = cmp(EXPR_LESS_EQ, binary(EXPR_SUB, id(x), id(y)), num(3));
    ExprNode e = binary(EXPR_LAND, left, right);
    // The root is an invariant: the left conjunct is an integer comparison and the right one is an
    // upper bound on a clock difference.
    ASSERT_TRUE(checker.checkExpression(e));
    EXPECT_TRUE(e.getType().hasBase(BASE_INVARIANT));
    EXPECT_TRUE(left.getType().hasBase(BASE_INT));
    EXPECT_TRUE(sum.getType().hasBase(BASE_INT));
    EXPECT_TRUE(right.getType().hasBase(BASE_INVARIANT));
    // right[0] is the difference x - y.
    EXPECT_TRUE(right[0].getType().hasBase(BASE_DIFF));
    EXPECT_TRUE(reports().empty());
}

TEST_F(TypeCheckerExpressions, BinaryResultTypeAnswersNullWhenNoRuleApplies) {
    TypeChecker checker(&system, &errors);
    ExprNode clock = id(x);
    ExprNode integer = num(1);
    // These are the same operator and operand pairings the golden table rejects. Here they give a
    // null type directly, without any report being required.
    EXPECT_TRUE(checker.binaryResultType(clock, EXPR_MUL, integer).isNull());
    EXPECT_TRUE(checker.binaryResultType(integer, EXPR_SUB, clock).isNull());
    EXPECT_TRUE(checker.binaryResultType(clock, EXPR_LOR, integer).isNull());
    // checkExpression accepts x = 0, but binaryResultType still gives null for EXPR_ASSIGN, so
    // assignment is not one of its rules.
    EXPECT_TRUE(checker.binaryResultType(clock, EXPR_ASSIGN, integer).isNull());
    EXPECT_TRUE(checker.binaryResultType(clock, EXPR_ADD, integer).hasBase(BASE_CLOCK));
}

TEST_F(TypeCheckerExpressions, PredicatesAnswerFalseOnUntypedAndEmptyExpressions) {
    TypeChecker checker(&system, &errors);
    // A sync node is accepted by checkExpression but left untyped. All predicates below must then
    // answer false rather than fail on the null type.
    ExprNode untyped = sync(id(ch), 1);
    ASSERT_TRUE(checker.checkExpression(untyped));
    ASSERT_TRUE(untyped.getType().isNull());
    EXPECT_FALSE(checker.hasVoidType(untyped));
    EXPECT_FALSE(checker.hasIntegerType(untyped));
    EXPECT_FALSE(checker.hasClockType(untyped));
    EXPECT_FALSE(checker.hasRecordType(untyped));
    EXPECT_FALSE(checker.hasDiffType(untyped));
    EXPECT_FALSE(checker.isInvariantExpression(untyped));
    EXPECT_FALSE(checker.isGuardExpression(untyped));
    EXPECT_FALSE(checker.isConstraintExpression(untyped));

    // A default-constructed node is empty. It is accepted and is not an integer, but counts as an
    // invariant, a guard and a constraint.
    ExprNode empty;
    EXPECT_TRUE(checker.checkExpression(empty));
    EXPECT_FALSE(checker.hasIntegerType(empty));
    EXPECT_TRUE(checker.isInvariantExpression(empty));
    EXPECT_TRUE(checker.isGuardExpression(empty));
    EXPECT_TRUE(checker.isConstraintExpression(empty));

    // An untyped operand makes its operator fail instead of crashing.
    ExprNode sum = binary(EXPR_ADD, sync(id(ch), 0), num(1));
    EXPECT_FALSE(checker.checkExpression(sum));
    EXPECT_EQ(messages(), std::vector<std::string>{"Invalid operands to binary operator"});
}

TEST_F(TypeCheckerExpressions, EquivalenceAndAssignmentCompatibility) {
    TypeChecker checker(&system, &errors);
    TypeRef broadcast = prefixed(BASE_CHANNEL, PREFIX_BROADCAST);
    // A bounded integer and bool count as equivalent. Clocks match only clocks, and channels must
    // also match in prefix.
    EXPECT_TRUE(checker.areEquivalentTypes(range(0, 3), BASE_BOOL));
    EXPECT_TRUE(checker.areEquivalentTypes(BASE_CLOCK, BASE_CLOCK));
    EXPECT_FALSE(checker.areEquivalentTypes(BASE_CLOCK, BASE_INT));
    EXPECT_TRUE(checker.areEquivalentTypes(BASE_CHANNEL, BASE_CHANNEL));
    EXPECT_FALSE(checker.areEquivalentTypes(BASE_CHANNEL, broadcast));
    // Arrays need the same size and equivalent element types, so 3 versus 4 elements fails.
    EXPECT_TRUE(checker.areEquivalentTypes(arrayOf(3, BASE_BOOL), arrayOf(3, range(0, 1))));
    EXPECT_FALSE(checker.areEquivalentTypes(arrayOf(3, BASE_BOOL), arrayOf(4, BASE_BOOL)));
    // A const prefix does not break record equivalence, but a separately declared record does.
    EXPECT_TRUE(checker.areEquivalentTypes(r1Type, r1Type.withPrefix(true, PREFIX_CONSTANT)));
    EXPECT_FALSE(checker.areEquivalentTypes(r1Type, r2Type));
    // Neither void nor the null type is equivalent even to itself.
    EXPECT_FALSE(checker.areEquivalentTypes(BASE_VOID, BASE_VOID));
    EXPECT_FALSE(checker.areEquivalentTypes(TypeRef(), TypeRef()));

    // The first argument is the assigned-to side: a clock takes a bool and a bool takes a range,
    // but an int does not take a clock, which matches the rejected i = x.
    EXPECT_TRUE(checker.isAssignmentCompatible(BASE_CLOCK, BASE_BOOL));
    EXPECT_TRUE(checker.isAssignmentCompatible(BASE_BOOL, range(0, 5)));
    EXPECT_FALSE(checker.isAssignmentCompatible(BASE_INT, BASE_CLOCK));
    EXPECT_FALSE(checker.isAssignmentCompatible(BASE_VOID, BASE_INT));
    EXPECT_TRUE(checker.isAssignmentCompatible(r1Type, r1Type));
    EXPECT_FALSE(checker.isAssignmentCompatible(r1Type, r2Type));
    // Arrays are never assignment compatible, not even with an identical type, matching the
    // rejected a = a.
    EXPECT_FALSE(checker.isAssignmentCompatible(arrayOf(2, BASE_INT), arrayOf(2, BASE_INT)));
    EXPECT_FALSE(checker.isAssignmentCompatible(TypeRef(), BASE_INT));
}

TEST_F(TypeCheckerExpressions, LValues) {
    TypeChecker checker(&system, &errors);
    // Each case pairs its textual form with a built tree and whether it must count as an lvalue.
    struct Case {
        const char* text;
        ExprNode e;
        bool lvalue;
    };
    const std::vector<Case> cases = {
        {"i", id(i), true},
        {"a[i]", index(id(a), id(i)), true},
        {"++i", unary(EXPR_PRE_INC, id(i)), true},
        {"(i = 3)", assign(id(i), num(3)), true},
        {"(i += 3)", binary(EXPR_ADD_ASSIGN, id(i), num(3)), true},
        {"(b ? i : j)", inlineIf(id(b), id(i), id(j)), true},
        {"(b ? x : y)", inlineIf(id(b), id(x), id(y)), true},
        {"(c, i)", binary(EXPR_COMMA, id(c), id(i)), true},
        {"r1.f", member(id(r1), "f"), true},
        {"i++", unary(EXPR_POST_INC, id(i)), false},
        {"3", num(3), false},
        {"c", id(c), false},
        {"(b ? i : k)", inlineIf(id(b), id(i), id(k)), false},
        {"(b ? i : 3)", inlineIf(id(b), id(i), num(3)), false},
        {"i + 1", binary(EXPR_ADD, id(i), num(1)), false},
        {"f2(1, 2)", call(f2, {num(1), num(2)}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checker.isLValue(c.e), c.lvalue) << c.text;
    }
    // An empty node is not an lvalue.
    EXPECT_FALSE(checker.isLValue(ExprNode()));
}

// A fixed lvalue names a location that no persistent variable can move. The index i can change, so
// a[i] is not fixed, while a[2] and a[c] are.
TEST_F(TypeCheckerExpressions, FixedLValuesDoNotMoveWithPersistentVariables) {
    TypeChecker checker(&system, &errors);
    EXPECT_FALSE(checker.isFixedLValue(index(id(a), id(i))));
    EXPECT_TRUE(checker.isFixedLValue(index(id(a), num(2))));
    EXPECT_TRUE(checker.isFixedLValue(index(id(a), id(c))));
    EXPECT_TRUE(checker.isFixedLValue(id(i)));
    // c is constant and so not an lvalue at all, which also makes it not fixed.
    EXPECT_FALSE(checker.isFixedLValue(id(c)));
    EXPECT_TRUE(checker.isFixedLValue(member(id(r1), "g")));
    // The choice depends on b, so the inline if is not fixed. The comma reduces to its fixed right
    // operand i.
    EXPECT_FALSE(checker.isFixedLValue(inlineIf(id(b), id(i), id(j))));
    EXPECT_TRUE(checker.isFixedLValue(binary(EXPR_COMMA, id(j), id(i))));
}

TEST_F(TypeCheckerExpressions, SideEffectsAreChangesOfPersistentVariables) {
    FunctionRecord* setter = function("setI", {}, BASE_VOID);
    // setI writes the global i, a persistent variable.
    append(setter, new ExprStatement(assign(id(i), num(1))));
    FunctionRecord* pure = function("pure", {{"v", plainInt()}}, plainInt());
    // pure writes only its own parameter v.
    append(pure, new ExprStatement(assign(id(parameter(pure, 0)), num(1))));
    checkSystem(); // fills the change sets
    // This checker is created after checkSystem so that it sees the filled change sets.
    TypeChecker checker(&system, &errors);
    EXPECT_FALSE(checker.isSideEffectFree(unary(EXPR_POST_INC, id(i))));
    EXPECT_FALSE(checker.isSideEffectFree(call(setter->symbol, {})));
    // Passing i to pure is side-effect free, because writing the parameter changes no persistent
    // variable.
    EXPECT_TRUE(checker.isSideEffectFree(call(pure->symbol, {id(i)})));
    EXPECT_TRUE(checker.isSideEffectFree(binary(EXPR_ADD, id(i), num(1))));
    // An empty node is side-effect free.
    EXPECT_TRUE(checker.isSideEffectFree(ExprNode()));
    EXPECT_TRUE(reports().empty());
}

TEST_F(TypeCheckerExpressions, MakeConstantExpressionHasNoPosition) {
    TypeChecker checker(&system, &errors);
    // A negative value is kept as is. The node has kind EXPR_CONST, no source position and an int
    // type.
    ExprNode constant = checker.makeConstantExpression(-7);
    EXPECT_EQ(constant.getKind(), EXPR_CONST);
    EXPECT_EQ(constant.getValue(), -7);
    EXPECT_EQ(constant.getPosition(), NO_POSITION);
    EXPECT_TRUE(constant.getType().hasBase(BASE_INT));
}

} // namespace
} // namespace ZELK::test
