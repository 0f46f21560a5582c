// Clock guards and queries as formulas: the shapes the builder gives each
// kind of comparison and connective, and a random oracle that evaluates
// accepted comparisons directly at grid points and compares with the zones
// the compiled formula keeps.
#include "runtime/compiler/program_expression.h"
#include "runtime/expressions/constant.h"
#include "runtime/expressions/product.h"
#include "runtime/model/exceptions.h"
#include "runtime/query/and_expr.h"
#include "runtime/query/clock_expr.h"
#include "runtime/query/deadlock_formula.h"
#include "runtime/query/or_expr.h"
#include "runtime/query/tctl_expression_adaptor.h"
#include "runtime/state/region.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <list>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// One process with a single location. With i = 1, c[i] is clock 4; n = 4 is a variable bound whose
// range [0,10] sets the lower and upper bound fields.
const char* const MODEL = "clock x, y, c[3];\n"
                          "int[0,2] i = 1;\n"
                          "int[0,10] n = 4;\n"
                          "bool a = true, b = false;\n"
                          "const int K = 2;\n"
                          "process P() { state s; init s; }\n"
                          "system P;\n";

// Clock indices of the model: t(0) 0, x 1, y 2, c[0..2] 3..5.
constexpr int X = 1;
constexpr int Y = 2;

// The constraint reads clock i - clock j < bound, or <= bound when not strict. The clock sets list
// every clock each side could name, and lower..upper is the range the bound can take.
struct Shape {
    int i, j;  // clock indices (on the initial state)
    int bound; // bound value
    bool strict;
    std::set<int> clocksOfI, clocksOfJ;
    int lower, upper;
};

// Throws unless f is a ClockExpr with exactly one constraint. Indices and bound are evaluated on
// s, so they follow the state's variables.
Shape shapeOf(const TCTLExpressionHandle& f, PublicState* s) {
    const auto* clock = dynamic_cast<const ClockExpr*>(f.get());
    if (clock == nullptr || clock->getConstraints().size() != 1) {
        throw std::runtime_error("not one clock constraint");
    }
    const ClockConstraint& k = clock->getConstraints().front();
    return {k.getI()->evaluate(s), k.getJ()->evaluate(s), k.getBound()->evaluate(s),
            k.isStrict(),          k.getClocksOfI(),      k.getClocksOfJ(),
            k.getLower(),          k.getUpper()};
}

// Compares every field, so EXPECT_EQ on shapes fails on any difference.
bool operator==(const Shape& a, const Shape& b) {
    return a.i == b.i && a.j == b.j && a.bound == b.bound && a.strict == b.strict &&
           a.clocksOfI == b.clocksOfI && a.clocksOfJ == b.clocksOfJ && a.lower == b.lower &&
           a.upper == b.upper;
}

// Prints a Shape in the same field order, for failure messages.
std::ostream& operator<<(std::ostream& out, const Shape& s) {
    out << "(" << s.i << ", " << s.j << ", " << s.bound << (s.strict ? " <" : " <=") << ", {";
    for (int c : s.clocksOfI) {
        out << c << " ";
    }
    out << "}, {";
    for (int c : s.clocksOfJ) {
        out << c << " ";
    }
    return out << "}, [" << s.lower << ", " << s.upper << "])";
}

// Each test gets a fresh model and its initial state. TearDown returns the state and uninstalls
// any deadlock factory so it cannot leak into later tests.
class FormulaBuild : public ::testing::Test {
  protected:
    void SetUp() override {
        m = RuntimeModel::fromText(MODEL);
        state = m->system->getInitialState();
    }
    void TearDown() override {
        state->giveBack();
        setDeadlockFormulaFactory(nullptr);
    }
    // Compiles a query and reads its only constraint on the initial state.
    Shape shape(const std::string& query) {
        TCTLExpressionHandle f = m->query(query);
        return shapeOf(f, state);
    }

    std::unique_ptr<RuntimeModel> m;
    GlobalState* state = nullptr;
};

