// State formulas against a point oracle: random conjunctions, disjunctions
// and negations of clock constraints (two clocks beside the reference clock,
// constants up to 4), decided on the points of a grid of step 1/4. Each
// operation is compared with the formula's meaning at every point: the zones
// restrictStates leaves, the normal form, negation and (for convex
// formulas) evaluate.
#include "runtime/expressions/constant.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/limits.h"
#include "runtime/query/and_expr.h"
#include "runtime/query/clock_expr.h"
#include "runtime/query/or_expr.h"
#include "runtime/query/tctl_expression_adaptor.h"
#include "runtime/state/global_state.h"
#include "runtime/state/region.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int DIM = 3;
// STEPS is counted in quarters, so the grid reaches 6. That lies past the largest constant 4 that
// FormulaMaker uses, so points beyond every bound are probed as well.
constexpr int STEPS = 24; // points 0, 1/4, ..., 6 on each clock

// A point in quarters: v[0] = 0 is the reference clock.
using Point = std::vector<int>;

// The helpers below evaluate these constants with a null state. They are used as clock indices, as
// bounds and as 0/1 truth values.
ExpressionHandle constant(int v) {
    return ExpressionHandle(new Constant(v));
}

// Builds a one-constraint leaf x_i - x_j < c, or <= c when strict is false. Both clock sets are
// empty, and the two trailing values (getLower and getUpper in the negation test) are both c.
TCTLExpressionHandle clockLeaf(int i, int j, int c, bool strict) {
    return TCTLExpressionHandle(new ClockExpr(
        ClockConstraint(constant(i), constant(j), constant(c), strict, {}, {}, c, c)));
}

// x_i - x_j < c or <= c at the point (values in quarters).
bool holdsConstraint(const ClockConstraint& k, const Point& v) {
    // The indices come from evaluating the constraint's constant expressions. The bound is scaled
    // by 4 to match points held in quarters: for x1 - x0 < 2 at v = {0, 7, 0}, the difference 7 is
    // below 8, so it holds.
    const int i = k.getI()->evaluate(nullptr);
    const int j = k.getJ()->evaluate(nullptr);
    const int difference = v[i] - v[j];
    const int bound = 4 * k.getBound()->evaluate(nullptr);
    return k.isStrict() ? difference < bound : difference <= bound;
}

// The meaning of a formula at a point, from its structure.
bool holds(const TCTLExpression& f, const Point& v) {
    // And and Or recurse into both sides. A ClockExpr holds only if every one of its constraints
    // holds. Any other node counts as true only if it is an adaptor whose expression evaluates to
    // nonzero, and otherwise as false.
    if (const auto* a = dynamic_cast<const AndExpr*>(&f)) {
        return holds(*a->getLeft(), v) && holds(*a->getRight(), v);
    }
    if (const auto* o = dynamic_cast<const OrExpr*>(&f)) {
        return holds(*o->getLeft(), v) || holds(*o->getRight(), v);
    }
    if (const auto* c = dynamic_cast<const ClockExpr*>(&f)) {
        for (const ClockConstraint& k : c->getConstraints()) {
            if (!holdsConstraint(k, v)) {
                return false;
            }
        }
        return true;
    }
    const auto* adaptor = dynamic_cast<const TCTLExpressionAdaptor*>(&f);
    return adaptor != nullptr && adaptor->getExpression()->evaluate(nullptr) != 0;
}

// Whether the zone contains the point (raw bounds compared in quarters).
bool zoneContains(const region* zone, const Point& v) {
    // Every matrix entry is checked against the point, and infinite entries are skipped. With the
    // raw encoding of the table further down, raw 10 at (1,0) is x < 5: c = 20 and the bound is
    // strict, so x = 20 quarters fails because 20 >= 20.
    for (uint32_t i = 0; i < zone->dim; ++i) {
        for (uint32_t j = 0; j < zone->dim; ++j) {
            const RawBound b = zone->at(i, j);
            if (b == BOUND_INFINITY) {
                continue;
            }
            const int difference = v[i] - v[j];
            const int c = 4 * boundConstant(b);
            if (boundIsStrict(b) ? difference >= c : difference > c) {
                return false;
            }
        }
    }
    return true;
}

