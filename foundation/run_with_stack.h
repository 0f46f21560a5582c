#ifndef FOUNDATION_RUN_WITH_STACK_H
#define FOUNDATION_RUN_WITH_STACK_H

#include <cstddef>
#include <exception>
#include <type_traits>
#include <utility>

namespace base {

// Runs entry(context) on a new thread whose stack holds stackBytes and waits
// for it to end; the caller does nothing meanwhile, so the program stays
// single-threaded in effect. When the thread cannot be made (no room for its
// stack), entry runs on the caller's own stack instead. entry must not throw.
void runOnStack(std::size_t stackBytes, void (*entry)(void*), void* context);

// Runs body() as runOnStack does and answers what it answers; an exception
// that body raises is raised again in the caller.
template <class Body>
auto runWithStack(std::size_t stackBytes, Body&& body) -> std::invoke_result_t<Body&> {
    using Result = std::invoke_result_t<Body&>;
    struct Call {
        Body& body;
        std::exception_ptr failure;
        std::conditional_t<std::is_void_v<Result>, bool, Result> result{};
    } call{body, nullptr};
    runOnStack(
        stackBytes,
        [](void* context) {
            Call& c = *static_cast<Call*>(context);
            try {
                if constexpr (std::is_void_v<Result>)
                    c.body();
                else
                    c.result = c.body();
            } catch (...) {
                c.failure = std::current_exception();
            }
        },
        &call);
    if (call.failure)
        std::rethrow_exception(call.failure);
    if constexpr (!std::is_void_v<Result>)
        return std::move(call.result);
}

} // namespace base

#endif
