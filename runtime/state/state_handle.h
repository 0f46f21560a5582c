#ifndef RUNTIME_STATE_STATE_HANDLE_H
#define RUNTIME_STATE_STATE_HANDLE_H

#include "runtime/state/global_state.h"

#include <utility>

// The one owner of a state handed out by a System: the state goes back to
// its System when the handle goes out of scope, on every exit, failures
// included, unless take() hands it on first. Move-only, one pointer wide;
// null allowed.
class StateHandle {
  public:
    StateHandle() = default;
    explicit StateHandle(GlobalState* owned) noexcept : state(owned) {}
    StateHandle(StateHandle&& other) noexcept : state(other.take()) {}
    StateHandle& operator=(StateHandle&& other) noexcept {
        reset(other.take());
        return *this;
    }
    StateHandle(const StateHandle&) = delete;
    StateHandle& operator=(const StateHandle&) = delete;
    ~StateHandle() { reset(); }

    // Gives the held state back (when any) and holds owned instead.
    void reset(GlobalState* owned = nullptr) noexcept {
        GlobalState* old = std::exchange(state, owned);
        if (old != nullptr) {
            old->giveBack();
        }
    }
    // Hands the state on: the caller owns it, the handle is null.
    GlobalState* take() noexcept { return std::exchange(state, nullptr); }

    GlobalState* get() const noexcept { return state; }
    GlobalState* operator->() const noexcept { return state; }
    GlobalState& operator*() const noexcept { return *state; }
    explicit operator bool() const noexcept { return state != nullptr; }

  private:
    GlobalState* state = nullptr;
};

static_assert(sizeof(StateHandle) == sizeof(GlobalState*), "a state handle is one pointer");

#endif
