/*
 * Exercises the runtime expression nodes: logical not, wrapping product, comma, process location
 * tests, the meta incrementer, visitor traversal and the product's range bound. Tests that need a
 * state declare clocks, integers or metas in the shared tables, build a small network, take its
 * initial state and give it back at the end; the fixture resets the tables around every test. Test
 * doubles supply function expressions that count their evaluations, integer assignments, clock
 * resets and failures. A product evaluates its right operand first, and a failing right operand
 * keeps the left one from running. The range check compares the corner method with a brute-force
 * search on random small intervals.
 */
#include "runtime/expressions/comma_expression.h"
#include "runtime/expressions/constant.h"
#include "runtime/expressions/expression_visitor.h"
#include "runtime/expressions/not_expression.h"
#include "runtime/expressions/product.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/increment_meta.h"
#include "runtime/state/region_recorder.h"
#include "runtime/state/state_expression.h"
#include "tests/support/model_network.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

class ExpressionTest : public ::testing::Test {
  protected:
    // Resetting both before and after keeps the clocks, integers and metas one test declares out
    // of the next.
    void SetUp() override { fixture::resetTables(); }
    void TearDown() override { fixture::resetTables(); }
};

// Records the visits in order.
class RecordingVisitor : public ExpressionVisitor {
  public:
    void visitProduct(const Product&) override { calls.push_back("product"); }
    void visitComma(const CommaExpression&) override { calls.push_back("comma"); }
    void visitConstant(const Constant& c) override {
        // The recorded name carries the constant's value, so the two constants in one tree can be
        // told apart in the call order.
        calls.push_back("constant " + std::to_string(c.getValue()));
    }
    void visitState(const StateExpression&) override { calls.push_back("state"); }
    void visitNot(const NotExpression&) override { calls.push_back("not"); }
    std::vector<std::string> calls;
};

TEST_F(ExpressionTest, ValuesOfTheSmallKinds) {
    for (const auto& [operand, expected] :
         std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {5, 0}, {-1, 0}}) {
        ExpressionHandle e = new NotExpression(new Constant(operand));
        EXPECT_EQ(e->evaluate(nullptr), expected) << operand;
    }
    ExpressionHandle wraps = new Product(new Constant(-1), new Constant(INT32_MIN));
    // -1 * INT32_MIN is 2^31, one past INT32_MAX, which wraps back to INT32_MIN.
    EXPECT_EQ(wraps->evaluate(nullptr), INT32_MIN);
    ExpressionHandle zero = new Product(new Constant(65536), new Constant(65536));
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits.
    EXPECT_EQ(zero->evaluate(nullptr), 0);
    ExpressionHandle six = new Product(new Constant(-2), new Constant(-3));
    EXPECT_EQ(six->evaluate(nullptr), 6);
}

TEST_F(ExpressionTest, CommaSeesTheLeftSidesAssignment) {
    fixture::declareClocks(1);
    fixture::declareIntegers(1);
    fixture::Network network({1});
    network.finish();
    GlobalState* s = network.system->getInitialState();
    ExpressionHandle read =
        new doubles::FunctionExpression([](PublicState* p) { return p->getIntegers()[0] * 10; });
    ExpressionHandle comma = new CommaExpression(doubles::assignInteger(0, 4), read);
    // The left side stores 4 into integer 0 before the right side reads it, giving 4 * 10.
    EXPECT_EQ(comma->evaluate(s), 40);
    s->giveBack();
}

TEST_F(ExpressionTest, BinaryOperandsRightFirstAndAFailingRightStopsTheLeft) {
    std::vector<char> order;
    ExpressionHandle left = new doubles::FunctionExpression([&order](PublicState*) {
        order.push_back('l');
        return 3;
    });
    ExpressionHandle right = new doubles::FunctionExpression([&order](PublicState*) {
        order.push_back('r');
        return 5;
    });
    ExpressionHandle product = new Product(left, right);
    EXPECT_EQ(product->evaluate(nullptr), 15);
    // The product runs its right operand before its left.
    EXPECT_EQ(std::string(order.begin(), order.end()), "rl");

    // Operands that record into a RegionRecorder: the right one's reset comes first.
    fixture::declareClocks(3);
    fixture::Network network({1});
    network.finish();
    GlobalState* s = network.system->getInitialState();
    // The recorder collects resets instead of applying them to the state's zone.
    RegionRecorder recorder(s);
    ExpressionHandle both = new Product(doubles::resetClock(1, 7), doubles::resetClock(2, 9));
    EXPECT_EQ(both->evaluate(&recorder), 1);
    ASSERT_EQ(recorder.getResets().size(), 2u);
    // The right operand's reset of clock 2 is recorded before the left one's reset of clock 1.
    EXPECT_EQ(recorder.getResets()[0].clock, 2u);
    EXPECT_EQ(recorder.getResets()[1].clock, 1u);
    EXPECT_EQ(s->zone->at(1, 0), BOUND_LE_ZERO) << "the recorder leaves the state alone";
    EXPECT_EQ(s->zone->at(2, 0), BOUND_LE_ZERO);
    s->giveBack();

    order.clear();
    auto* leftCounter = static_cast<doubles::FunctionExpression*>(left.get());
    const int before = leftCounter->evaluations;
    ExpressionHandle failing = new Product(left, doubles::failing("Division by zero at line 2"));
    EXPECT_THROW(failing->evaluate(nullptr), CannotEvaluateExpression);
    // The right operand throws before the left one is evaluated, so the left's evaluation count is
    // unchanged.
    EXPECT_EQ(leftCounter->evaluations, before);
}