// Every comparison is rewritten to i - j ~ bound. "x > 3" becomes 0 - x < -3, and "x - y >= n"
// becomes y - x <= -n, which is -4 now, with a range of [-10, 0] for n in [0,10]. "x + 2 < y + 7"
// becomes x - y < 5, and "!(x < 3)" becomes the non-strict 0 - x <= -3. For "c[i] < 3", i = 1
// gives clock 4, and the clock set holds all three elements.
TEST_F(FormulaBuild, ComparisonsBecomeDifferenceConstraints) {
    const std::set<int> none, x{X}, y{Y};
    struct Case {
        const char* query;
        Shape expected;
    };
    const Case cases[] = {
        {"x <= 5", {X, 0, 5, false, x, none, 5, 5}},
        {"x > 3", {0, X, -3, true, none, x, -3, -3}},
        {"5 < x", {0, X, -5, true, none, x, -5, -5}},
        {"x - y >= n", {Y, X, -4, false, y, x, -10, 0}},
        {"x + 2 < y + 7", {X, Y, 5, true, x, y, 5, 5}},
        {"x - 1 <= K", {X, 0, 3, false, x, none, 3, 3}},
        {"!(x < 3)", {0, X, -3, false, none, x, -3, -3}},
        {"c[i] < 3", {4, 0, 3, true, {3, 4, 5}, none, 3, 3}},
        {"x >= y", {Y, X, 0, false, y, x, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shape(c.query), c.expected) << c.query;
    }
}

// Pointer equality with makeConstant(5) relies on equal constants being one shared object.
TEST_F(FormulaBuild, BoundExpressions) {
    // A literal bound is the shared constant; a negated one a product of a
    // fresh -1 and the bound; an integer on the left side a program.
    TCTLExpressionHandle le = m->query("x <= 5");
    const ClockConstraint& k = dynamic_cast<const ClockExpr&>(*le).getConstraints().front();
    EXPECT_EQ(k.getBound().get(), CommonBuilder::makeConstant(5).get());
    EXPECT_EQ(k.getJ().get(), CommonBuilder::makeConstant(0).get());
    TCTLExpressionHandle gt = m->query("x > 3");
    const auto* product = dynamic_cast<const Product*>(
        dynamic_cast<const ClockExpr&>(*gt).getConstraints().front().getBound().get());
    ASSERT_NE(product, nullptr);
    const auto* minusOne = dynamic_cast<const Constant*>(product->getLeft().get());
    ASSERT_NE(minusOne, nullptr);
    EXPECT_EQ(minusOne->getValue(), -1);
    // The -1 factor is a separate object, not the shared constant.
    EXPECT_NE(product->getLeft().get(), CommonBuilder::makeConstant(-1).get());
    TCTLExpressionHandle lt = m->query("5 < x");
    EXPECT_NE(dynamic_cast<const ProgramExpression*>(
                  dynamic_cast<const ClockExpr&>(*lt).getConstraints().front().getBound().get()),
              nullptr);
    // c[i] names a clock by a program that reads i on the state.
    TCTLExpressionHandle ci = m->query("c[i] < 3");
    const ClockConstraint& element = dynamic_cast<const ClockExpr&>(*ci).getConstraints().front();
    // Changing i on the state moves the constraint to clock 5, so the index is evaluated at each
    // call, not fixed at build time.
    state->getIntegers()[integerVariables.find("i")] = 2;
    EXPECT_EQ(element.getI()->evaluate(state), 5);
}

// Equality becomes the conjunction of both non-strict bounds, and disequality the disjunction of
// both strict ones.
TEST_F(FormulaBuild, EqualityAndDisequality) {
    TCTLExpressionHandle eq = m->query("x == 2");
    const auto* both = dynamic_cast<const AndExpr*>(eq.get());
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(shapeOf(both->getLeft(), state), (Shape{X, 0, 2, false, {X}, {}, 2, 2}));
    EXPECT_EQ(shapeOf(both->getRight(), state), (Shape{0, X, -2, false, {}, {X}, -2, -2}));
    TCTLExpressionHandle ne = m->query("x != 2");
    const auto* either = dynamic_cast<const OrExpr*>(ne.get());
    ASSERT_NE(either, nullptr);
    EXPECT_EQ(shapeOf(either->getLeft(), state), (Shape{X, 0, 2, true, {X}, {}, 2, 2}));
    EXPECT_EQ(shapeOf(either->getRight(), state), (Shape{0, X, -2, true, {}, {X}, -2, -2}));
}

// Data-only parts are wrapped in TCTLExpressionAdaptor; a fully data formula is one adaptor, and
// "a && b" is false because b is false. A disjunction with a data side counts as convex, but one
// of two clock constraints does not.
TEST_F(FormulaBuild, Connectives) {
    TCTLExpressionHandle mixed = m->query("a && x < 3");
    const auto* both = dynamic_cast<const AndExpr*>(mixed.get());
    ASSERT_NE(both, nullptr);
    EXPECT_NE(dynamic_cast<const TCTLExpressionAdaptor*>(both->getLeft().get()), nullptr);
    EXPECT_NE(dynamic_cast<const ClockExpr*>(both->getRight().get()), nullptr);
    TCTLExpressionHandle data = m->query("a && b");
    EXPECT_NE(dynamic_cast<const TCTLExpressionAdaptor*>(data.get()), nullptr);
    EXPECT_FALSE(data->evaluate(state));
    TCTLExpressionHandle literal = m->query("a || x > 2");
    EXPECT_NE(dynamic_cast<const OrExpr*>(literal.get()), nullptr);
    EXPECT_TRUE(literal->isConvex());
    EXPECT_FALSE(m->query("x < 1 || x > 2")->isConvex());
}

// A deadlock formula that tells which system it was made for.
System* deadlockSystem = nullptr;
// Records the system it was given and returns an adaptor over the shared constant 7, so the test
// can recognise the leaf by pointer.
TCTLExpressionHandle makeDeadlockLeaf(System& system) {
    deadlockSystem = &system;
    return TCTLExpressionHandle(new TCTLExpressionAdaptor(CommonBuilder::makeConstant(7)));
}

// The query tree is built by hand, so compileProperty sees the deadlock atom directly. The error
// message carries the line from its SourcePosition.
TEST_F(FormulaBuild, DeadlockNeedsTheInstalledFactory) {
    // deadlock || x > 1, as the query grammar builds it.
    const ZELK::SourcePosition line1{1, 1, 1, 9};
    ZELK::ExprNode atom = ZELK::ExprNode::makeDeadlock(line1);
    atom.setType(ZELK::TypeRef(ZELK::BASE_CONSTRAINT));
    const ZELK::ExprNode query = ZELK::ExprNode::makeBinary(
        line1, ZELK::EXPR_LOR, atom, m->parseQuery("x > 1"), ZELK::TypeRef(ZELK::BASE_CONSTRAINT));
    setDeadlockFormulaFactory(nullptr);
    try {
        m->builder->compileProperty(query);
        FAIL() << "deadlock was compiled without a factory";
    } catch (const UnsupportedError& e) {
        EXPECT_STREQ(e.what(), "The deadlock predicate is not available at line 1");
    }
    setDeadlockFormulaFactory(&makeDeadlockLeaf);
    TCTLExpressionHandle f = m->builder->compileProperty(query);
    const auto* either = dynamic_cast<const OrExpr*>(f.get());
    ASSERT_NE(either, nullptr);
    const auto* leaf = dynamic_cast<const TCTLExpressionAdaptor*>(either->getLeft().get());
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->getExpression().get(), CommonBuilder::makeConstant(7).get());
    // The factory must be handed the model's own system.
    EXPECT_EQ(deadlockSystem, m->system.get());
}

