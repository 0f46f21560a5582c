// The one decision from the search options to the stores, and the lists the
// factories make for it.
#include "server/checker/choose_stores.h"
#include "server/protocol/option_codes.h"

#include "engine/stores/bit_state_hashing_passed_waiting_list.h"
#include "engine/stores/bit_state_passed_list.h"
#include "engine/stores/passed_list.h"
#include "engine/stores/passed_waiting_list.h"
#include "engine/stores/simple_passed_list.h"
#include "engine/stores/simple_passed_waiting_list.h"
#include "engine/stores/sweep_line_passed_waiting_list.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/system.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <typeinfo>

namespace {

// passedSize differs for every code pair because order stays below 8: representation 2 with order
// 1 gives 4096 + 16 + 1 = 4113. The check of choice.passedSize can therefore only pass if the size
// is copied through.
CheckerOptions optionsOf(int representation, int order, bool sweepLine) {
    CheckerOptions options;
    options.representation = representationFromCode(representation).representation;
    options.order = searchOrderFromCode(order);
    options.sweepLine = sweepLine;
    options.passedSize = (1 << 12) + 8 * representation + order;
    return options;
}

// Every representation, order and sweep line: the choice against the codes'
// meaning, and the dynamic types of the lists made for it.
TEST(ChooseStores, EveryOptionCombinationGivesItsStores) {
    const std::list<ProgressMeasure> noMeasures;
    // Representation code -> store kind, compact storage, list types.
    struct Expected {
        StoreKind kind;
        bool reduce;
        const std::type_info& waiting;
        const std::type_info& passed;
    };
    // Indexed by representation code 0 to 3. Only code 1 sets reduce, only code 2 picks bit-state
    // lists, and code 3 picks the convex-hull kind but still uses the simple lists.
    const Expected byRepresentation[] = {
        {StoreKind::Storage, false, typeid(SimplePassedWaitingList), typeid(SimplePassedList)},
        {StoreKind::Storage, true, typeid(SimplePassedWaitingList), typeid(SimplePassedList)},
        {StoreKind::BitState, false, typeid(BitStateHashingPassedWaitingList),
         typeid(BitStatePassedList)},
        {StoreKind::ConvexHull, false, typeid(SimplePassedWaitingList), typeid(SimplePassedList)},
    };
    int made = 0;
    for (int representation = 0; representation < 4; ++representation) {
        for (int order = 0; order < 3; ++order) {
            for (bool sweepLine : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << representation << " " << order << " " << sweepLine);
                const Expected& expected = byRepresentation[representation];
                StoreChoice choice = chooseStores(optionsOf(representation, order, sweepLine));
                EXPECT_EQ(expected.kind, choice.kind);
                EXPECT_EQ(expected.reduce, choice.reduce);
                EXPECT_EQ(sweepLine, choice.sweepLine);
                EXPECT_EQ((1 << 12) + 8 * representation + order, choice.passedSize);
                // Order code 0 is the only one that gives a queue; codes 1 and 2 both give a
                // stack.
                EXPECT_EQ(order == 0 ? WaitingOrder::Queue : WaitingOrder::Stack, choice.order);

                std::unique_ptr<PassedWaitingList> list(makePassedWaitingList(choice, noMeasures));
                ASSERT_NE(nullptr, list.get());
                // With sweep line on, the waiting list is expected to be the sweep-line one,
                // except for bit state, which keeps its own list whatever the sweep-line setting.
                const bool swept = sweepLine && expected.kind != StoreKind::BitState;
                // typeid on a reference to a polymorphic object gives its dynamic type, so the
                // check sees the concrete list and not the base class.
                const PassedWaitingList& madeList = *list;
                EXPECT_EQ(swept ? typeid(SweepLinePassedWaitingList) : expected.waiting,
                          typeid(madeList));
                // The passed list does not depend on sweep line or order. Its expected type comes
                // from the representation row alone.
                std::unique_ptr<PassedList> passed(makePassedList(choice));
                ASSERT_NE(nullptr, passed.get());
                const PassedList& madePassed = *passed;
                EXPECT_EQ(expected.passed, typeid(madePassed));
                ++made;
            }
        }
    }
    // 4 representations × 3 orders × 2 sweep-line settings. An ASSERT failure returns from the
    // test before this line is reached.
    EXPECT_EQ(24, made);
}

// Options without a representation (a code the searches do not know) have
// no stores.
TEST(ChooseStores, NoRepresentationIsRefused) {
    // Codes above the four known ones and a negative code. optionsOf also derives passedSize from
    // them, for example 4096 − 8 for −1.
    for (int code : {4, 16, 17, -1}) {
        try {
            // Must throw Bug. If it returns, ADD_FAILURE names the code. Any other exception type
            // leaves the test uncaught and fails it.
            chooseStores(optionsOf(code, 0, false));
            ADD_FAILURE() << code;
        } catch (const Bug& e) {
            EXPECT_STREQ("Representation not supported", e.what());
        }
    }
}

} // namespace
