/*
 * Checks typed settings keys, each of which carries a name text and the type a receiver reads, and
 * compares with a raw const char* by address, never by text. settings::send converts the sender's
 * argument to the key's type, erases it to void* and calls setProperty. The receiver finds the key
 * by identity and reads the value back with the key's read or readOr. Receiver plays such a stage
 * for four test keys, and the static_asserts fix which argument types ArgumentFor accepts and
 * which types the project's own keys read.
 */
#include "foundation/connectable.h"
#include "foundation/connectable_collection.h"
#include "foundation/settings_key.h"
#include "foundation/settings_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

namespace {

// Four separate arrays give four addresses, and a key is known by the address of its array.
inline constexpr char objectText[] = "test:OBJECT";
inline constexpr char valueText[] = "test:VALUE";
inline constexpr char functionText[] = "test:FUNCTION";
inline constexpr char flagText[] = "test:FLAG";

// The object type of the object key, and a type deriving from it at a
// non-zero offset: its address changes when it is converted to the base.
struct Base {
    // A non-zero tag lets the test tell a correctly adjusted Base* from a misread address.
    int tag = 7;
};
struct Other {
    // Placed first in Derived, this base pushes Base to a non-zero offset.
    double padding = 0.0;
};
struct Derived : Other, Base {};

using Function = int (*)(int);
int twice(int x) {
    return 2 * x;
}

// Each key holds the address of its text.
inline constexpr settings::ObjectKey<Base> OBJECT{objectText};
inline constexpr settings::ValueKey<int> VALUE{valueText};
inline constexpr settings::FunctionKey<Function> FUNCTION{functionText};
inline constexpr settings::FlagKey FLAG{flagText};

// Reads each test key the way a receiver does, and keeps the last value.
class Receiver : public pipeline::Connectable {
  public:
    // An unknown key is counted and stored in raw but updates no other field.
    void setProperty(const char* key, void* value) override {
        ++calls;
        raw = value;
        if (key == OBJECT) {
            object = OBJECT.read(value);
        } else if (key == VALUE) {
            // A null value reads as the fallback -1 rather than being dereferenced.
            number = VALUE.readOr(value, -1);
        } else if (key == FUNCTION) {
            function = FUNCTION.read(value);
        } else if (key == FLAG) {
            flag = FLAG.read(value);
        }
    }
    int calls = 0;
    void* raw = nullptr;
    Base* object = nullptr;
    int number = 0;
    Function function = nullptr;
    bool flag = false;
};

TEST(SettingsKey, KeysCompareByAddressNotText) {
    char copy[sizeof objectText];
    std::memcpy(copy, objectText, sizeof copy);
    const char* key = objectText;
    EXPECT_TRUE(key == OBJECT);
    EXPECT_TRUE(OBJECT == key);
    EXPECT_FALSE(key != OBJECT);
    // A copy holds the same text at another address and matches no key.
    EXPECT_FALSE(static_cast<const char*>(copy) == OBJECT);
    EXPECT_FALSE(key == VALUE);
    Receiver receiver;
    // The copy is not recognised, so the value, here the receiver's own address, is never read as
    // a Base*.
    receiver.setProperty(copy, &receiver);
    EXPECT_EQ(receiver.calls, 1);
    EXPECT_EQ(receiver.object, nullptr);
}

TEST(SettingsKey, ObjectKeyConvertsToItsTypeBeforeTheAddressIsErased) {
    Derived derived;
    Base* base = &derived;
    // Other comes first in Derived, so Base lives at an offset; without that the test could not
    // catch a missing conversion.
    ASSERT_NE(static_cast<void*>(base), static_cast<void*>(&derived));
    Receiver receiver;
    // send turns &derived into a Base* before erasing it to void*; erasing first would hand read
    // the Derived address as if it were a Base.
    settings::send(receiver, OBJECT, &derived);
    EXPECT_EQ(receiver.object, base);
    EXPECT_EQ(receiver.object->tag, 7);
    // A null argument arrives as null and reads as null.
    settings::send(receiver, OBJECT, nullptr);
    EXPECT_EQ(receiver.object, nullptr);
}

TEST(SettingsKey, ValueKeyCopiesAndReadsNullAsTheFallback) {
    Receiver receiver;
    int number = 41;
    settings::send(receiver, VALUE, &number);
    // The value goes by address, but read copies the int at call time, so the later change to
    // number is not seen.
    EXPECT_EQ(receiver.raw, &number);
    number = 5;
    EXPECT_EQ(receiver.number, 41);
    receiver.setProperty(VALUE.name, nullptr);
    EXPECT_EQ(receiver.number, -1);
    const bool yes = true;
    // readOr takes a non-const void*, hence the const_cast; it only reads the bool.
    EXPECT_TRUE(settings::ValueKey<bool>::readOr(const_cast<bool*>(&yes), false));
    EXPECT_FALSE(settings::ValueKey<bool>::readOr(nullptr, false));
}

TEST(SettingsKey, FunctionKeyReadsTheFunctionThroughTheAddress) {
    Receiver receiver;
    Function held = twice;
    // The key passes the address of the variable that holds the function, and read loads the
    // function pointer through it.
    settings::send(receiver, FUNCTION, &held);
    EXPECT_EQ(receiver.raw, &held);
    ASSERT_EQ(receiver.function, &twice);
    EXPECT_EQ(receiver.function(21), 42);
    settings::send(receiver, FUNCTION, nullptr);
    EXPECT_EQ(receiver.function, nullptr);
}

TEST(SettingsKey, FlagKeyPassesTheFlagAsNullOrNot) {
    Receiver receiver;
    // A flag travels as the pointer itself: a non-null value for true and null for false, with
    // nothing to point at.
    settings::send(receiver, FLAG, true);
    EXPECT_NE(receiver.raw, nullptr);
    EXPECT_TRUE(receiver.flag);
    settings::send(receiver, FLAG, false);
    EXPECT_EQ(receiver.raw, nullptr);
    EXPECT_FALSE(receiver.flag);
}

TEST(SettingsKey, SendAllReachesEveryMember) {
    pipeline::ConnectableCollection members;
    auto* first = new Receiver();
    auto* second = new Receiver();
    members.add(first);
    members.add(second);
    int number = 3;
    // sendAll calls setProperty on each member of the collection with the same value.
    settings::sendAll(members, VALUE, &number);
    EXPECT_EQ(first->number, 3);
    EXPECT_EQ(second->number, 3);
}

// What a sender may give: the key's type (or a derived pointer, or null);
// nothing else converts, and a key is no const char* to give raw.
static_assert(settings::ArgumentFor<Derived*, decltype(OBJECT)>);
static_assert(settings::ArgumentFor<std::nullptr_t, decltype(OBJECT)>);
// A pointer to const Base would lose its const, so it is refused.
static_assert(!settings::ArgumentFor<const Base*, decltype(OBJECT)>);
static_assert(!settings::ArgumentFor<Other*, decltype(OBJECT)>);
// An untyped pointer could hold anything, so it does not convert.
static_assert(!settings::ArgumentFor<void*, decltype(OBJECT)>);
static_assert(settings::ArgumentFor<int*, decltype(VALUE)>);
// Value keys take a pointer to the value, not the value itself.
static_assert(!settings::ArgumentFor<int, decltype(VALUE)>);
static_assert(!settings::ArgumentFor<bool*, decltype(VALUE)>);
// Only int* matches ValueKey<int>; long* is refused.
static_assert(!settings::ArgumentFor<long*, decltype(VALUE)>);
static_assert(settings::ArgumentFor<Function*, decltype(FUNCTION)>);
// A function key takes a pointer to the function pointer, not the function pointer.
static_assert(!settings::ArgumentFor<Function, decltype(FUNCTION)>);
static_assert(!settings::ArgumentFor<int (**)(long), decltype(FUNCTION)>);
static_assert(settings::ArgumentFor<bool, decltype(FLAG)>);
static_assert(!settings::ArgumentFor<int*, decltype(FLAG)>);
static_assert(!settings::ArgumentFor<int, decltype(FLAG)>);
// Where a raw key text is needed, a key must be named with .name, as in the null read of VALUE.
static_assert(!std::is_convertible_v<decltype(OBJECT), const char*>);
static_assert(!std::is_convertible_v<decltype(settings::SYSTEM), const char*>);

// The project's keys carry the types their receivers read.
static_assert(std::is_same_v<decltype(settings::SYSTEM.read(nullptr)), System*>);
static_assert(
    std::is_same_v<decltype(settings::EXPRESSION_INFO.read(nullptr)), const NormalisationInfo*>);
static_assert(std::is_same_v<decltype(settings::REUSE.read(nullptr)), bool>);
static_assert(std::is_same_v<decltype(settings::MINCOST.read(nullptr)), int>);
// PRUNING reads a function pointer that takes a GlobalState*.
static_assert(std::is_same_v<decltype(settings::PRUNING.read(nullptr)), int (*)(GlobalState*)>);
static_assert(std::is_same_v<decltype(settings::RANDOMISE.read(nullptr)), bool>);

// Typed keys are constant too, hence usable by static initialisers.
constexpr const char* staticTyped = settings::SYSTEM.name;
// The constant name is the very pointer of settings::names::SYSTEM, not a copy of its text.
static_assert(staticTyped == settings::names::SYSTEM);

} // namespace
