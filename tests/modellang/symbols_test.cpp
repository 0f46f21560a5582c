/*
 * Checks the symbol layer: IntRange bounds and set operations, ScopeFrame lookup with repeated or
 * empty names, parent chains, frames that borrow another frame's symbols, and SymbolRef ordering,
 * shared data and lifetime. Lookup results are compared with the handles that addSymbol returned,
 * so the tests show that copies of a SymbolRef all refer to one shared symbol.
 */
#include "modellang/exceptions.h"
#include "modellang/int_range.h"
#include "modellang/scope_frame.h"
#include "modellang/symbol.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace ZELK;

namespace {

TEST(IntRange, EmptyDefaultAndSetOperations) {
    IntRange empty;
    EXPECT_TRUE(empty.isEmpty());
    // The default range is empty because its lower bound INT_MAX lies above its upper bound
    // INT_MIN, which is why joining it with any range yields that range.
    EXPECT_EQ(empty.lower, INT_MAX);
    EXPECT_EQ(empty.upper, INT_MIN);
    EXPECT_EQ(empty.joinWith(IntRange(3, 7)), IntRange(3, 7));
    // Intersection takes the larger lower and the smaller upper bound: max(0,7)=7 and min(5,9)=5,
    // giving the empty (7,5) rather than a canonical empty value.
    EXPECT_EQ(IntRange(0, 5).intersectWith(IntRange(7, 9)), IntRange(7, 5));
    EXPECT_TRUE(IntRange(7, 5).isEmpty());
    EXPECT_NE(IntRange(7, 5), IntRange(8, 5)); // empty ranges compare by bounds
    EXPECT_EQ(IntRange(4), IntRange(4, 4));
    EXPECT_FALSE(IntRange(4).isEmpty());
}

TEST(IntRange, Containment) {
    IntRange r(0, 10);
    EXPECT_TRUE(r.containsRange(IntRange(2, 5)));
    EXPECT_FALSE(r.containsRange(IntRange(2, 15)));
    EXPECT_FALSE(r.containsRange(IntRange(-1, 5)));
    // Both bounds are inclusive: 0 and 10 are inside, -1 and 11 are not.
    EXPECT_TRUE(r.contains(0));
    EXPECT_TRUE(r.contains(10));
    EXPECT_FALSE(r.contains(11));
    EXPECT_FALSE(r.contains(-1));
}

TEST(ScopeFrame, RepeatedNamesStayListedAndTheLastIsIndexed) {
    ScopeFrame frame = ScopeFrame::createRoot();
    SymbolRef first = frame.addSymbol("x", BASE_INT);
    SymbolRef second = frame.addSymbol("x", BASE_INT);
    SymbolRef unnamed = frame.addSymbol("", BASE_BOOL);
    EXPECT_EQ(frame.symbolCount(), 3);
    // Both x symbols stay listed, at indices 0 and 1, but the name index points at the later one;
    // the unnamed symbol gets a slot yet is never indexed or resolvable.
    EXPECT_EQ(frame.indexOf("x"), 1);
    EXPECT_EQ(frame.indexOf(""), -1);
    EXPECT_EQ(frame.indexOf("y"), -1);
    SymbolRef found;
    ASSERT_TRUE(frame.resolve("x", found));
    EXPECT_TRUE(found == second);
    EXPECT_FALSE(first == second); // same name and type, different symbols
    EXPECT_TRUE(frame.symbolAt(2) == unnamed);
    EXPECT_FALSE(frame.resolve("", found));
}

TEST(ScopeFrame, ResolveWalksOutwardAndLeavesResultOnFailure) {
    ScopeFrame outer = ScopeFrame::createRoot();
    ScopeFrame inner = ScopeFrame::createChild(outer);
    SymbolRef outerX = outer.addSymbol("x", BASE_INT);
    SymbolRef outerY = outer.addSymbol("y", BASE_INT);
    SymbolRef innerX = inner.addSymbol("x", BASE_INT);
    SymbolRef found;
    ASSERT_TRUE(inner.resolve("x", found));
    EXPECT_TRUE(found == innerX);
    ASSERT_TRUE(inner.resolve("y", found));
    EXPECT_TRUE(found == outerY);
    EXPECT_FALSE(inner.resolve("z", found));
    // A failed lookup leaves found holding the previous result, so callers must check the return
    // value.
    EXPECT_TRUE(found == outerY);
    EXPECT_FALSE(outer.resolve("z", found));
    EXPECT_TRUE(inner.hasParent());
    EXPECT_TRUE(inner.getParent() == outer);
    EXPECT_FALSE(outer.hasParent());
    // A root frame has no parent, and asking for one throws instead of returning an empty frame.
    EXPECT_THROW(outer.getParent(), NoParentException);
    (void)outerX;
}

TEST(ScopeFrame, SharedSymbolsKeepTheirOwner) {
    ScopeFrame parameters = ScopeFrame::createRoot();
    SymbolRef p = parameters.addSymbol("p", BASE_INT);
    ScopeFrame body = ScopeFrame::createRoot();
    body.addSymbol("q", BASE_INT);
    body.addSymbolsOf(parameters);
    EXPECT_EQ(body.symbolCount(), 2);
    // addSymbolsOf appends the other frame's symbols after the existing ones, so p lands at index
    // 1 while its owner stays the parameters frame.
    EXPECT_EQ(body.indexOf("p"), 1);
    EXPECT_TRUE(body.symbolAt(1) == p);
    EXPECT_TRUE(p.getOwnerFrame() == parameters);
    EXPECT_TRUE(body.symbolAt(0).getOwnerFrame() == body);
    body.addSymbolsOf(body); // adding a frame to itself doubles it safely
    // The count goes from 2 to 4 because the frame's two symbols are appended once more.
    EXPECT_EQ(body.symbolCount(), 4);
}

TEST(SymbolRef, FieldsAndOrderByCreation) {
    ScopeFrame frame = ScopeFrame::createRoot();
    int record = 0;
    std::vector<SymbolRef> symbols;
    for (int i = 0; i < 50; ++i)
        symbols.push_back(frame.addSymbol("s", BASE_INT, &record));
    for (int i = 1; i < 50; ++i) {
        // Order follows creation, not name: all fifty symbols share the name s, yet each compares
        // below the next.
        EXPECT_TRUE(symbols[i - 1] < symbols[i]);
        EXPECT_FALSE(symbols[i] < symbols[i - 1]);
    }
    SymbolSet set(symbols.rbegin(), symbols.rend());
    // Although the set is built from the reversed vector, it still starts with the first-created
    // symbol; a default SymbolRef orders before all of them.
    EXPECT_TRUE(*set.begin() == symbols.front());
    EXPECT_TRUE(SymbolRef() < symbols[0]);
    EXPECT_EQ(symbols[3].getUserData(), &record);
    symbols[3].setUserData(nullptr);
    // setUserData and setType through one handle are seen through the frame's own handle, so the
    // handles share one symbol.
    EXPECT_EQ(frame.symbolAt(3).getUserData(), nullptr);
    symbols[3].setType(BASE_BOOL);
    EXPECT_TRUE(frame.symbolAt(3).getType() == TypeRef(BASE_BOOL));
    EXPECT_EQ(symbols[3].getName(), "s");
}

TEST(SymbolRef, HandlesShareAndOutliveTheirFrame) {
    SymbolRef kept;
    {
        ScopeFrame frame = ScopeFrame::createRoot();
        kept = frame.addSymbol("k", BASE_INT);
        SymbolRef copy = kept;
        SymbolRef& alias = copy;
        copy = alias; // self-assignment is harmless
        EXPECT_TRUE(copy == kept);
    }
    EXPECT_EQ(kept.getName(), "k"); // the frame is gone, the symbol is not
    EXPECT_TRUE(kept.getType() == TypeRef(BASE_INT));
}

} // namespace
