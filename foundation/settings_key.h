#ifndef FOUNDATION_SETTINGS_KEY_H
#define FOUNDATION_SETTINGS_KEY_H

#include <cassert>
#include <concepts>
#include <type_traits>
#include <utility>

namespace settings {

// A settings key that carries a value of one known type. The key is still the
// address of one character array (name), which is what setProperty receives
// and compares by identity; the kind of key says how the value travels through
// setProperty's void* and how a receiver reads it back, so sender and receiver
// name the type in one place:
//
//   send(stage, KEY, argument)       gives the setting (KEY's Argument type)
//   key == KEY                       the key test in a setProperty body
//   KEY.read(value)                  the value, typed
//
// A key kind has no conversion to const char*: a raw setProperty(KEY, ...)
// does not compile, so every sender goes through send.

// The name part of every key kind, and the identity comparison.
struct KeyName {
    const char* name;

    friend constexpr bool operator==(const char* key, const KeyName& known) {
        return key == known.name;
    }
};

// The value is an object used in place or held by the receiver; it passes as
// a pointer to T (a derived pointer is converted before it loses its type).
// Null passes as null.
template <class T>
struct ObjectKey : KeyName {
    using Argument = T*;
    explicit constexpr ObjectKey(const char* text) : KeyName{text} {}
    static void* pass(T* object) { return const_cast<std::remove_cv_t<T>*>(object); }
    static T* read(void* value) { return static_cast<T*>(value); }
};

// The value is copied from the sender's variable, which passes as its address.
template <class T>
struct ValueKey : KeyName {
    using Argument = const T*;
    explicit constexpr ValueKey(const char* text) : KeyName{text} {}
    static void* pass(const T* variable) { return const_cast<T*>(variable); }
    // The value; it must not be null.
    static T read(void* value) {
        assert(value != nullptr && "a value key read without a value");
        return *static_cast<const T*>(value);
    }
    // The value, or fallback when the value is null.
    static T readOr(void* value, T fallback) {
        return value != nullptr ? *static_cast<const T*>(value) : fallback;
    }
};

// The value is a function pointer F. The sender passes the address of a
// variable holding it, or null for none; no function pointer is cast to void*.
template <class F>
struct FunctionKey : KeyName {
    static_assert(std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>,
                  "a function key carries a function pointer");
    using Argument = const F*;
    explicit constexpr FunctionKey(const char* text) : KeyName{text} {}
    static void* pass(const F* variable) { return const_cast<F*>(variable); }
    // The function, or null when the value is null.
    static F read(void* value) {
        return value != nullptr ? *static_cast<const F*>(value) : nullptr;
    }
};

// The pointer itself is the flag: non-null means on. A sender gives a bool;
// on passes the key's own name, a pointer that is never null.
struct FlagKey : KeyName {
    using Argument = bool;
    explicit constexpr FlagKey(const char* text) : KeyName{text} {}
    void* pass(bool on) const { return on ? const_cast<char*>(name) : nullptr; }
    static bool read(void* value) { return value != nullptr; }
};

// An argument fits a key when it converts to the key's Argument; where that
// is a bool it must be a bool, so no pointer or number turns into a flag.
template <class A, class Key>
concept ArgumentFor = std::convertible_to<A, typename Key::Argument> &&
    (!std::same_as<typename Key::Argument, bool> || std::same_as<std::remove_cvref_t<A>, bool>);

// Gives one typed setting to a stage: anything with
// setProperty(const char*, void*).
template <class Target, class Key, ArgumentFor<Key> A>
void send(Target& target, const Key& key, A&& argument) {
    target.setProperty(key.name, key.pass(std::forward<A>(argument)));
}

// Gives one typed setting to every member: anything with
// setPropertyAll(const char*, void*).
template <class Members, class Key, ArgumentFor<Key> A>
void sendAll(Members& members, const Key& key, A&& argument) {
    members.setPropertyAll(key.name, key.pass(std::forward<A>(argument)));
}

} // namespace settings

#endif
