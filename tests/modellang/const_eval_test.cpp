/*
 * Tests the constant evaluator in five steps: fixed arithmetic cases with their 32-bit
 * wrap-around, expressions it must refuse with an InterpreterException, valuations with chained
 * bindings, bounds and extension, indexing and member access over arrays and records valued by
 * list expressions, and scalar counting. The final test builds 20000 random constant trees and
 * checks each against a reference that computes in 64 bits and wraps to 32. Where that reference
 * gives no value, the evaluator must throw instead. The tree builders bin, un, num, id and ifx,
 * the type helpers and AT are used here but not defined in this file.
 */
#include "mlcore_helpers.h"

#include "modellang/constant_evaluator.h"
#include "modellang/exceptions.h"
#include "modellang/scope_frame.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

using namespace mlcore;

namespace {

// A new evaluator is built on each call, and the default valuation is empty, so any identifier in
// the tree has no value to take.
int evaluateOf(const ExprNode& e, const Valuation& valuation = {}) {
    return ConstantEvaluator(valuation).evaluate(e);
}

// Worked cases: -7/2 truncates toward zero to -3, and the remainder -1 keeps the dividend's sign.
// A shift count of 33 uses only its low five bits, 1, so 1<<33 gives 2. -8>>1 is an arithmetic
// shift, giving -4.
TEST(ConstantEvaluator, ArithmeticOfThePart) {
    struct Case {
        ExprNode e;
        int value;
    } cases[] = {
        {bin(EXPR_ADD, num(2), bin(EXPR_MUL, num(3), num(4))), 14},
        {bin(EXPR_DIV, un(EXPR_NEGATE, num(7)), num(2)), -3},
        {bin(EXPR_REM, un(EXPR_NEGATE, num(7)), num(2)), -1},
        {bin(EXPR_SHL, num(1), num(33)), 2},
        {bin(EXPR_SHR, num(-8), num(1)), -4},
        {bin(EXPR_MINIMUM, num(3), num(5)), 3},
        {bin(EXPR_MAXIMUM, num(3), num(5)), 5},
        {un(EXPR_LNOT, num(5)), 0},
        {bin(EXPR_LOR, num(0), num(-3)), 1},
        {bin(EXPR_GREATER_EQ, num(2), num(2)), 1},
        // Wrapping instead of overflow.
        {bin(EXPR_ADD, num(INT_MAX), num(1)), INT_MIN},
        {bin(EXPR_MUL, num(65536), num(65536)), 0},
        {un(EXPR_NEGATE, num(INT_MIN)), INT_MIN},
        {bin(EXPR_SHL, num(-1), num(31)), INT_MIN},
        {bin(EXPR_DIV, num(INT_MIN), num(-1)), INT_MIN},
        {bin(EXPR_REM, num(INT_MIN), num(-1)), 0},
        {bin(EXPR_SHR, num(INT_MIN), num(-1)), -1}, // count -1 uses its low bits, 31
    };
    // The tree's text goes with each failure, so a failing row is named without an index.
    for (const Case& c : cases)
        EXPECT_EQ(evaluateOf(c.e), c.value) << c.e.toString(false);
}

// Refused here: division and remainder by zero, symbols with no value, assignment, calls and
// increments, empty or symbol-less nodes, comma, deadlock, leads-to and an empty list.
TEST(ConstantEvaluator, NonConstantsThrow) {
    ScopeFrame frame = ScopeFrame::createRoot();
    SymbolRef x = frame.addSymbol("x", intType(0, 5));
    // f needs a function type so the call node has a real callee, and the refusal therefore comes
    // from the call itself.
    SymbolRef f = frame.addSymbol("f", TypeRef::makeFunction(ScopeFrame::createRoot(), BASE_INT));
    ExprNode cases[] = {
        bin(EXPR_DIV, num(1), num(0)),
        bin(EXPR_REM, num(1), num(0)),
        bin(EXPR_LAND, num(0), bin(EXPR_DIV, num(1), num(0))), // both sides are evaluated
        id(x),
        bin(EXPR_ASSIGN, id(x), num(1)),
        ExprNode::makeNary(AT, EXPR_CALL, {id(f), num(1)}, BASE_INT),
        un(EXPR_POST_INC, id(x)),
        ExprNode(),
        ExprNode::makeIdentifier(AT, SymbolRef()),
        bin(EXPR_COMMA, num(1), num(2)),
        ExprNode::makeDeadlock(AT),
        bin(EXPR_LEADS_TO, num(1), num(1)),
        ExprNode::makeNary(AT, EXPR_LIST, {}, BASE_UNKNOWN), // gives no value
    };
    for (const ExprNode& e : cases)
        EXPECT_THROW(evaluateOf(e), InterpreterException) << e.toString(false);
    // The static applyBinary also refuses operators that are not arithmetic.
    EXPECT_THROW(ConstantEvaluator::applyBinary(1, EXPR_ASSIGN, 2), InterpreterException);
}

TEST(ConstantEvaluator, BindingsBoundsAndExtension) {
    ScopeFrame frame = ScopeFrame::createRoot();
    SymbolRef n = frame.addSymbol("N", BASE_INT);
    SymbolRef m = frame.addSymbol("M", BASE_INT);
    SymbolRef c = frame.addSymbol("c", BASE_INT);
    // M is bound to an expression over N, so identifiers are resolved through the bindings in
    // turn: M gives N+1, and N+1 gives 11.
    ConstantEvaluator evaluator({{n, num(10)}, {m, bin(EXPR_ADD, id(n), num(1))}, {c, num(0)}});
    EXPECT_EQ(evaluator.evaluate(bin(EXPR_SUB, id(n), num(1))), 9);
    EXPECT_EQ(evaluator.evaluate(id(m)), 11);
    EXPECT_EQ(evaluator.evaluateBounds({num(0), id(n)}), IntRange(0, 10));
    // An empty bound is refused. It is never read as an open end.
    EXPECT_THROW(evaluator.evaluateBounds({ExprNode(), id(n)}), InterpreterException);
    EXPECT_EQ(evaluator.evaluate(ifx(id(c), num(1), num(2))), 2);
    // Only the chosen branch of an if is evaluated: condition 0 selects 2, and the division by
    // zero in the untaken branch never runs. LAND above behaves differently, because it evaluates
    // both sides.
    EXPECT_EQ(evaluator.evaluate(ifx(id(c), bin(EXPR_DIV, num(1), num(0)), num(2))), 2);

    SymbolRef fresh = frame.addSymbol("K", BASE_INT);
    // Extension only adds symbols that are not yet bound. N keeps 10, K gets 4, and the valuation
    // grows from 3 to 4 entries.
    evaluator.extendValuation({{n, num(99)}, {fresh, num(4)}});
    EXPECT_EQ(evaluator.evaluate(id(n)), 10);
    EXPECT_EQ(evaluator.evaluate(id(fresh)), 4);
    EXPECT_EQ(evaluator.valuation().size(), 4u);
}

// Record fields are x, an int in 0..9, and y, an array of two bools, so a record holds three
// scalars. The symbols are a (three ints), r (that record) and g (2 by 3 ints). Each is valued by
// a list, nested as its type is nested.
class Compound : public ::testing::Test {
  public:
    Compound() {
        fields = ScopeFrame::createRoot();
        fields.addSymbol("x", intType(0, 9));
        fields.addSymbol("y", arrayOf(2, BASE_BOOL));
        recordType = TypeRef::makeRecord(fields);
        array = frame.addSymbol("a", arrayOf(3, intType(0, 99)));
        record = frame.addSymbol("r", recordType);
        grid = frame.addSymbol("g", arrayOf(2, arrayOf(3, BASE_INT)));
        valuation[array] = list({num(10), num(20), num(30)});
        // The record value is listed in field order: x is 7 and y is {0,1}.
        valuation[record] = list({num(7), list({num(0), num(1)})});
        valuation[grid] = list({list({num(1), num(2), num(3)}), list({num(4), num(5), num(6)})});
    }
    static ExprNode list(std::vector<ExprNode> items) {
        return ExprNode::makeNary(AT, EXPR_LIST, items, BASE_UNKNOWN);
    }
    ExprNode element(const SymbolRef& s, ExprNode index) {
        return ExprNode::makeBinary(AT, EXPR_INDEX, id(s), index, BASE_INT);
    }
    // Positions 0 and 1 take their field's type. Any other position is given int, so out-of-range
    // members can still be built and their refusal tested.
    ExprNode field(ExprNode operand, int position) {
        TypeRef type =
            position >= 0 && position < 2 ? fields.symbolAt(position).getType() : BASE_INT;
        return ExprNode::makeMemberAccess(AT, operand, position, type);
    }