// 268435455 is the largest bound accepted on either side, while 268435456 and larger values, or
// their negatives, are refused.
TEST_F(FormulaBuild, ConstantsBeyondTheClockWindowAreRefused) {
    const char* refused[] = {"x <= 1073741823", "x < 268435456", "x > -268435456 - 1",
                             "x - y < n * 100000000"};
    for (const char* q : refused) {
        EXPECT_THROW(m->query(q), UnsupportedError) << q;
    }
    // Both sides of a conjunction fail: the right side is built first.
    try {
        m->query("x <= 300000000 && y <= 400000000");
        ADD_FAILURE() << "a bound beyond the window was built";
    } catch (const UnsupportedError& e) {
        // The message names the right-hand bound, since that side is built and checked first.
        EXPECT_STREQ(e.what(), "Clock bound 400000000 is out of range at line 1");
    }
    EXPECT_NO_THROW(m->query("x <= 268435455"));
    EXPECT_NO_THROW(m->query("x - y > -268435455"));
}

// Random comparisons of clock sums, compiled and restricted on the universe
// zone, against the comparison evaluated at the grid points.
struct Term {
    int clock;        // 0 for none, else X or Y
    int constant;     // added to the side
    bool useVariable; // also add n (value 4)
};

// Renders a side as query text: clock x, constant -2 and useVariable give "x - 2 + n". A side with
// neither clock nor variable prints its constant even when it is 0.
std::string text(const Term& t) {
    std::string s;
    if (t.clock != 0) {
        s = t.clock == X ? "x" : "y";
    }
    auto add = [&](const std::string& part, bool negative) {
        if (s.empty()) {
            s = negative ? "-" + part : part;
        } else {
            s += (negative ? " - " : " + ") + part;
        }
    };
    if (t.constant != 0 || (t.clock == 0 && !t.useVariable)) {
        add(std::to_string(std::abs(t.constant)), t.constant < 0);
    }
    if (t.useVariable) {
        add("n", false);
    }
    return s;
}

