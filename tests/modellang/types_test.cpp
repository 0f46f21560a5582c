/*
 * Tests the type handles. Base types behave as one shared object per base, and each factory sets
 * its base and keeps the parts it was given. withPrefix returns a new handle and leaves the
 * original alone, and describe and operator<< produce text. Equality on these handles compares
 * identity: two handles built by separate factory calls are unequal even when their parts are the
 * same.
 */
#include "mlcore_helpers.h"

#include "modellang/scope_frame.h"
#include "modellang/type.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace mlcore;

namespace {

// All eighteen base types. The first test checks that their indices are distinct.
const BaseType ALL_BASES[] = {
    BASE_UNKNOWN, BASE_VOID,     BASE_CLOCK,     BASE_INT,      BASE_BOOL,  BASE_LOCATION,
    BASE_CHANNEL, BASE_TEMPLATE, BASE_INSTANCE,  BASE_FUNCTION, BASE_ARRAY, BASE_RECORD,
    BASE_PROCESS, BASE_TYPENAME, BASE_INVARIANT, BASE_GUARD,    BASE_DIFF,  BASE_CONSTRAINT};

// A base type used while static objects of this file are built.
const TypeRef staticClock = BASE_CLOCK;

// Each base is its own base and equals a fresh TypeRef made from the same base. It equals no other
// base, and equality matches equality of the base index.
TEST(Types, EighteenDistinctBasesThatAreTheirOwnBase) {
    std::set<int> seen;
    for (BaseType base : ALL_BASES) {
        TypeRef type = base;
        EXPECT_TRUE(type.getBase() == type);
        EXPECT_TRUE(type == TypeRef(base)); // the same object every time
        for (BaseType other : ALL_BASES)
            EXPECT_EQ(type == TypeRef(other), base.index == other.index);
        seen.insert(base.index);
    }
    // Eighteen distinct indices mean no two entries of the table share a base.
    EXPECT_EQ(seen.size(), 18u);
    // A handle built while this file's static objects are set up still equals one made later, so
    // base handles do not depend on initialisation order.
    EXPECT_TRUE(staticClock == TypeRef(BASE_CLOCK));
}

// makeInteger keeps the bound nodes themselves, not copies of them. Two integers made from the
// very same bounds are still unequal, because equality is identity. A record has empty range
// bounds.
TEST(Types, FactoriesSetTheirBaseAndParts) {
    ExprNode lower = num(0), upper = num(9);
    TypeRef integer = TypeRef::makeInteger(lower, upper);
    EXPECT_TRUE(integer.getBase() == TypeRef(BASE_INT));
    EXPECT_TRUE(integer.getRangeBounds().first.isSameNode(lower));
    EXPECT_TRUE(integer.getRangeBounds().second.isSameNode(upper));
    EXPECT_FALSE(integer == TypeRef::makeInteger(lower, upper));

    ScopeFrame fields = ScopeFrame::createRoot();
    TypeRef record = TypeRef::makeRecord(fields);
    EXPECT_TRUE(record.hasBase(BASE_RECORD));
    EXPECT_TRUE(record.getRecordFields() == fields);
    EXPECT_TRUE(record.getRangeBounds().first.isEmpty());
    EXPECT_TRUE(record.getRangeBounds().second.isEmpty());

    TypeRef function = TypeRef::makeFunction(fields, BASE_VOID);
    EXPECT_TRUE(function.hasBase(BASE_FUNCTION));
    EXPECT_TRUE(function.getParameters() == fields);
    EXPECT_TRUE(function.getReturnType() == TypeRef(BASE_VOID));

    TypeRef array = TypeRef::makeArray(num(3), integer);
    EXPECT_TRUE(array.hasBase(BASE_ARRAY));
    // The size node 3 keeps its value 3.
    EXPECT_EQ(array.getArraySize().getValue(), 3);
    EXPECT_TRUE(array.getSubType() == integer);

    EXPECT_TRUE(TypeRef::makeTypeName(integer).getSubType() == integer);
    EXPECT_TRUE(TypeRef::makeTypeName(integer).hasBase(BASE_TYPENAME));
    EXPECT_TRUE(TypeRef::makeTemplate(fields).hasBase(BASE_TEMPLATE));
    EXPECT_TRUE(TypeRef::makeProcess(fields).getScope() == fields);
}

// withPrefix leaves the receiver untouched and shares its range bounds with the copy. Passing
// false clears the flag again. hasAnyPrefix is true when any flag in the mask is set: broadcast
// matches URGENT|BROADCAST but not URGENT|META.
TEST(Types, WithPrefixCopiesAndLeavesTheReceiver) {
    TypeRef integer = intType(1, 5);
    TypeRef constant = integer.withPrefix(true, PREFIX_CONSTANT);
    EXPECT_FALSE(constant == integer);
    EXPECT_TRUE(constant.hasAnyPrefix(PREFIX_CONSTANT));
    EXPECT_FALSE(integer.hasAnyPrefix(PREFIX_CONSTANT));
    EXPECT_TRUE(constant.getRangeBounds().first.isSameNode(integer.getRangeBounds().first));
    EXPECT_TRUE(constant.getBase() == TypeRef(BASE_INT));
    TypeRef cleared = constant.withPrefix(false, PREFIX_CONSTANT);
    EXPECT_FALSE(cleared.hasAnyPrefix(PREFIX_CONSTANT));

    TypeRef broadcast = TypeRef(BASE_CHANNEL).withPrefix(true, PREFIX_BROADCAST);
    EXPECT_TRUE(broadcast.hasAnyPrefix(PREFIX_URGENT | PREFIX_BROADCAST));
    EXPECT_FALSE(broadcast.hasAnyPrefix(PREFIX_URGENT | PREFIX_META));
    // Even a prefixed copy of a base reports that plain base as its base.
    EXPECT_TRUE(broadcast.getBase() == TypeRef(BASE_CHANNEL)); // a prefixed base keeps its base
    EXPECT_FALSE(TypeRef(BASE_CHANNEL).hasAnyPrefix(PREFIX_BROADCAST));
}

// A default handle prints "null". Nested arrays print their outer size first, so arrays of 2 of
// arrays of 3 give "int[2][3]". A record lists its fields in order, a template prints "unknown",
// and operator<< writes the same text as describe.
TEST(Types, Describe) {
    EXPECT_EQ(TypeRef().describe(), "null");
    EXPECT_EQ(arrayOf(2, arrayOf(3, intType(0, 1))).describe(), "int[2][3]");
    ScopeFrame fields = ScopeFrame::createRoot();
    fields.addSymbol("x", intType(0, 1));
    fields.addSymbol("y", BASE_BOOL);
    EXPECT_EQ(TypeRef::makeRecord(fields).describe(), "struct { int x; bool y; }");
    EXPECT_EQ(TypeRef::makeTemplate(fields).describe(), "unknown");
    EXPECT_EQ(TypeRef(BASE_CHANNEL).describe(), "channel");
    EXPECT_EQ(TypeRef(BASE_CONSTRAINT).describe(), "constraint");
    std::ostringstream out;
    out << TypeRef(BASE_CLOCK);
    EXPECT_EQ(out.str(), "clock");
}

} // namespace
