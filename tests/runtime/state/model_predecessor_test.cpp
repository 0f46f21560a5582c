/*
 * Checks predecessorZone of a small network by brute force. Random guards and clock resets are
 * placed on one or two edges of a null-terminated edge tuple, and a random non-empty target zone
 * is narrowed in place. A grid point must stay in the zone exactly when it satisfies every guard
 * and, after all resets are applied in edge order, lies in the original target. A second test
 * spells out three cases: a reset value outside the zone, a freed reset clock, and an empty zone.
 */
#include "tests/support/model_network.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

class PredecessorTest : public ::testing::Test {
  protected:
    // The fixture tables are reset before and after each test, so clock declarations do not carry
    // over between tests.
    void SetUp() override { fixture::resetTables(); }
    void TearDown() override { fixture::resetTables(); }
};

struct Reset {
    uint32_t clock;
    int32_t value;
};

// An update that applies the resets in order.
ExpressionHandle resets(std::vector<Reset> list) {
    // Resets are applied in list order, so a later reset of the same clock wins. The oracle at the
    // grid loop applies them in the same order.
    return new doubles::FunctionExpression([list](PublicState* s) {
        for (const Reset& r : list) {
            s->resetClock(r.clock, r.value);
        }
        return 1;
    });
}

bool satisfies(const double* point, const Constraint& c) {
    // point[0] is the reference clock and is always 0. The raw bound is read as a plain constant
    // with its strictness.
    const double difference = point[c.i] - point[c.j];
    const double constant = boundConstant(c.bound);
    return boundIsStrict(c.bound) ? difference < constant : difference <= constant;
}

TEST_F(PredecessorTest, ResetsUndoneAndGuardsAppliedAgainstGridPoints) {
    std::mt19937 random(31);
    int inside = 0;
    int outside = 0;
    // dim counts the reference clock, so 2 gives one clock x and 3 gives x and y.
    for (uint32_t dim : {2u, 3u}) {
        fixture::resetTables();
        fixture::declareClocks(dim);
        for (int round = 0; round < 300; ++round) {
            fixture::Network network({1, 1});
            std::vector<std::vector<Constraint>> guards(2);
            std::vector<std::vector<Reset>> updates(2);
            const int edges = 1 + static_cast<int>(random() % 2);
            std::vector<Edge*> tuple;
            for (int e = 0; e < edges; ++e) {
                Edge* edge = network.addEdge(e, 0, 0);
                // Each edge gets zero to two guard constraints between distinct clocks, with
                // constants -3..5.
                for (int k = static_cast<int>(random() % 3); k > 0; --k) {
                    const int32_t i = static_cast<int32_t>(random() % dim);
                    int32_t j = static_cast<int32_t>(random() % dim);
                    if (j == i) {
                        j = (i + 1) % static_cast<int32_t>(dim);
                    }
                    guards[e].push_back(
                        {i, j,
                         makeRawBound(static_cast<int32_t>(random() % 9) - 3, random() % 2 == 0)});
                }
                for (int k = static_cast<int>(random() % 3); k > 0; --k) {
                    // Resets target clocks 1..dim-1, never the reference clock, with values 0..3.
                    updates[e].push_back({1 + static_cast<uint32_t>(random() % (dim - 1)),
                                          static_cast<int32_t>(random() % 4)});
                }
                edge->setGuard(doubles::value(1), doubles::constraints(guards[e]), "");
                edge->setUpdate(resets(updates[e]), "");
                tuple.push_back(edge);
            }
            tuple.push_back(nullptr);
            network.finish();

            // A random non-empty target zone.
            GlobalState* source = network.system->getInitialState();
            GlobalState* target = source->clone();
            dbmInitUniverse(target->zone->matrix(), dim);
            // keep is a backup. If a constraint compares a clock with itself or would empty the
            // zone, the target is restored from it, so the target stays non-empty. Checking c.i ==
            // c.j first means such a constraint is never applied.
            for (int k = static_cast<int>(random() % 4); k > 0; --k) {
                const Constraint c{
                    static_cast<int32_t>(random() % dim), static_cast<int32_t>(random() % dim),
                    makeRawBound(static_cast<int32_t>(random() % 9) - 2, random() % 2 == 0)};
                GlobalState* keep = target->clone();
                if (c.i == c.j || !target->constrain(&c, 1)) {
                    target->copy(keep);
                }
                keep->giveBack();
            }
            // The target matrix is copied before predecessorZone overwrites target->zone in place.
            // The oracle tests reset points against this copy.
            std::vector<RawBound> zone(target->zone->matrix(), target->zone->matrix() + dim * dim);
            network.system->predecessorZone(source, tuple.data(), target->zone);

            for (int a = 0; a <= 14; ++a) {
                // Points step in halves from 0 to 7. With dim 2 only b = 0 is used, and point[2]
                // lies outside the matrix.
                for (int b = 0; b <= (dim == 3 ? 14 : 0); ++b) {
                    double point[3] = {0, a / 2.0, b / 2.0};
                    bool expected = true;
                    for (int e = 0; e < edges; ++e) {
                        for (const Constraint& c : guards[e]) {
                            expected = expected && satisfies(point, c);
                        }
                    }
                    double after[3] = {point[0], point[1], point[2]};
                    for (int e = 0; e < edges; ++e) {
                        for (const Reset& r : updates[e]) {
                            after[r.clock] = r.value;
                        }
                    }
                    expected = expected && dbmContainsRealPoint(after, zone.data(), dim);
                    // An empty zone is taken to contain no point, so emptiness is checked before
                    // containment.
                    const bool got = !region::isEmpty(target->zone) &&
                                     dbmContainsRealPoint(point, target->zone->matrix(), dim);
                    ASSERT_EQ(got, expected) << "dim " << dim << " round " << round << " point "
                                             << point[1] << "," << point[2];
                    (expected ? inside : outside)++;
                }
            }
            source->giveBack();
            target->giveBack();
        }
    }
    // Both counts must be large, so that neither membership nor exclusion is met only trivially.
    EXPECT_GT(inside, 5000);
    EXPECT_GT(outside, 5000);
}

