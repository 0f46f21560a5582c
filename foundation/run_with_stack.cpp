/*
 * Runs a function pointer with its context on a new pthread of the requested stack size, then
 * joins it; if the attributes or the thread cannot be made, the call runs on the caller's thread.
 */
#include "foundation/run_with_stack.h"

#include <pthread.h>

namespace base {

namespace {

struct ThreadStart {
    void (*entry)(void*);
    void* context;
};

void* startThread(void* start) {
    const ThreadStart& s = *static_cast<const ThreadStart*>(start);
    s.entry(s.context);
    return nullptr;
}

// Starts the thread; false when it could not be made.
bool startWithStack(pthread_t& thread, std::size_t stackBytes, ThreadStart& start) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                   pthread_create(&thread, &attributes, startThread, &start) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

} // namespace

void runOnStack(std::size_t stackBytes, void (*entry)(void*), void* context) {
    // start stays on this frame and remains valid because the thread is joined before returning.
    ThreadStart start{entry, context};
    pthread_t thread;
    if (!startWithStack(thread, stackBytes, start)) {
        entry(context);
        return;
    }
    pthread_join(thread, nullptr);
}

} // namespace base