TEST_F(ExpressionTest, VisitorsSeeOperandsFirst) {
    RecordingVisitor visitor;
    ExpressionHandle e = new Product(new Constant(2), new NotExpression(new Constant(0)));
    e->accept(visitor);
    // Operands are visited before the node that holds them, left before right, giving post-order.
    EXPECT_EQ(visitor.calls,
              (std::vector<std::string>{"constant 2", "constant 0", "not", "product"}));
    visitor.calls.clear();
    ExpressionHandle c = new CommaExpression(new StateExpression(0, 1), new Constant(4));
    c->accept(visitor);
    EXPECT_EQ(visitor.calls, (std::vector<std::string>{"state", "constant 4", "comma"}));
    visitor.calls.clear();
    ExpressionHandle meta = new IncrementMeta(0);
    meta->accept(visitor);
    EXPECT_TRUE(visitor.calls.empty());
    ExpressionVisitor silent;
    // A plain ExpressionVisitor can be passed to accept too; nothing is recorded or checked.
    e->accept(silent);
}

TEST_F(ExpressionTest, StateExpressionAndIncrementMeta) {
    fixture::declareClocks(1);
    metaVariables.add("#depth", 0, INT_MAX, 0);
    fixture::Network network({2, 3});
    network.finish();
    GlobalState* s = network.system->getInitialState();
    // Process 0 stays in its initial location 0 and process 1 is moved to location 2, so only
    // StateExpression(1, 0) reads 0.
    s->locations()[1] = network.location(1, 2);
    EXPECT_EQ(ExpressionHandle(new StateExpression(1, 2))->evaluate(s), 1);
    EXPECT_EQ(ExpressionHandle(new StateExpression(1, 0))->evaluate(s), 0);
    EXPECT_EQ(ExpressionHandle(new StateExpression(0, 0))->evaluate(s), 1);
    ExpressionHandle increment = new IncrementMeta(0);
    EXPECT_EQ(increment->evaluate(s), 0);
    EXPECT_EQ(increment->evaluate(s), 0);
    // Each evaluation returns 0 but adds 1 to meta variable 0, so two calls leave it at 2.
    EXPECT_EQ(s->getMetaVariables()[0], 2);
    RegionRecorder recorder(s);
    // On a RegionRecorder the meta increment throws Bug instead of recording it.
    EXPECT_THROW(increment->evaluate(&recorder), Bug);
    s->giveBack();
}

// The range of a product by brute force over small intervals, in 64 bits.
ZELK::IntRange bruteRange(const ZELK::IntRange& a, const ZELK::IntRange& b) {
    int64_t least = INT64_MAX;
    int64_t greatest = INT64_MIN;
    // Looping from the smaller to the larger bound handles reversed ranges, and the 64-bit
    // products cannot overflow for these small ranges.
    for (int64_t x = std::min(a.lower, a.upper); x <= std::max(a.lower, a.upper); ++x) {
        for (int64_t y = std::min(b.lower, b.upper); y <= std::max(b.lower, b.upper); ++y) {
            least = std::min(least, x * y);
            greatest = std::max(greatest, x * y);
        }
    }
    return ZELK::IntRange(static_cast<int>(least), static_cast<int>(greatest));
}

TEST_F(ExpressionTest, ProductRangeCornersWithoutWrapping) {
    Product product(new Constant(0), new Constant(0));
    // The corners of [-2, 3] × [-5, 4] are 10, -8, -15 and 12, so the range is [-15, 12]. Reversed
    // bounds give the same result.
    EXPECT_EQ(product.range({-2, 3}, {-5, 4}), ZELK::IntRange(-15, 12));
    EXPECT_EQ(product.range({3, -2}, {4, -5}), ZELK::IntRange(-15, 12));
    // Corners that leave 32 bits: the whole int range, not a wrapped [0, 0].
    EXPECT_EQ(product.range({0, 65536}, {0, 65536}), ZELK::IntRange(INT_MIN, INT_MAX));
    EXPECT_EQ(product.range({INT_MIN, INT_MIN}, {-1, -1}), ZELK::IntRange(INT_MIN, INT_MAX));
    // 46340 * 46340 is 2147395600, still below INT_MAX, so these corners are kept exactly.
    EXPECT_EQ(product.range({-46340, 46340}, {-46340, 46340}),
              ZELK::IntRange(-46340 * 46340, 46340 * 46340));
    // A fixed seed makes the 300 random ranges the same on every run, each with bounds in -10..10
    // in either order.
    std::mt19937 random(5);
    for (int k = 0; k < 300; ++k) {
        const ZELK::IntRange a(static_cast<int>(random() % 21) - 10,
                               static_cast<int>(random() % 21) - 10);
        const ZELK::IntRange b(static_cast<int>(random() % 21) - 10,
                               static_cast<int>(random() % 21) - 10);
        EXPECT_EQ(product.range(a, b), bruteRange(a, b));
    }
}

} // namespace