    ScopeFrame frame = ScopeFrame::createRoot();
    ScopeFrame fields;
    TypeRef recordType;
    SymbolRef array, record, grid;
    Valuation valuation;
};

TEST_F(Compound, IndexAndMember) {
    ConstantEvaluator evaluator(valuation);
    // a holds {10,20,30}, so index 2 gives 30. Indices 3 and -1 fall outside 0..2.
    EXPECT_EQ(evaluator.evaluate(element(array, num(2))), 30);
    EXPECT_THROW(evaluator.evaluate(element(array, num(3))), InterpreterException);
    EXPECT_THROW(evaluator.evaluate(element(array, num(-1))), InterpreterException);
    EXPECT_EQ(evaluator.evaluate(field(id(record), 0)), 7);
    std::vector<int> values;
    // y is compound, so evaluateInto collects both of its scalars instead of returning a single
    // value.
    evaluator.evaluateInto(field(id(record), 1), values);
    EXPECT_EQ(values, (std::vector<int>{0, 1}));
    EXPECT_EQ(evaluator.evaluate(
                  ExprNode::makeBinary(AT, EXPR_INDEX, field(id(record), 1), num(1), BASE_BOOL)),
              1);
    EXPECT_THROW(evaluator.evaluate(field(id(record), 2)), InterpreterException);
    EXPECT_THROW(evaluator.evaluate(field(id(record), -1)), InterpreterException);
    // The row node is typed as g's element type, so the outer index knows it is indexing an array.
    // g[1][2] is the third value of the second row {4,5,6}, which is 6.
    ExprNode row =
        ExprNode::makeBinary(AT, EXPR_INDEX, id(grid), num(1), grid.getType().getSubType());
    EXPECT_EQ(evaluator.evaluate(ExprNode::makeBinary(AT, EXPR_INDEX, row, num(2), BASE_INT)), 6);
}

// Operand 0 without a type, or of a type of the wrong kind, is refused
// rather than followed.
TEST_F(Compound, IndexAndMemberOverOperandsOfWrongType) {
    ConstantEvaluator evaluator(valuation);
    ExprNode untyped = id(array);
    untyped.setType(TypeRef());
    EXPECT_THROW(
        evaluator.evaluate(ExprNode::makeBinary(AT, EXPR_INDEX, untyped, num(0), BASE_INT)),
        InterpreterException);
    EXPECT_THROW(
        evaluator.evaluate(ExprNode::makeBinary(AT, EXPR_INDEX, id(record), num(0), BASE_INT)),
        InterpreterException);
    EXPECT_THROW(evaluator.evaluate(field(id(array), 0)), InterpreterException);
    ExprNode untypedRecord = id(record);
    untypedRecord.setType(TypeRef());
    EXPECT_THROW(evaluator.evaluate(field(untypedRecord, 0)), InterpreterException);
    // A list that gives the wrong number of values for its type.
    Valuation shortList = valuation;
    // The type of a asks for three values, but this list gives only two.
    shortList[array] = list({num(1), num(2)});
    EXPECT_THROW(ConstantEvaluator(shortList).evaluate(element(array, num(0))),
                 InterpreterException);
}

TEST_F(Compound, CountScalars) {
    ConstantEvaluator evaluator(valuation);
    // The record counts x plus y's two bools, giving 3. An array of 3 by 2 gives 6, void counts 0
    // and a location counts 1. Sizes of zero or below are refused.
    EXPECT_EQ(evaluator.countScalars(recordType), 3);
    EXPECT_EQ(evaluator.countScalars(arrayOf(3, arrayOf(2, BASE_INT))), 6);
    EXPECT_EQ(evaluator.countScalars(BASE_VOID), 0);
    EXPECT_EQ(evaluator.countScalars(BASE_LOCATION), 1);
    EXPECT_THROW(evaluator.countScalars(arrayOf(0, BASE_INT)), InterpreterException);
    EXPECT_THROW(evaluator.countScalars(arrayOf(-2, BASE_INT)), InterpreterException);
}

// ---- Random constant trees against a 64-bit reference with explicit wrap ----

std::int64_t wrap32(std::int64_t v) {
    // Keeps the low 32 bits and reads them as two's complement: 2^31 becomes -2^31, and 2^32
    // becomes 0.
    std::uint64_t low = static_cast<std::uint64_t>(v) & 0xffffffffu;
    return low >= 0x80000000u ? static_cast<std::int64_t>(low) - 0x100000000LL
                              : static_cast<std::int64_t>(low);
}

// The value of the tree, or nothing where the evaluator must throw.
std::optional<std::int64_t> reference(const ExprNode& e) {
    // Mirrors the evaluator one kind at a time in 64-bit arithmetic. Nothing propagates upward, so
    // any refused subtree makes the whole tree refused.
    int kind = e.getKind();
    if (kind == EXPR_CONST)
        return e.getValue();
    if (kind == EXPR_NEGATE) {
        auto v = reference(e[0]);
        return v ? std::optional(wrap32(-*v)) : std::nullopt;
    }
    if (kind == EXPR_LNOT) {
        auto v = reference(e[0]);
        return v ? std::optional<std::int64_t>(*v == 0) : std::nullopt;
    }
    if (kind == EXPR_IF) {
        auto c = reference(e[0]);
        if (!c)
            return std::nullopt;
        // Only the chosen branch is followed, so a division by zero in the other branch does not
        // make the result empty.
        return reference(*c != 0 ? e[1] : e[2]);
    }
    // Every other kind is binary, and both sides are computed first. A failing right side
    // therefore empties even a LAND whose left side is 0.
    auto l = reference(e[0]);
    auto r = reference(e[1]);
    if (!l || !r)
        return std::nullopt;
    std::int64_t a = *l, b = *r;
    switch (kind) {
    case EXPR_ADD:
        return wrap32(a + b);
    case EXPR_SUB:
        return wrap32(a - b);
    case EXPR_MUL:
        return wrap32(a * b);
    case EXPR_DIV:
        return b == 0 ? std::nullopt : std::optional(wrap32(a / b));
    case EXPR_REM:
        return b == 0 ? std::nullopt : std::optional(wrap32(a % b));
    case EXPR_BITAND:
        // Bitwise results of two values already in 32-bit range stay in range, so no wrap is
        // needed.
        return a & b;
    case EXPR_BITOR:
        return a | b;
    case EXPR_BITXOR:
        return a ^ b;
    case EXPR_SHL:
        // The count is masked to its low five bits, as the evaluator does. Multiplying avoids
        // shifting a negative value: -1 with count 31 gives -2^31.
        return wrap32(a * (std::int64_t{1} << (b & 31)));
    case EXPR_SHR: {
        std::int64_t shifted = a;
        for (std::int64_t k = 0; k < (b & 31); ++k)
            shifted = shifted < 0 ? (shifted - 1) / 2 : shifted / 2; // floor halving
        return shifted;
    }
    case EXPR_LAND:
        return a != 0 && b != 0;
    case EXPR_LOR:
        return a != 0 || b != 0;
    case EXPR_MINIMUM:
        return std::min(a, b);
    case EXPR_MAXIMUM:
        return std::max(a, b);
    case EXPR_LESS:
        return a < b;
    case EXPR_LESS_EQ:
        return a <= b;
    case EXPR_EQUAL:
        return a == b;
    case EXPR_NOT_EQUAL:
        return a != b;
    case EXPR_GREATER_EQ:
        return a >= b;
    default:
        return a > b;
    }
}

TEST(ConstantEvaluator, RandomTreesAgreeWithAWideReference) {
    // The fixed seed makes every run build the same trees.
    std::mt19937 random(7);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // Shift counts around 32, the int limits and 65536, whose square wraps to 0, push the trees
    // onto wrap and refusal edges.
    const int interesting[] = {0, 1, -1, 2, 31, 32, 33, INT_MAX, INT_MIN, INT_MIN + 1, 65536, -7};
    std::function<ExprNode(int)> make = [&](int depth) -> ExprNode {
        // A leaf is made at depth 0, or otherwise with a 1-in-5 chance. One leaf in three is a raw
        // generator output cast to int; the rest are drawn from the table above.
        if (depth == 0 || pick(5) == 0)
            return num(pick(3) == 0 ? static_cast<int>(random()) : interesting[pick(12)]);
        int choice = pick(10);
        if (choice == 0)
            return un(EXPR_NEGATE, make(depth - 1));
        if (choice == 1)
            return un(EXPR_LNOT, make(depth - 1));
        if (choice == 2)
            return ifx(make(depth - 1), make(depth - 1), make(depth - 1));
        // Binary kinds are drawn by their numeric values from this table of twenty.
        int kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20, 21, 22, 23, 24, 25};
        return bin(kinds[pick(20)], make(depth - 1), make(depth - 1));
    };
    int thrown = 0;
    for (int n = 0; n < 20000; ++n) {
        ExprNode e = make(4);
        std::optional<std::int64_t> expected = reference(e);
        if (!expected) {
            EXPECT_THROW(evaluateOf(e), InterpreterException) << e.toString(false);
            ++thrown;
        } else {
            // ASSERT stops at the first mismatch, instead of repeating the report for thousands of
            // later trees.
            ASSERT_EQ(evaluateOf(e), *expected) << e.toString(false);
        }
    }
    // Requiring more than 100 refusals makes sure the throwing path is exercised, not only the
    // value path.
    EXPECT_GT(thrown, 100);
}

} // namespace
