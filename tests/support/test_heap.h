// A heap for test programs that counts its allocations and can be told to
// fail the k-th one. It replaces the global operator new and delete, so it is
// included by exactly one source file of a test executable.
#ifndef TESTS_SUPPORT_TEST_HEAP_H
#define TESTS_SUPPORT_TEST_HEAP_H

#include <cstdlib>
#include <new>

// The build gives a test file that includes this header a program of its own
// (cmake/ZelkTest.cmake looks for the include in the file itself).
#ifndef ZELK_TEST_OWN_PROCESS
#error "the test heap replaces operator new for the whole program: include it from the test file"
#endif

namespace test_heap {

// Allocations left before the failure; below 0 nothing fails.
inline long countdown = -1;
// Allocations made (failed ones not counted) and failures raised.
inline long allocations = 0;
inline long failures = 0;

// Out of line, so that the compiler does not pair an inlined free with the
// allocation's call site and warn of a mismatch.
__attribute__((noinline)) inline void* allocate(std::size_t size) {
    if (countdown >= 0 && countdown-- == 0) {
        ++failures;
        throw std::bad_alloc();
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    ++allocations;
    return p;
}

__attribute__((noinline)) inline void* allocateOrNull(std::size_t size) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}

__attribute__((noinline)) inline void release(void* p) noexcept {
    std::free(p);
}

// Plans the failure of the k-th allocation from now and disarms it whichever
// way the scope ends.
struct Armed {
    explicit Armed(long failAt) { countdown = failAt; }
    ~Armed() { countdown = -1; }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

} // namespace test_heap

void* operator new(std::size_t size) {
    return test_heap::allocate(size);
}
void* operator new[](std::size_t size) {
    return test_heap::allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return test_heap::allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return test_heap::allocateOrNull(size);
}
void operator delete(void* p) noexcept {
    test_heap::release(p);
}
void operator delete[](void* p) noexcept {
    test_heap::release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    test_heap::release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    test_heap::release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    test_heap::release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    test_heap::release(p);
}

#endif
