/*
 * Exercises the region block that holds a clock zone matrix: creation and release through
 * unique_ptr deleters, the initial zone with and without tau, intersections and constraints that
 * empty a zone, copies, packing to encoded words and back, and conversion to a clock decision
 * diagram. An emptying intersection marks the zone by setting entry (0, 0) to 0, and every later
 * operation on an emptied zone must keep answering false. Tests that change tauClockIndex rely on
 * the fixture to set it back to -1.
 */
#include "diagrams/cdd.h"
#include "foundation/word_allocator.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/region.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Blocks come from region::create, so they must be released through region::destroy and not
// through delete.
struct RegionDeleter {
    void operator()(region* block) const { region::destroy(block); }
};
using RegionPtr = std::unique_ptr<region, RegionDeleter>;

// With init true the block is the universe, which later tests rely on; with false the matrix is
// left for unpack or cddExtractDbm to fill.
RegionPtr make(uint32_t dim, bool init = true) {
    return RegionPtr(region::create(dim, init));
}

// pack allocates the encoded block with allocateWords, so freeWords is what releases it.
struct EncodedDeleter {
    void operator()(uint32_t* block) const { freeWords(block); }
};

class RegionTest : public ::testing::Test {
  protected:
    // InitialZoneWithAndWithoutTau sets tauClockIndex to 3; resetting it here keeps later tests
    // from building zones with tau.
    void TearDown() override { tauClockIndex = -1; }
};

TEST_F(RegionTest, InitialZoneWithAndWithoutTau) {
    RegionPtr zone = make(4);
    region::setInitial(zone.get());
    for (uint32_t i = 0; i < 4; ++i) {
        for (uint32_t j = 0; j < 4; ++j) {
            // Every clock starts at 0, so every difference is <= 0, and that includes the
            // reference row.
            EXPECT_EQ(zone->at(i, j), BOUND_LE_ZERO);
        }
    }
    RegionPtr universe = make(4);
    EXPECT_EQ(region::relation(zone.get(), universe.get()), 2);
    EXPECT_EQ(region::relation(zone.get(), zone.get()), 3);

    tauClockIndex = 3;
    region::setInitial(zone.get());
    for (uint32_t i = 0; i < 4; ++i) {
        for (uint32_t j = 0; j < 4; ++j) {
            // With tau at index 3, tau's row is unbounded (tau - xj < infinity) while its column
            // keeps xi - tau <= 0, so tau may grow freely while the other clocks stay at 0.
            EXPECT_EQ(zone->at(i, j), (i == 3 && j != 3) ? BOUND_INFINITY : BOUND_LE_ZERO);
        }
    }
    std::vector<RawBound> closed(zone->matrix(), zone->matrix() + 16);
    EXPECT_TRUE(dbmComputeClosure(closed.data(), 4));
    // The tau variant is built directly in closed form, so closing a copy of it must change
    // nothing.
    EXPECT_TRUE(std::equal(closed.begin(), closed.end(), zone->matrix())) << "already closed";

    RegionPtr none = make(0, false);
    region::setInitial(none.get());
    // Dimension 0 has no entries; setInitial must accept it and leave the dimension at 0.
    EXPECT_EQ(none->dim, 0u);
}

TEST_F(RegionTest, DisjointIntersectionIsMarkedEmpty) {
    RegionPtr a = make(2);
    RegionPtr b = make(2);
    ASSERT_TRUE(dbmConstrainAndClose(a->matrix(), 2, 1, 0, makeRawBound(2, false)));  // x <= 2
    ASSERT_TRUE(dbmConstrainAndClose(b->matrix(), 2, 0, 1, makeRawBound(-5, false))); // x >= 5
    EXPECT_FALSE(region::intersect(a.get(), b.get()));
    // The failed intersection leaves a with the impossible diagonal 0 - 0 < 0 (raw 0), and isEmpty
    // then reports a as empty.
    EXPECT_EQ(a->at(0, 0), 0);
    EXPECT_TRUE(region::isEmpty(a.get()));
    RegionPtr c = make(2);
    EXPECT_FALSE(region::intersect(c.get(), a.get())) << "intersecting with an empty zone";
}

TEST_F(RegionTest, AnEmptiedZoneStaysEmptyForEveryLaterOperation) {
    // x1 = 3 then x1 = 4 empties the zone through the two-constraint path,
    // which leaves no mark of its own; a later constraint on another clock
    // must still answer false.
    RegionPtr zone = make(3);
    ASSERT_TRUE(region::constrainEqual(zone.get(), 1, 3));
    EXPECT_FALSE(region::constrainEqual(zone.get(), 1, 4));
    EXPECT_TRUE(region::isEmpty(zone.get()));
    const Constraint other{2, 0, makeRawBound(10, false)};
    EXPECT_FALSE(region::constrain(zone.get(), &other, 1));
    EXPECT_FALSE(region::constrainEqual(zone.get(), 2, 1));
    RegionPtr universe = make(3);
    EXPECT_FALSE(region::intersect(zone.get(), universe.get()));
    EXPECT_EQ(region::toCDD(zone.get()).ref(), cdd::cddFalse);
}

