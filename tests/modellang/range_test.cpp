/*
 * Tests RangeCalculator and binaryRange, which give each integer or boolean expression an IntRange
 * meant to hold every value it can take. Fixed cases pin exact results for literals, comparisons,
 * increments, conditionals, assignments, arrays, constants and references. Random and sampled
 * cases check containment by evaluating the operators with ConstantEvaluator over every operand
 * pair or over sampled pairs. The fixture keeps one root frame and one valuation, and each
 * calculator built from it sees the constants and reference bindings placed there before the
 * query. Clocks, channels and nodes that are not values throw UndefinedRangeException.
 */
#include "mlcore_helpers.h"

#include "modellang/constant_evaluator.h"
#include "modellang/exceptions.h"
#include "modellang/range_calculator.h"
#include "modellang/timed_automata_system.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <vector>

using namespace mlcore;

namespace {

class Ranges : public ::testing::Test {
  public:
    SymbolRef variable(const char* name, TypeRef type) { return frame.addSymbol(name, type); }
    SymbolRef ranged(const char* name, int lower, int upper) {
        return variable(name, intType(lower, upper));
    }
    // Builds a fresh calculator over the current valuation for every query, so bindings added to
    // valuation later in a test are seen.
    IntRange rangeOf(const ExprNode& e) const { return RangeCalculator(valuation).rangeOf(e); }
    // Wraps items in a list node, used as the value of a constant array.
    ExprNode list(std::vector<ExprNode> items) {
        return ExprNode::makeNary(AT, EXPR_LIST, items, BASE_UNKNOWN);
    }