// Random formulas over leaves with clocks 0..2 and constants -4..4.
class FormulaMaker {
  public:
    // A fixed seed gives each test the same formula sequence on every run.
    explicit FormulaMaker(unsigned seed) : random(seed) {}

    TCTLExpressionHandle make(int depth, bool convex) {
        // At depth 0 only choices 0..1 are possible, so recursion always ends in a leaf. Otherwise
        // 0-1 give a leaf, 2-3 a conjunction, 4 a disjunction and 5 a negation.
        const int choice = pick(0, depth == 0 ? 1 : 5);
        if (choice <= 1) {
            return leaf();
        }
        // In convex mode choices 4 and 5 also become conjunctions, so the result is built only
        // from And nodes and leaves. The convex test asserts isConvex on such formulas.
        if (choice <= 3 || convex) {
            return makeAndExpr(make(depth - 1, convex), make(depth - 1, convex));
        }
        if (choice == 4) {
            // Below a disjunction or a negation the children are built non-convex, because
            // convexity is not asked of them.
            return TCTLExpressionHandle(new OrExpr(make(depth - 1, false), make(depth - 1, false)));
        }
        return make(depth - 1, false)->negate();
    }

    TCTLExpressionHandle leaf() {
        // One leaf in ten is the constant 0 or 1, which is false or true at every point.
        if (pick(0, 9) == 0) {
            return TCTLExpressionHandle(new TCTLExpressionAdaptor(constant(pick(0, 1))));
        }
        const int i = pick(0, DIM - 1);
        int j = pick(0, DIM - 1);
        // A clock is never compared with itself: a clash is moved to the next clock, so i = 2 with
        // j = 2 becomes j = 0.
        if (j == i) {
            j = (i + 1) % DIM;
        }
        if (pick(0, 3) == 0) { // a conjunction of two constraints in one leaf
            std::vector<ClockConstraint> both;
            // Unlike clockLeaf, these constraints pass 0 for both trailing values.
            both.emplace_back(constant(i), constant(j), constant(pick(-4, 4)), pick(0, 1) == 1,
                              std::set<int>{}, std::set<int>{}, 0, 0);
            // The second constraint bounds x_j - x_0, the value of clock j, with a constant from 0
            // to 4.
            both.emplace_back(constant(j), constant(0), constant(pick(0, 4)), pick(0, 1) == 1,
                              std::set<int>{}, std::set<int>{}, 0, 0);
            return TCTLExpressionHandle(new ClockExpr(std::move(both)));
        }
        return clockLeaf(i, j, pick(-4, 4), pick(0, 1) == 1);
    }

  private:
    // uniform_int_distribution includes both ends, so pick(0, 1) yields 0 or 1.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
    std::mt19937 random;
};

class FormulaGrid : public ::testing::Test {
  protected:
    void SetUp() override {
        // The model declares clocks x and y, which match indices 1 and 2 beside the reference
        // clock 0 and give DIM = 3.
        model =
            RuntimeModel::fromText("clock x, y;\nprocess P() { state s; init s; }\nsystem P;\n");
    }

    // A state of the model with the universe zone (every clock >= 0).
    GlobalState* universe() {
        GlobalState* s = model->system->getInitialState();
        // The initial state's zone is replaced by the universe, with every clock >= 0 and no upper
        // bound, so each point of the grid starts inside.
        dbmInitUniverse(s->zone->matrix(), s->zone->dim);
        return s;
    }