TEST_F(RegionTest, CopiesClonesAndEquality) {
    for (uint32_t dim : {1u, 5u, 14u, 15u}) { // 196 and 225 entries: both copy paths
        RegionPtr zone = make(dim);
        for (uint32_t i = 1; i < dim; ++i) {
            // Strict upper bounds x_i < i give cloneWithWeakUpperBounds something to relax; the
            // loop below checks that they come back as x_i <= i.
            ASSERT_TRUE(dbmConstrainAndClose(zone->matrix(), dim, i, 0,
                                             makeRawBound(static_cast<int32_t>(i), true)));
        }
        RegionPtr copy(region::clone(zone.get()));
        EXPECT_TRUE(region::equals(copy.get(), zone.get()));
        RegionPtr other = make(dim);
        EXPECT_EQ(region::assign(other.get(), zone.get()), other.get());
        EXPECT_TRUE(region::equals(other.get(), zone.get()));
        // A zone of another dimension never compares equal.
        EXPECT_FALSE(region::equals(other.get(), make(dim + 1).get()));
        RegionPtr weak(region::cloneWithWeakUpperBounds(zone.get()));
        for (uint32_t i = 1; i < dim; ++i) {
            EXPECT_EQ(weak->at(i, 0), makeRawBound(static_cast<int32_t>(i), false));
        }
    }
}

TEST_F(RegionTest, EncodedZonesOfAnotherDimensionAreRefused) {
    RegionPtr zone = make(3);
    ASSERT_TRUE(dbmConstrainAndClose(zone->matrix(), 3, 1, 2, makeRawBound(4, false)));
    for (bool minimal : {false, true}) {
        std::unique_ptr<uint32_t, EncodedDeleter> packed(
            region::pack(zone.get(), minimal, true, nullptr, allocateWords, freeWords, 1));
        // pack's last argument is 1, and the encoded zone is read one word past the block's start;
        // the deleter still frees the whole block.
        const EncodedDBM* encoded = packed.get() + 1;
        RegionPtr back = make(3, false);
        region::unpack(back.get(), encoded);
        EXPECT_TRUE(region::equals(back.get(), zone.get()));
        std::vector<RawBound> scratch(9);
        // scratch holds the 3x3 = 9 entries that relationToPacked may unpack into; the packed zone
        // against its own source gives 3, the same answer relation gives for a zone and itself.
        EXPECT_EQ(region::relationToPacked(zone.get(), encoded, scratch.data()), 3);
        RegionPtr wrong = make(4);
        // Unpacking into a zone of dimension 4, or comparing with one, throws Bug; because the
        // target stays the universe, the dimension check comes before any write.
        EXPECT_THROW(region::unpack(wrong.get(), encoded), Bug);
        EXPECT_THROW(region::relationToPacked(wrong.get(), encoded, nullptr), Bug);
        EXPECT_TRUE(dbmIsUniverse(wrong->matrix(), 4)) << "refused before anything is written";
    }
}

TEST_F(RegionTest, DiagramOfAZoneGivesTheZoneBack) {
    // The diagram package is set up with 3 clocks, matching the zone, and shut down at the end;
    // the inner block releases the diagram handles before the shutdown.
    ASSERT_EQ(cdd::cddInitPackage(64, 10000, 10000), 0);
    cdd::cddAddClocks(3);
    {
        RegionPtr zone = make(3);
        ASSERT_TRUE(dbmConstrainAndClose(zone->matrix(), 3, 1, 0, makeRawBound(5, true)));
        // x2 - x1 <= -1 keeps x1 at least 1 above x2, which adds a diagonal constraint beside x1 <
        // 5.
        ASSERT_TRUE(dbmConstrainAndClose(zone->matrix(), 3, 2, 1, makeRawBound(-1, false)));
        const cdd::CddHandle diagram = region::toCDD(zone.get());
        EXPECT_NE(diagram.ref(), cdd::cddFalse);
        RegionPtr back = make(3, false);
        const cdd::CddHandle rest(cdd::cddExtractDbm(diagram.ref(), back->matrix(), 3));
        EXPECT_TRUE(region::equals(back.get(), zone.get()));
        // Once the one zone is extracted, no feasible path is left, so the diagram held exactly
        // this zone.
        EXPECT_EQ(cdd::cddRemoveInfeasiblePaths(rest.ref()), cdd::cddFalse);
    }
    cdd::cddShutdownPackage();
}

TEST_F(RegionTest, NullMemoryGivesNoBlock) {
    EXPECT_EQ(region::createAt(3, true, nullptr), nullptr);
    region::destroy(nullptr);
    EXPECT_EQ(region::wordCount(3), 10u);
}

} // namespace
