#include <gtest/gtest.h>

#include <memory>

#include "cdd_test_support.h"

using namespace cddtest;

namespace {

class CddHandleTest : public PackageFixture {};

Zone box(int dim, int upper1, int lower2) {
    Zone z = universe(dim);
    z[1 * dim + 0] = le(upper1);
    z[0 * dim + 2] = le(-lower2);
    EXPECT_TRUE(closeZone(z, dim));
    return z;
}

TEST_F(CddHandleTest, SelfAssignmentKeepsTheCount) {
    startPackage(3);
    CddHandle h(box(3, 4, 1).data(), 3);
    CddHandle same = h;
    uint32_t count = countOf(nodeAt(h.ref()));
    h = h;
    h = same;
    h = h.ref();
    EXPECT_EQ(countOf(nodeAt(h.ref())), count);
    EXPECT_EQ(&(h = same), &h);
    EXPECT_TRUE(census({h.ref(), same.ref()}).problems.empty());
}

TEST_F(CddHandleTest, DestroyedZoneHandleLeavesARevivableDeadNode) {
    startPackage(3);
    Zone z = box(3, 4, 1);
    CddRef r;
    {
        CddHandle h(z.data(), 3);
        r = h.ref();
        EXPECT_FALSE(isDead(nodeAt(r)));
    }
    EXPECT_TRUE(isDead(nodeAt(r)));
    EXPECT_TRUE(census({}).problems.empty());
    CddHandle again(z.data(), 3);
    EXPECT_EQ(again.ref(), r);
    EXPECT_FALSE(isDead(nodeAt(r)));
    PackageCensus c = census({r});
    EXPECT_TRUE(c.problems.empty()) << describe(c);
    EXPECT_EQ(c.dead, 0u);
}

// Assigning a diagram that is held only below the handle's old diagram must
// not free it: the new reference is taken before the old one is released.
TEST_F(CddHandleTest, AssignmentReferencesTheNewDiagramFirst) {
    startPackage(3);
    CddHandle h(box(3, 4, 1).data(), 3);
    CddNode* top = nodeAt(h.ref());
    CddRef child = pairsOf(top)[0].child ^ (h.ref() & 1u);
    if (cddIsTerminal(child)) {
        child = pairsOf(top)[1].child ^ (h.ref() & 1u);
    }
    ASSERT_FALSE(cddIsTerminal(child));
    ASSERT_EQ(countOf(nodeAt(child)), 1u);
    h = child;
    EXPECT_EQ(h.ref(), child);
    EXPECT_FALSE(isDead(nodeAt(child)));
    EXPECT_EQ(countOf(nodeAt(child)), 1u);
    PackageCensus c = census({child});
    EXPECT_TRUE(c.problems.empty()) << describe(c);

    CddHandle g(box(3, 2, 0).data(), 3);
    CddRef below = pairsOf(nodeAt(g.ref()))[1].child ^ (g.ref() & 1u);
    CddHandle k(below);
    g = k; // the handle form, too
    EXPECT_EQ(g.ref(), below);
    c = census({child, below, below});
    EXPECT_TRUE(c.problems.empty()) << describe(c);
}

TEST_F(CddHandleTest, TerminalHandlesNeverChangeItsCount) {
    startPackage(2);
    CddHandle t(cddTrue);
    for (int k = 0; k < 3000; ++k) {
        CddHandle copy = t;
        CddHandle f(cddFalse);
        copy = f;
    }
    EXPECT_EQ(countOf(nodeAt(cddTrue)), 1023u);
}

// Handles of the constant diagrams are made before a model's package is
// started (a detector's running result starts as false) and may be dropped
// after it is shut down.
TEST_F(CddHandleTest, TerminalHandlesOutsideAnActivePackage) {
    auto useTerminals = [] {
        CddHandle f(cddFalse);
        CddHandle t(cddTrue);
        CddHandle copy = f;
        copy = t;
        f = copy;
    };
    useTerminals(); // possibly before the process ever started the package
    startPackage(2);
    cddShutdownPackage();
    useTerminals();
    startPackage(2);
    EXPECT_EQ(countOf(nodeAt(cddTrue)), 1023u);
}

// A handle whose owner is destroyed after the model is deactivated, before
// the next model starts the package, must not touch the freed nodes.
TEST_F(CddHandleTest, HandleDroppedAfterShutdownTouchesNothing) {
    startPackage(3);
    auto stale = std::make_unique<CddHandle>(box(3, 4, 1).data(), 3);
    cddShutdownPackage();
    auto copied = std::make_unique<CddHandle>(*stale);
    *copied = CddHandle(cddTrue);
    stale.reset();
    copied.reset();
    startPackage(3);
    CddHandle fresh(box(3, 2, 0).data(), 3);
    PackageCensus c = census({fresh.ref()});
    EXPECT_TRUE(c.problems.empty()) << describe(c);
    EXPECT_EQ(c.dead, 0u);
}

} // namespace