    template <class F>
    void forEachPoint(F f) {
        // v[0] stays 0 as the reference clock, and the two loops visit 25 × 25 = 625 points.
        Point v(DIM, 0);
        for (v[1] = 0; v[1] <= STEPS; ++v[1]) {
            for (v[2] = 0; v[2] <= STEPS; ++v[2]) {
                f(v);
            }
        }
    }

    uint32_t statesInUse() const {
        // This is the number of state blocks handed out and not yet returned. Tests expect 0 after
        // giving back every state they hold, which shows that each state dropped or cloned along
        // the way reached the free list.
        return model->system->getBlockCount() - model->system->getFreeCount();
    }

    std::unique_ptr<RuntimeModel> model;
};

TEST_F(FormulaGrid, RestrictStatesKeepsExactlyThePointsWhereTheFormulaHolds) {
    FormulaMaker maker(11);
    int nonEmpty = 0;
    for (int round = 0; round < 150; ++round) {
        // restrictStates may split the single universe state into several states. The union of
        // their zones must match the oracle at every grid point.
        TCTLExpressionHandle f = maker.make(3, false);
        std::list<GlobalState*> states{universe()};
        f->restrictStates(states);
        // Counting non-empty results guards against a run in which every check passes only because
        // all formulas were unsatisfiable.
        nonEmpty += states.empty() ? 0 : 1;
        forEachPoint([&](const Point& v) {
            bool inside = false;
            for (GlobalState* s : states) {
                inside = inside || zoneContains(s->zone, v);
            }
            ASSERT_EQ(inside, holds(*f, v)) << "round " << round << " at " << v[1] << "," << v[2];
        });
        for (GlobalState* s : states) {
            // Only the states left in the list are given back here. The check below therefore also
            // shows that restrictStates freed the states it removed, including the input universe
            // when it was replaced.
            s->giveBack();
        }
        ASSERT_EQ(statesInUse(), 0u);
    }
    EXPECT_GT(nonEmpty, 30); // the formulas are not all unsatisfiable
}

TEST_F(FormulaGrid, NegationHoldsExactlyWhereTheFormulaFails) {
    FormulaMaker maker(12);
    for (int round = 0; round < 150; ++round) {
        TCTLExpressionHandle f = maker.make(3, false);
        TCTLExpressionHandle g = f->negate();
        // At every point exactly one of f and its negation holds.
        forEachPoint([&](const Point& v) { ASSERT_NE(holds(*f, v), holds(*g, v)) << round; });
    }
}

TEST_F(FormulaGrid, NormalFormIsADisjunctionOfTheFormula) {
    FormulaMaker maker(13);
    for (int round = 0; round < 150; ++round) {
        TCTLExpressionHandle f = maker.make(3, false);
        // The normal form is a list of conjunctions. Their disjunction, evaluated member by member
        // with the oracle, must agree with f everywhere.
        TCTLNormalForm normalForm;
        f->addToNormalForm(normalForm);
        forEachPoint([&](const Point& v) {
            bool some = false;
            for (const auto& conjunction : normalForm) {
                bool all = true;
                for (const auto& member : conjunction) {
                    all = all && holds(*member, v);
                }
                some = some || all;
            }
            ASSERT_EQ(some, holds(*f, v)) << round;
        });
    }
}

TEST_F(FormulaGrid, EvaluateNarrowsTheZoneOfAConvexFormula) {
    FormulaMaker maker(14);
    int held = 0;
    for (int round = 0; round < 150; ++round) {
        TCTLExpressionHandle f = maker.make(3, true);
        ASSERT_TRUE(f->isConvex());
        GlobalState* s = universe();
        // On a convex formula, evaluate narrows the zone in place and reports whether any
        // valuation remains. When it returns false the zone's contents are ignored, which is why
        // the comparison uses result && contains.
        const bool result = f->evaluate(s);
        held += result ? 1 : 0;
        forEachPoint([&](const Point& v) {
            ASSERT_EQ(result && zoneContains(s->zone, v), holds(*f, v)) << round;
        });
        s->giveBack();
    }
    EXPECT_GT(held, 20);
}