// The side's value in quarters at a point.
int valueOf(const Term& t, const std::vector<int>& v) {
    // Grid points are kept in quarters, so constants and n are scaled by 4. With x = 9, meaning
    // 2.25, "x + 2 + n" is 9 + 4 * 6 = 33, meaning 8.25.
    return (t.clock != 0 ? v[static_cast<std::size_t>(t.clock)] : 0) +
           4 * (t.constant + (t.useVariable ? 4 : 0));
}

// Each round picks two sides with at least one clock and never the same clock on both sides. The
// formula restricts a universe zone, which may split into several states for !=, and every grid
// point must lie in some kept state exactly when the comparison holds.
TEST_F(FormulaBuild, RandomComparisonsAgainstAPointEvaluator) {
    std::mt19937 random(5);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const char* operators[] = {"<", "<=", "==", "!=", ">=", ">"};
    int nonEmpty = 0;
    for (int round = 0; round < 200; ++round) {
        Term left{pick(0, 2), pick(-3, 3), pick(0, 3) == 0};
        Term right{pick(0, 2), pick(-3, 3), pick(0, 3) == 0};
        if (left.clock == 0 && right.clock == 0) {
            left.clock = X;
        }
        if (left.clock != 0 && left.clock == right.clock) {
            right.clock = left.clock == X ? Y : X;
        }
        const int op = pick(0, 5);
        const std::string query = text(left) + " " + operators[op] + " " + text(right);
        TCTLExpressionHandle f = m->query(query);
        GlobalState* s = m->system->getInitialState();
        dbmInitUniverse(s->zone->matrix(), s->zone->dim);
        std::list<GlobalState*> states{s};
        f->restrictStates(states);
        nonEmpty += states.empty() ? 0 : 1;
        std::vector<int> v(6, 0);
        // x runs over 0 to 10 in quarter steps, and y over 0 to 10 in steps of 0.75. v[0] stays 0
        // as the reference clock.
        for (v[X] = 0; v[X] <= 40; ++v[X]) {
            for (v[Y] = 0; v[Y] <= 40; v[Y] += 3) {
                const int l = valueOf(left, v), r = valueOf(right, v);
                const bool expected = op == 0   ? l < r
                                      : op == 1 ? l <= r
                                      : op == 2 ? l == r
                                      : op == 3 ? l != r
                                      : op == 4 ? l >= r
                                                : l > r;
                bool inside = false;
                for (GlobalState* kept : states) {
                    bool in = true;
                    for (uint32_t a = 0; a < kept->zone->dim && in; ++a) {
                        for (uint32_t b = 0; b < kept->zone->dim && in; ++b) {
                            const RawBound raw = kept->zone->at(a, b);
                            // Only the reference clock, x and y are compared; the c[] clocks are
                            // free, and infinite bounds constrain nothing.
                            if (raw == BOUND_INFINITY || a >= 3 || b >= 3) {
                                continue;
                            }
                            // The zone constant is scaled by 4 to match the quarter units of d.
                            const int d = v[a] - v[b], c = 4 * boundConstant(raw);
                            in = boundIsStrict(raw) ? d < c : d <= c;
                        }
                    }
                    inside = inside || in;
                }
                ASSERT_EQ(inside, expected)
                    << query << " at x=" << v[X] / 4.0 << " y=" << v[Y] / 4.0;
            }
        }
        for (GlobalState* kept : states) {
            kept->giveBack();
        }
    }
    // Requiring more than 100 satisfiable rounds keeps the check from passing on formulas whose
    // restriction is almost always empty.
    EXPECT_GT(nonEmpty, 100);
}

} // namespace