TEST_F(PredecessorTest, AResetOutsideTheZoneHasNoPredecessor) {
    // Zone x <= 3, update x := 5: the reset value lies outside, so no valuation
    // reaches the zone; freeing x afterwards must not reopen it.
    fixture::declareClocks(3);
    fixture::Network network({2});
    Edge* edge = network.addEdge(0, 0, 1);
    edge->setUpdate(resets({{1, 5}}), "x = 5");
    edge->setGuard(doubles::value(1), doubles::constraints({{2, 0, makeRawBound(3, false)}}),
                   "y <= 3");
    network.finish();
    Edge* tuple[2] = {edge, nullptr};
    GlobalState* source = network.system->getInitialState();
    GlobalState* target = source->clone();
    dbmInitUniverse(target->zone->matrix(), 3);
    const Constraint upTo3{1, 0, makeRawBound(3, false)};
    ASSERT_TRUE(target->constrain(&upTo3, 1));
    network.system->predecessorZone(source, tuple, target->zone);
    EXPECT_TRUE(region::isEmpty(target->zone));

    // Zone x = 5: x is freed and the guard y <= 3 kept.
    dbmInitUniverse(target->zone->matrix(), 3);
    ASSERT_TRUE(region::constrainEqual(target->zone, 1, 5));
    network.system->predecessorZone(source, tuple, target->zone);
    EXPECT_FALSE(region::isEmpty(target->zone));
    // The freed clock x has no upper bound, and (0,1) = BOUND_LE_ZERO keeps only x >= 0. The guard
    // y <= 3 appears at (2,0).
    EXPECT_EQ(target->zone->at(1, 0), BOUND_INFINITY);
    EXPECT_EQ(target->zone->at(0, 1), BOUND_LE_ZERO);
    EXPECT_EQ(target->zone->at(2, 0), makeRawBound(3, false));

    // An empty zone is left as it is.
    ASSERT_FALSE(region::constrainEqual(target->zone, 2, 9));
    network.system->predecessorZone(source, tuple, target->zone);
    EXPECT_TRUE(region::isEmpty(target->zone));
    source->giveBack();
    target->giveBack();
}

} // namespace