// The Part's cases, spelled out.
TEST_F(FormulaGrid, NegatingOneConstraintSwapsTheClocksAndTheStrictness) {
    // Here x1 - x2 < 5 has clock sets {1} and {2} and the range 5..7. Its negation x1 - x2 >= 5 is
    // written x2 - x1 <= -5: the indices and clock sets swap, the bound is negated, strictness
    // flips and the range becomes -7..-5. A second negation restores the original.
    ClockConstraint k(constant(1), constant(2), constant(5), true, {1}, {2}, 5, 7);
    ClockConstraint n = k.negated();
    EXPECT_EQ(n.getI()->evaluate(nullptr), 2);
    EXPECT_EQ(n.getJ()->evaluate(nullptr), 1);
    EXPECT_EQ(n.getBound()->evaluate(nullptr), -5);
    EXPECT_FALSE(n.isStrict());
    EXPECT_EQ(n.getClocksOfI(), std::set<int>{2});
    EXPECT_EQ(n.getClocksOfJ(), std::set<int>{1});
    EXPECT_EQ(n.getLower(), -7);
    EXPECT_EQ(n.getUpper(), -5);
    ClockConstraint back = n.negated();
    EXPECT_EQ(back.getBound()->evaluate(nullptr), 5);
    EXPECT_TRUE(back.isStrict());
    EXPECT_EQ(back.getLower(), 5);
    EXPECT_EQ(back.getUpper(), 7);
}

TEST_F(FormulaGrid, NegatingSeveralConstraintsGivesALeftNestedDisjunction) {
    std::vector<ClockConstraint> three;
    // These are x <= 1, x <= 2 and x <= 3 in one leaf. Negating the conjunction yields ((not 1 or
    // not 2) or not 3), with bounds -1, -2 and -3 in order.
    for (int c = 1; c <= 3; ++c) {
        three.emplace_back(constant(1), constant(0), constant(c), false, std::set<int>{1},
                           std::set<int>{}, c, c);
    }
    TCTLExpressionHandle n = ClockExpr(std::move(three)).negate();
    const auto* outer = dynamic_cast<const OrExpr*>(n.get());
    ASSERT_NE(outer, nullptr);
    const auto* inner = dynamic_cast<const OrExpr*>(outer->getLeft().get());
    ASSERT_NE(inner, nullptr);
    auto boundOf = [](const TCTLExpressionHandle& e) {
        return dynamic_cast<const ClockExpr&>(*e).getConstraints().front().getBound()->evaluate(
            nullptr);
    };
    EXPECT_EQ(boundOf(inner->getLeft()), -1);
    EXPECT_EQ(boundOf(inner->getRight()), -2);
    EXPECT_EQ(boundOf(outer->getRight()), -3);
}

TEST_F(FormulaGrid, PrintsOnlyTheConnectives) {
    std::ostringstream out;
    // A null side prints as (NULL), while the adaptor and clock leaves contribute no text in these
    // expectations.
    OrExpr(TCTLExpressionHandle(), TCTLExpressionHandle(new TCTLExpressionAdaptor(constant(1))))
        .print(out);
    EXPECT_EQ(out.str(), "((NULL) or )");
    std::ostringstream both;
    both << *makeAndExpr(clockLeaf(1, 0, 2, true), clockLeaf(2, 0, 3, false));
    EXPECT_EQ(both.str(), "( and )");
}

TEST_F(FormulaGrid, AFalseLeftSideLeavesTheZoneAlone) {
    GlobalState* s = universe();
    // A clone of the zone is taken beforehand. When the left side is false, the zone must stay
    // equal to it, so the right leaf x <= 2 leaves no trace.
    region* before = region::clone(s->zone);
    TCTLExpressionHandle f = makeAndExpr(
        TCTLExpressionHandle(new TCTLExpressionAdaptor(constant(0))), clockLeaf(1, 0, 2, false));
    EXPECT_FALSE(f->evaluate(s));
    EXPECT_TRUE(region::equals(s->zone, before));
    region::destroy(before);
    s->giveBack();
}

