// A collection owns every stage it is given, also when it cannot keep one.

#include "foundation/connectable_collection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

// The scalar heap of this test program can be told to fail its next request.
bool failNextNew = false;

// Fails one request when asked and then clears the flag, so only the next allocation throws
// bad_alloc.
__attribute__((noinline)) void* allocate(std::size_t size) {
    if (failNextNew) {
        failNextNew = false;
        throw std::bad_alloc();
    }
    // A zero-byte request still needs a distinct non-null pointer, so at least one byte is taken.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

__attribute__((noinline)) void release(void* p) noexcept {
    std::free(p);
}

// Counts the CountedStage objects alive, so a test can see which stages were deleted.
int liveStages = 0;

struct CountedStage : pipeline::Connectable {
    CountedStage() { ++liveStages; }
    ~CountedStage() override { --liveStages; }
    void activate() override { ++activations; }
    int activations = 0;
};

} // namespace

// These replacements route every scalar new and delete in the test program through allocate and
// release.
void* operator new(std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}

TEST(ConnectableCollectionTest, AFailedAddDeletesTheStageAndKeepsTheOthers) {
    {
        pipeline::ConnectableCollection members;
        CountedStage* kept = new CountedStage;
        members.add(kept);
        CountedStage* lost = new CountedStage;
        ASSERT_EQ(liveStages, 2);
        // This makes adding lost throw. The collection still deletes lost, leaving only kept
        // alive.
        failNextNew = true;
        EXPECT_THROW(members.add(lost), std::bad_alloc);
        EXPECT_EQ(liveStages, 1);
        members.activateAll();
        EXPECT_EQ(kept->activations, 1);
    }
    // Leaving the scope destroys the collection, which deletes kept.
    EXPECT_EQ(liveStages, 0);
}

TEST(ConnectableCollectionTest, BroadcastsReachTheNewestMemberFirst) {
    static int order = 0;
    struct Recorder : pipeline::Connectable {
        void activate() override { seen = ++order; }
        int seen = 0;
    };
    pipeline::ConnectableCollection members;
    Recorder* first = new Recorder;
    Recorder* second = new Recorder;
    members.add(first);
    // A null member is accepted and passed over by activateAll.
    members.add(nullptr);
    members.add(second);
    members.activateAll();
    // Broadcast order is newest first: second sees 1 and first sees 2.
    EXPECT_EQ(second->seen, 1);
    EXPECT_EQ(first->seen, 2);
}