    ScopeFrame frame = ScopeFrame::createRoot();
    Valuation valuation;
};

TEST_F(Ranges, ThePartsExamples) {
    SymbolRef x = ranged("x", 2, 7), y = ranged("y", 0, 5);
    EXPECT_EQ(rangeOf(num(5)), IntRange(5, 5));
    // A comparison of variables may be false or true and gives 0..1, but a comparison of constants
    // collapses to its single value.
    EXPECT_EQ(rangeOf(bin(EXPR_LESS, id(x), id(y))), IntRange(0, 1));
    EXPECT_EQ(rangeOf(bin(EXPR_LESS, num(1), num(2))), IntRange(1, 1));
    EXPECT_EQ(rangeOf(un(EXPR_NEGATE, id(x))), IntRange(-7, -2));
    // Increment and decrement shift the range by one but are cut to x's declared 2..7:
    // pre-increment gives 3..8 cut to 3..7 and pre-decrement gives 1..6 cut to 2..6, while
    // post-increment keeps the old value's range.
    EXPECT_EQ(rangeOf(un(EXPR_PRE_INC, id(x))), IntRange(3, 7));
    EXPECT_EQ(rangeOf(un(EXPR_PRE_DEC, id(x))), IntRange(2, 6));
    EXPECT_EQ(rangeOf(un(EXPR_POST_INC, id(x))), IntRange(2, 7));
    // x && y gives 0..1, and adding 1 gives 1..2.
    EXPECT_EQ(rangeOf(bin(EXPR_ADD, bin(EXPR_LAND, id(x), id(y)), num(1))), IntRange(1, 2));
    // A comma expression takes the range of its right operand.
    EXPECT_EQ(rangeOf(bin(EXPR_COMMA, id(y), id(x))), IntRange(2, 7));
    // A conditional with an unknown condition joins both branches (-1 with 2..7 gives -1..7); a
    // constant false condition keeps only the else branch.
    EXPECT_EQ(rangeOf(ifx(id(y), id(x), num(-1))), IntRange(-1, 7));
    EXPECT_EQ(rangeOf(ifx(num(0), id(x), num(-1))), IntRange(-1, -1));
}

TEST_F(Ranges, BinaryRulesKeepThePartsResults) {
    // Each row gives the operand ranges, an operator kind and the exact expected result; for
    // example 10..20 divided by 0..5 leaves out the divisor 0 and gives 10/5 = 2 up to 20/1 = 20,
    // and 17 % 5 collapses to 2.
    struct Case {
        IntRange left;
        int kind;
        IntRange right;
        IntRange result;
    } cases[] = {
        {{10, 20}, EXPR_DIV, {0, 5}, {2, 20}},
        {{-5, 20}, EXPR_REM, {3, 7}, {-5, 7}},
        {{17, 17}, EXPR_REM, {5, 5}, {2, 2}},
        {{0, 5}, EXPR_BITAND, {0, 100}, {0, 127}},
        {{-3, 0}, EXPR_BITAND, {-9, -1}, {-15, 0}},
        {{-3, 0}, EXPR_BITOR, {-9, -1}, {-15, 0}},
        {{-3, 0}, EXPR_BITXOR, {0, 9}, {-15, 15}},
        // The mask rules miss the non-negative values here (-3 ^ -9 is 10,
        // 0 | 9 is 9); the results are widened up to them.
        {{-3, 0}, EXPR_BITXOR, {-9, -1}, {-15, 10}},
        {{-3, 0}, EXPR_BITOR, {0, 9}, {-15, 9}},
        {{1, 3}, EXPR_SHL, {0, 2}, {1, 12}},
        {{8, 64}, EXPR_SHR, {1, 3}, {1, 32}},
        {{1, 4}, EXPR_MINIMUM, {2, 3}, {1, 3}},
        {{1, 4}, EXPR_MAXIMUM, {2, 3}, {2, 4}},
        {{1, 4}, EXPR_SUB, {2, 3}, {-2, 2}},
        {{-2, 4}, EXPR_MUL, {-3, 3}, {-12, 12}},
        {{-7, 7}, EXPR_REM, {0, 0}, {0, 0}}, // the general rule divides nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(binaryRange(c.left, c.kind, c.right), c.result)
            << c.left.lower << ".." << c.left.upper << " kind " << c.kind;
    // binaryRange has no rule for logical or comparison kinds and throws for them; those kinds get
    // their 0..1 range from rangeOf instead.
    EXPECT_THROW(binaryRange({0, 1}, EXPR_LAND, {0, 1}), UndefinedRangeException);
    EXPECT_THROW(binaryRange({0, 1}, EXPR_LOR, {0, 1}), UndefinedRangeException);
    EXPECT_THROW(binaryRange({0, 1}, EXPR_LESS, {0, 1}), UndefinedRangeException);
}

// Where the rules miss values the operation can give, the result is widened.
TEST_F(Ranges, WidenedWhereTheRulesMissValues) {
    // Each row names one value the operation really gives, which the range must contain even where
    // a narrow rule would miss it, such as a divisor range that crosses 0 and so includes 1 and
    // -1.
    struct Case {
        IntRange left;
        int kind;
        IntRange right;
        int value; // a value the operation gives
    } cases[] = {
        {{10, 20}, EXPR_DIV, {-2, 3}, 20},     // divisor 1 inside the range
        {{10, 20}, EXPR_DIV, {-2, 3}, -20},    // divisor -1
        {{0, 1}, EXPR_BITAND, {0, 1}, 1},      // mask 0 for m = 1
        {{8, 8}, EXPR_BITAND, {8, 8}, 8},      // mask 7 for m = 8
        {{-3, 5}, EXPR_BITAND, {-1, 5}, 5},    // both may be negative
        {{-3, -3}, EXPR_BITAND, {-2, -2}, -4}, // below -f
        {{-3, 5}, EXPR_BITOR, {1, 1}, 5},      // mixed signs
        {{-4, -4}, EXPR_SHL, {0, 1}, -8},      // shift of a negative value
        {{-8, -8}, EXPR_SHR, {1, 3}, -1},      // right shift towards -1
        {{1, 1}, EXPR_SHL, {31, 32}, 1},       // count 32 acts as 0
        {{1 << 20, 1 << 20}, EXPR_SHL, {11, 12}, INT_MIN},
        {{INT_MIN, 0}, EXPR_REM, {INT_MIN, INT_MIN}, -5},
        {{INT_MIN, INT_MIN + 1}, EXPR_DIV, {-1, -1}, INT_MAX},
        // Bounds that overflow would wrap into a range that misses values.
        {{INT_MAX - 1, INT_MAX}, EXPR_ADD, {1, 1}, INT_MAX},
        {{INT_MAX - 1, INT_MAX}, EXPR_ADD, {1, 1}, INT_MIN},
        {{INT_MIN, INT_MIN + 1}, EXPR_SUB, {1, 1}, INT_MAX},
        {{1, 3}, EXPR_MUL, {1 << 30, 1 << 30}, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(binaryRange(c.left, c.kind, c.right).contains(c.value))
            << c.left.lower << ".." << c.left.upper << " kind " << c.kind << " value " << c.value;
    // INT_MIN / -1 and INT_MIN % -1 are expected to give the single values INT_MIN and 0 rather
    // than throw.
    EXPECT_EQ(binaryRange({INT_MIN, INT_MIN}, EXPR_DIV, {-1, -1}), IntRange(INT_MIN));
    EXPECT_EQ(binaryRange({INT_MIN, INT_MIN}, EXPR_REM, {-1, -1}), IntRange(0));
    // A single left value taken modulo exactly 0 throws, unlike -7..7 % 0 above, which gives 0.
    EXPECT_THROW(binaryRange({5, 5}, EXPR_REM, {0, 0}), UndefinedRangeException);
    SymbolRef wide = ranged("w", INT_MIN, 5);
    // Negating a range that reaches INT_MIN must include both INT_MAX and INT_MIN, because
    // negating INT_MIN gives INT_MIN again.
    EXPECT_TRUE(rangeOf(un(EXPR_NEGATE, id(wide))).contains(INT_MAX));
    EXPECT_TRUE(rangeOf(un(EXPR_NEGATE, id(wide))).contains(INT_MIN));
    SymbolRef top = ranged("t", INT_MAX, INT_MAX);
    // Incrementing INT_MAX wraps, so the range must contain INT_MIN.
    EXPECT_TRUE(rangeOf(un(EXPR_PRE_INC, id(top))).contains(INT_MIN));
}

// Every value the operation gives over the operand ranges lies in the range.
TEST_F(Ranges, BruteForceContainmentForEveryOperator) {
    const int kinds[] = {EXPR_ADD,   EXPR_SUB,    EXPR_MUL, EXPR_DIV, EXPR_REM,     EXPR_BITAND,
                         EXPR_BITOR, EXPR_BITXOR, EXPR_SHL, EXPR_SHR, EXPR_MINIMUM, EXPR_MAXIMUM};
    // A fixed seed keeps every run checking the same cases.
    std::mt19937 random(99);
    auto bound = [&](int spread) {
        return std::uniform_int_distribution<int>(-spread, spread)(random);
    };
    int checked = 0;
    for (int n = 0; n < 1500; ++n) {
        // Every third round draws bounds from -40..40; the rest stay within -9..9 to keep the pair
        // loops small.
        int spread = n % 3 == 0 ? 40 : 9;
        int a = bound(spread), b = bound(spread), c = bound(spread), d = bound(spread);
        IntRange left(std::min(a, b), std::max(a, b));
        IntRange right(std::min(c, d), std::max(c, d));
        // Every fifth round forces a small right range starting at 0..7, for example c = 13 and d
        // = 14 give 13 & 7 = 5 and 5 + (14 & 3) = 7, so 5..7, a usable shift count.
        if (n % 5 == 0)
            right = IntRange(std::min(c, d) & 7, (std::min(c, d) & 7) + (std::abs(d) & 3));
        for (int kind : kinds) {
            IntRange result;
            try {
                result = binaryRange(left, kind, right);
            } catch (const UndefinedRangeException&) {
                // The only throw allowed is a remainder of a single left value by exactly 0.
                EXPECT_TRUE(kind == EXPR_REM && right == IntRange(0) && left.lower == left.upper);
                continue;
            }
            for (int x = left.lower; x <= left.upper; ++x)
                for (int y = right.lower; y <= right.upper; ++y) {
                    // Division and remainder by 0 are skipped since they give no value to contain.
                    if ((kind == EXPR_DIV || kind == EXPR_REM) && y == 0)
                        continue;
                    int value = ConstantEvaluator::applyBinary(x, kind, y);
                    ++checked;
                    ASSERT_TRUE(result.contains(value))
                        << "[" << left.lower << "," << left.upper << "] kind " << kind << " ["
                        << right.lower << "," << right.upper << "] gives " << value << " outside ["
                        << result.lower << "," << result.upper << "]";
                }
        }
    }
    // Ensures the loops really checked many pairs rather than passing on few.
    EXPECT_GT(checked, 100000);
}

// Wide operand ranges, sampled: the extremes and random points inside.
TEST_F(Ranges, SampledContainmentOverWideRanges) {
    const int kinds[] = {EXPR_DIV,    EXPR_REM, EXPR_BITAND, EXPR_BITOR,
                         EXPR_BITXOR, EXPR_SHL, EXPR_SHR};
    std::mt19937 random(5);
    // Half the bounds come from values around overflow, sign changes and shift count 32; the rest
    // are arbitrary 32-bit values.
    const int specials[] = {INT_MIN, INT_MIN + 1, -65536, -1,          0,      1,
                            31,      32,          65536,  INT_MAX - 1, INT_MAX};
    auto anyBound = [&] {
        return random() % 2 == 0 ? specials[random() % 11] : static_cast<int>(random());
    };
    for (int n = 0; n < 3000; ++n) {
        int a = anyBound(), b = anyBound(), c = anyBound(), d = anyBound();
        IntRange left(std::min(a, b), std::max(a, b)), right(std::min(c, d), std::max(c, d));
        for (int kind : kinds) {
            IntRange result;
            try {
                result = binaryRange(left, kind, right);
            } catch (const UndefinedRangeException&) {
                continue;
            }
            for (int k = 0; k < 20; ++k) {
                // The first four samples pair lower with lower and upper with upper; later ones
                // pick a point using a 64-bit width, so a range such as INT_MIN..INT_MAX does not
                // overflow.
                auto inside = [&](const IntRange& r) {
                    if (k < 4)
                        return k % 2 == 0 ? r.lower : r.upper;
                    long long width = static_cast<long long>(r.upper) - r.lower;
                    return static_cast<int>(r.lower +
                                            static_cast<long long>(random() % (width + 1)));
                };
                int x = inside(left), y = inside(right);
                if ((kind == EXPR_DIV || kind == EXPR_REM) && y == 0)
                    continue;
                int value = ConstantEvaluator::applyBinary(x, kind, y);
                ASSERT_TRUE(result.contains(value))
                    << x << " kind " << kind << " " << y << " gives " << value << " outside ["
                    << result.lower << "," << result.upper << "]";
            }
        }
    }
}

// Random trees over two variables with small declared ranges: every value
// the tree takes for some values of the variables lies in its range.
TEST_F(Ranges, RandomTreesStayInsideTheirRange) {
    std::mt19937 random(17);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const int kinds[] = {EXPR_ADD,     EXPR_SUB,     EXPR_MUL,    EXPR_DIV,  EXPR_REM,
                         EXPR_BITAND,  EXPR_BITOR,   EXPR_BITXOR, EXPR_SHL,  EXPR_SHR,
                         EXPR_MINIMUM, EXPR_MAXIMUM, EXPR_LESS,   EXPR_LAND, EXPR_EQUAL};
    int checked = 0;
    for (int n = 0; n < 400; ++n) {
        // Each variable gets a declared range of 1 to 5 values with a lower bound in -5..5.
        int lx = pick(11) - 5, ly = pick(11) - 5;
        SymbolRef x = ranged("x", lx, lx + pick(5));
        SymbolRef y = ranged("y", ly, ly + pick(5));
        // Builds a tree of depth at most 3 that stops early at a leaf one time in four;
        // comparison, logic and not nodes feed their 0..1 results into the arithmetic above them.
        std::function<ExprNode(int)> make = [&](int depth) -> ExprNode {
            if (depth == 0 || pick(4) == 0) {
                int leaf = pick(3);
                return leaf == 0 ? id(x) : leaf == 1 ? id(y) : num(pick(7) - 3);
            }
            switch (pick(6)) {
            case 0:
                return un(EXPR_NEGATE, make(depth - 1));
            case 1:
                return ifx(make(depth - 1), make(depth - 1), make(depth - 1));
            case 2:
                return un(EXPR_LNOT, make(depth - 1));
            default:
                return bin(kinds[pick(15)], make(depth - 1), make(depth - 1));
            }
        };
        ExprNode e = make(3);
        IntRange range;
        try {
            range = rangeOf(e);
        } catch (const UndefinedRangeException&) {
            continue; // a remainder by the single value 0
        }
        // The loops walk x and y over their declared ranges as the calculator reads them.
        IntRange xs = RangeCalculator(valuation).rangeOfSymbol(x);
        IntRange ys = RangeCalculator(valuation).rangeOfSymbol(y);
        for (int a = xs.lower; a <= xs.upper; ++a)
            for (int b = ys.lower; b <= ys.upper; ++b) {
                // Binds x and y to the current pair so the whole tree evaluates to one actual
                // value.
                ConstantEvaluator evaluator({{x, num(a)}, {y, num(b)}});
                int value = 0;
                try {
                    value = evaluator.evaluate(e);
                } catch (const InterpreterException&) {
                    continue; // a division by 0 for these values
                }
                ++checked;
                ASSERT_TRUE(range.contains(value))
                    << e.toString(false) << " with x = " << a << ", y = " << b << " gives " << value
                    << " outside [" << range.lower << "," << range.upper << "]";
            }
    }
    // Ensures enough trees evaluated without throwing for the check to mean something.
    EXPECT_GT(checked, 1000);
}

TEST_F(Ranges, AssignmentsAndTargets) {
    SymbolRef x = ranged("x", 0, 10);
    // An assignment's range is the right side's range cut to the target's declared range: 5 + 0*x
    // is exactly 5, and e in 5..30 assigned to x in 0..10 gives 5..10.
    EXPECT_EQ(rangeOf(bin(EXPR_ASSIGN, id(x), bin(EXPR_ADD, num(5), bin(EXPR_MUL, num(0), id(x))))),
              IntRange(5, 5));
    SymbolRef e = ranged("e", 5, 30);
    EXPECT_EQ(rangeOf(bin(EXPR_ASSIGN, id(x), id(e))), IntRange(5, 10));
    // Compound assignments are cut the same way: x += 3 gives 3..13 cut to 3..10, and x <<= 1
    // gives 0..20 cut to 0..10.
    EXPECT_EQ(rangeOf(bin(EXPR_ADD_ASSIGN, id(x), num(3))), IntRange(3, 10));
    EXPECT_EQ(rangeOf(bin(EXPR_SHL_ASSIGN, id(x), num(1))), IntRange(0, 10));
    // A target that is not a variable throws.
    EXPECT_THROW(rangeOf(bin(EXPR_ASSIGN, num(1), num(2))), UndefinedRangeException);
}

TEST_F(Ranges, ArraysConstantsAndReferences) {
    SymbolRef i = ranged("i", 0, 2);
    SymbolRef a = variable("a", arrayOf(3, intType(0, 3)));
    // Indexing a plain array gives the range of its element type.
    EXPECT_EQ(rangeOf(ExprNode::makeBinary(AT, EXPR_INDEX, id(a), id(i), BASE_INT)),
              IntRange(0, 3));

    TypeRef constArray = arrayOf(3, BASE_INT).withPrefix(true, PREFIX_CONSTANT);
    SymbolRef table = variable("table", constArray);
    // A constant array with a value in the valuation ranges over the listed elements: 2..9 for an
    // unknown index, only 9 for the constant index 1.
    valuation[table] = list({num(4), num(9), num(2)});
    EXPECT_EQ(rangeOf(ExprNode::makeBinary(AT, EXPR_INDEX, id(table), id(i), BASE_INT)),
              IntRange(2, 9));
    EXPECT_EQ(rangeOf(ExprNode::makeBinary(AT, EXPR_INDEX, id(table), num(1), BASE_INT)),
              IntRange(9, 9));

    TypeRef constant = TypeRef(BASE_INT).withPrefix(true, PREFIX_CONSTANT);
    SymbolRef n = variable("N", constant);
    valuation[n] = num(12);
    EXPECT_EQ(rangeOf(id(n)), IntRange(12, 12));
    SymbolRef limit = variable("limit", intType(0, 0));
    // Type bounds may be expressions; N is read from the valuation, so 1..N becomes 1..12.
    limit.setType(TypeRef::makeInteger(num(1), id(n)));
    EXPECT_EQ(rangeOf(id(limit)), IntRange(1, 12));

    // A reference parameter bound to a variable has that variable's range.
    SymbolRef target = ranged("target", -4, 4);
    SymbolRef reference = variable("r", intType(0, 1).withPrefix(true, PREFIX_REFERENCE));
    SymbolRef chained = variable("rr", BASE_INT);
    chained.setType(TypeRef(BASE_INT).withPrefix(true, PREFIX_REFERENCE));
    // The chain rr to r to target is followed to target's -4..4, and r's own declared 0..1 is not
    // used.
    valuation[reference] = id(target);
    valuation[chained] = id(reference);
    EXPECT_EQ(rangeOf(id(chained)), IntRange(-4, 4));
    SymbolRef badReference = variable("bad", intType(0, 1).withPrefix(true, PREFIX_REFERENCE));
    // A reference bound to an expression other than an identifier, here target + 1, throws.
    valuation[badReference] = bin(EXPR_ADD, id(target), num(1));
    EXPECT_THROW(rangeOf(id(badReference)), UndefinedRangeException);
}

// Integer types without bounds have the default range -32767..32767.
TEST_F(Ranges, IntegersWithoutBoundsGetTheDefaultRange) {
    IntRange defaultRange(-32767, 32767);
    SymbolRef plain = variable("p", BASE_INT);
    SymbolRef unboundConstant = variable("c", TypeRef(BASE_INT).withPrefix(true, PREFIX_CONSTANT));
    SymbolRef unboundReference =
        variable("ref", TypeRef(BASE_INT).withPrefix(true, PREFIX_REFERENCE));
    EXPECT_EQ(rangeOf(id(plain)), defaultRange);
    EXPECT_EQ(rangeOf(id(unboundConstant)), defaultRange);
    EXPECT_EQ(rangeOf(id(unboundReference)), defaultRange);
    // A call to a function that returns an unbounded int also gets the default range.
    SymbolRef f = variable("f", TypeRef::makeFunction(ScopeFrame::createRoot(), BASE_INT));
    EXPECT_EQ(rangeOf(ExprNode::makeNary(AT, EXPR_CALL, {id(f)}, BASE_INT)), defaultRange);
    // A constant array with no value in the valuation falls back to the default range of its
    // element type.
    SymbolRef unboundTable = variable("t", arrayOf(2, BASE_INT).withPrefix(true, PREFIX_CONSTANT));
    EXPECT_EQ(rangeOf(ExprNode::makeBinary(AT, EXPR_INDEX, id(unboundTable), id(plain), BASE_INT)),
              defaultRange);
}

TEST_F(Ranges, UndefinedKindsAndBases) {
    SymbolRef location = variable("loc", BASE_LOCATION);
    SymbolRef clock = variable("clk", BASE_CLOCK);
    SymbolRef channel = variable("ch", BASE_CHANNEL);
    // Locations and booleans range over 0..1; clocks, channels and a null symbol throw.
    EXPECT_EQ(rangeOf(id(location)), IntRange(0, 1));
    EXPECT_EQ(rangeOf(id(variable("b", BASE_BOOL))), IntRange(0, 1));
    EXPECT_THROW(rangeOf(id(clock)), UndefinedRangeException);
    EXPECT_THROW(rangeOf(id(channel)), UndefinedRangeException);
    EXPECT_THROW(rangeOf(ExprNode::makeIdentifier(AT, SymbolRef())), UndefinedRangeException);
    SymbolRef f = variable("f", TypeRef::makeFunction(ScopeFrame::createRoot(), intType(-1, 1)));
    // A call takes its range from the type of the call node: a bounded int gives -1..1 and void
    // throws.
    EXPECT_EQ(rangeOf(ExprNode::makeNary(AT, EXPR_CALL, {id(f)}, intType(-1, 1))), IntRange(-1, 1));
    EXPECT_THROW(rangeOf(ExprNode::makeNary(AT, EXPR_CALL, {id(f)}, BASE_VOID)),
                 UndefinedRangeException);
    // Lists, syncs, deadlock, rates, temporal operators, nodes of raw kind numbers and the empty
    // node all have no range.
    ExprNode undefined[] = {
        list({num(1)}),
        ExprNode::makeSync(AT, id(channel), 1),
        ExprNode::makeDeadlock(AT),
        un(EXPR_RATE, id(clock)),
        bin(EXPR_LEADS_TO, num(1), num(1)),
        ExprNode(EXPR_EXISTS_EVENTUALLY, AT),
        ExprNode(524, AT),
        ExprNode(-3, AT),
        ExprNode(),
    };
    for (const ExprNode& e : undefined)
        EXPECT_THROW(rangeOf(e), UndefinedRangeException);
    // isIntegerOrBool is true for a constant and false for a clock identifier.
    EXPECT_TRUE(RangeCalculator::isIntegerOrBool(num(1)));
    EXPECT_FALSE(RangeCalculator::isIntegerOrBool(id(clock)));
}

TEST_F(Ranges, CalculatorOverASystemAndAnInstance) {
    TimedAutomataSystem system;
    TypeRef constant = TypeRef(BASE_INT).withPrefix(true, PREFIX_CONSTANT);
    VariableRecord* n = system.defineVariable(system.globalDeclarations(), constant, "N", num(3));
    ScopeFrame parameters = ScopeFrame::createRoot();
    SymbolRef p = parameters.addSymbol("p", constant);
    TemplateRecord* templ = system.defineTemplate("T", parameters);
    InstanceRecord* instance = system.defineInstance("I", templ);
    instance->mapping[p] = num(8);
    instance->mapping[n->symbol] = num(100); // a binding already present wins
    // The global calculator sees only the system constants; the instance one adds the instance's
    // parameter bindings, so p is 8 inside the instance and has the default range globally.
    RangeCalculator global(system);
    RangeCalculator local(system, *instance);
    EXPECT_EQ(global.rangeOf(id(n->symbol)), IntRange(3));
    // N keeps its system value 3 inside the instance even though the mapping binds it to 100.
    EXPECT_EQ(local.rangeOf(id(n->symbol)), IntRange(3));
    EXPECT_EQ(local.rangeOf(id(p)), IntRange(8));
    EXPECT_EQ(global.rangeOf(id(p)), IntRange(-32767, 32767));
}

} // namespace