TEST_F(FormulaGrid, NormalFormOfTwoDisjunctionsIsTheirCrossProduct) {
    TCTLExpressionHandle a = clockLeaf(1, 0, 1, false), b = clockLeaf(1, 0, 2, false);
    TCTLExpressionHandle c = clockLeaf(2, 0, 3, false), d = clockLeaf(2, 0, 4, false);
    TCTLExpressionHandle f =
        makeAndExpr(TCTLExpressionHandle(new OrExpr(a, b)), TCTLExpressionHandle(new OrExpr(c, d)));
    TCTLNormalForm normalForm;
    f->addToNormalForm(normalForm);
    // The normal form keeps the very leaf objects, not copies, with the left disjunction's choice
    // varying slowest: a-c, a-d, b-c, b-d.
    const std::vector<std::vector<TCTLExpression*>> expected{
        {a.get(), c.get()}, {a.get(), d.get()}, {b.get(), c.get()}, {b.get(), d.get()}};
    ASSERT_EQ(normalForm.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(normalForm[k].size(), 2u);
        EXPECT_EQ(normalForm[k][0].get(), expected[k][0]);
        EXPECT_EQ(normalForm[k][1].get(), expected[k][1]);
    }
}

TEST_F(FormulaGrid, OfTwoEqualStatesTheRightSidesCloneSurvives) {
    GlobalState* s = universe();
    std::list<GlobalState*> states{s};
    // Both sides restrict the universe to the same zone x <= 3.
    TCTLExpressionHandle f(new OrExpr(clockLeaf(1, 0, 3, false), clockLeaf(1, 0, 3, false)));
    f->restrictStates(states);
    ASSERT_EQ(states.size(), 1u);
    // The surviving state is the right side's clone, and the original s has gone back to the free
    // list.
    EXPECT_NE(states.front(), s);
    EXPECT_EQ(s->getBlockKind(), GlobalState::BlockKind::Free);
    states.front()->giveBack();
    EXPECT_EQ(statesInUse(), 0u);
}

TEST_F(FormulaGrid, OnlyStatesOfTheSameTraceIndexCoverEachOther) {
    GlobalState* a = universe();
    GlobalState* b = universe();
    ASSERT_TRUE(clockLeaf(1, 0, 1, false)->evaluate(a)); // a: x <= 1
    a->traceIndex = 1;
    b->traceIndex = 2;
    std::list<GlobalState*> states{a, b};
    // Left x <= 5 keeps a (x <= 1) and b (x <= 5); right x <= 2 keeps a's
    // clone (x <= 1, equal to a: a goes) and b's clone (x <= 2, covered by b:
    // the clone goes). b would cover a's clone too, but its trace index differs.
    TCTLExpressionHandle f(new OrExpr(clockLeaf(1, 0, 5, false), clockLeaf(1, 0, 2, false)));
    f->restrictStates(states);
    ASSERT_EQ(states.size(), 2u);
    // b comes first and a's narrowed clone follows it. Raw 3 at (1,0) is x <= 1 in the encoding of
    // the table below, 2·1 + 1 for a non-strict bound.
    EXPECT_EQ(states.front(), b);
    EXPECT_EQ(states.back()->traceIndex, 1);
    EXPECT_EQ(states.back()->zone->at(1, 0), 3);
    EXPECT_EQ(a->getBlockKind(), GlobalState::BlockKind::Free);
    for (GlobalState* s : states) {
        s->giveBack();
    }
    EXPECT_EQ(statesInUse(), 0u);
}

// An expression that cannot be evaluated.
class Failing : public Expression {
  public:
    void accept(ExpressionVisitor&) const override {}
    int32_t evaluate(PublicState*) const override {
        throw CannotEvaluateExpression("Division by zero at line %d", 1);
    }
};

TEST_F(FormulaGrid, AFailingSideReturnsTheClonesToTheFreeList) {
    TCTLExpressionHandle failing(new TCTLExpressionAdaptor(ExpressionHandle(new Failing())));
    // The failing side is tried on the left and on the right. In both cases the exception must
    // propagate, and no clone made before it may stay in use outside the list.
    for (bool failOnLeft : {true, false}) {
        std::list<GlobalState*> states{universe(), universe(), universe()};
        TCTLExpressionHandle f(failOnLeft ? new OrExpr(failing, clockLeaf(1, 0, 2, false))
                                          : new OrExpr(clockLeaf(1, 0, 2, false), failing));
        EXPECT_THROW(f->restrictStates(states), CannotEvaluateExpression);
        // Only the states of the list remain in use, as far as they were handled.
        EXPECT_EQ(statesInUse(), states.size()) << failOnLeft;
        for (GlobalState* s : states) {
            s->giveBack();
        }
        EXPECT_EQ(statesInUse(), 0u);
    }
}

TEST_F(FormulaGrid, RawBoundsAndWeakLowerBounds) {
    struct Case {
        int i, j, c;
        bool strict;
        RawBound raw;     // applied by evaluate
        RawBound weakRaw; // applied by constrainWithWeakLowerBounds
    };
    // A raw bound is 2c, plus 1 when non-strict. So x >= 3, written 0 - x <= -3, is -6 + 1 = -5,
    // and x > 2 is 0 - x < -2 = -4. The weak form of that lower bound, 0 - x <= -2, is -3, while
    // upper bounds keep their strictness.
    const Case cases[] = {
        {1, 0, 5, true, 10, 10},   // x < 5
        {1, 0, 5, false, 11, 11},  // x <= 5
        {0, 1, -3, false, -5, -5}, // x >= 3
        {0, 1, -2, true, -4, -3},  // x > 2 is applied as x >= 2
        {1, 0, 2, true, 4, 4},     // x < 2 stays strict
    };
    for (const Case& c : cases) {
        GlobalState* s = universe();
        ClockExpr f(ClockConstraint(constant(c.i), constant(c.j), constant(c.c), c.strict, {}, {},
                                    c.c, c.c));
        EXPECT_TRUE(f.evaluate(s));
        EXPECT_EQ(s->zone->at(c.i, c.j), c.raw);
        region* zone = region::create(DIM, true);
        EXPECT_TRUE(f.constrainWithWeakLowerBounds(s, zone));
        EXPECT_EQ(zone->at(c.i, c.j), c.weakRaw);
        region::destroy(zone);
        s->giveBack();
    }
}

TEST_F(FormulaGrid, BoundsOutsideTheClockWindowCannotBeEvaluated) {
    GlobalState* s = universe();
    region* before = region::clone(s->zone);
    // Constants one step beyond ±MAX_CLOCK_CONSTANT, and INT32_MAX, must throw and leave the zone
    // untouched. The constant MAX_CLOCK_CONSTANT itself is accepted.
    for (int c : {MAX_CLOCK_CONSTANT + 1, -MAX_CLOCK_CONSTANT - 1, INT32_MAX}) {
        ClockExpr f(ClockConstraint(constant(1), constant(0), constant(c), false, {}, {}, 0, 0));
        EXPECT_THROW(f.evaluate(s), CannotEvaluateExpression) << c;
        EXPECT_TRUE(region::equals(s->zone, before));
    }
    ClockExpr edge(ClockConstraint(constant(1), constant(0), constant(MAX_CLOCK_CONSTANT), false,
                                   {}, {}, 0, 0));
    EXPECT_TRUE(edge.evaluate(s));
    region::destroy(before);
    s->giveBack();
}

} // namespace
