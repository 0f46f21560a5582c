/*
 * Tests ObjectHandle, a counting handle to base::Object. A handle raises the object's count when
 * it takes the object and lowers it on drop, reassignment or destruction. When the count reaches
 * zero, the object is deleted through its virtual destructor. Counted logs each destructor call,
 * so the tests can see exactly when and how often deletion happens.
 */
#include "foundation/object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records destructor calls, most derived first, in a shared log.
class Counted : public base::Object {
  public:
    explicit Counted(std::vector<std::string>& log, std::string name = "counted")
        : log(log), name(std::move(name)) {}
    // Derived destructors run first, so their lines come earlier in the log.
    ~Counted() override { log.push_back("~Counted " + name); }

  protected:
    std::vector<std::string>& log;
    std::string name;
};

class Derived : public Counted {
  public:
    using Counted::Counted;
    ~Derived() override { log.push_back("~Derived " + name); }
};

// A list node whose successor is held by a handle inside the node.
class Node : public Counted {
  public:
    Node(std::vector<std::string>& log, std::string name, Node* successor)
        : Counted(log, std::move(name)), next(successor) {}
    // Destroying a Node releases its successor through this handle, so a chain is freed link by
    // link.
    ObjectHandle<Node> next;
};

TEST(ObjectHandle, SelfAssignmentKeepsObjectAndCount) {
    std::vector<std::string> log;
    ObjectHandle<Counted> h(new Counted(log));
    ObjectHandle<Counted>& alias = h;
    // If the count were lowered before it was raised, the object would be deleted at count 1.
    h = alias;
    EXPECT_EQ(h->getRefCount(), 1);
    // The same hazard through a raw pointer: the count must stay 1 and the log empty.
    h = h.get(); // the same object through a raw pointer, at count 1
    EXPECT_EQ(h->getRefCount(), 1);
    ObjectHandle<Counted> other = h;
    other = h;
    EXPECT_EQ(h->getRefCount(), 2);
    EXPECT_TRUE(log.empty());
}

TEST(ObjectHandle, NullToFullAndBack) {
    std::vector<std::string> log;
    ObjectHandle<Counted> h;
    EXPECT_TRUE(h.isNull());
    h.drop(); // an empty handle drops nothing
    h = new Counted(log);
    ASSERT_FALSE(h.isNull());
    EXPECT_EQ(h->getRefCount(), 1);
    h = ObjectHandle<Counted>();
    EXPECT_TRUE(h.isNull());
    // Assigning an empty handle released the only reference, which deleted the object.
    EXPECT_EQ(log, std::vector<std::string>{"~Counted counted"});
}

TEST(ObjectHandle, RawPointerJoinsExistingHandles) {
    std::vector<std::string> log;
    ObjectHandle<Counted> first(new Counted(log));
    {
        // The count lives in the object, so a handle made from a raw pointer adds to it.
        ObjectHandle<Counted> second(first.get());
        EXPECT_EQ(first->getRefCount(), 2);
        first.drop();
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(second->getRefCount(), 1);
    }
    EXPECT_EQ(log.size(), 1u);
}

TEST(ObjectHandle, AssignFromMemberOfTheReleasedObject) {
    std::vector<std::string> log;
    ObjectHandle<Node> h(new Node(log, "a", new Node(log, "b", new Node(log, "c", nullptr))));
    // The test passes only if b survives a's deletion, which removes the very handle being read.
    h = h->next; // a held the only reference to b through the handle being read
    ASSERT_FALSE(h.isNull());
    EXPECT_EQ(log, std::vector<std::string>{"~Counted a"});
    EXPECT_EQ(h->getRefCount(), 1);
    // The handle tests as false once null. Each step frees the current head, ending after c, whose
    // next is null.
    while (h) {
        h = h->next;
    }
    EXPECT_EQ(log, (std::vector<std::string>{"~Counted a", "~Counted b", "~Counted c"}));
}

TEST(ObjectHandle, DeletesOnceThroughMostDerivedDestructor) {
    std::vector<std::string> log;
    {
        ObjectHandle<base::Object> h(new Derived(log, "d"));
        ObjectHandle<base::Object> copy = h;
        copy.drop();
        // The handle's destructor must not release again after the drop; the log shows one
        // deletion.
        h.drop(); // an explicit drop followed by the destructor
    }
    EXPECT_EQ(log, (std::vector<std::string>{"~Derived d", "~Counted d"}));
}

TEST(ObjectHandle, ConvertsToHandleOfBase) {
    std::vector<std::string> log;
    ObjectHandle<Derived> derived(new Derived(log));
    ObjectHandle<Counted> counted = derived;
    EXPECT_EQ(derived->getRefCount(), 2);
    // Handles of different types compare equal when they reach the same object.
    EXPECT_TRUE(counted == derived);
    ObjectHandle<Counted> moved = std::move(counted);
    // A move leaves the source null and the count unchanged.
    EXPECT_TRUE(counted.isNull());
    EXPECT_EQ(moved->getRefCount(), 2);
}

TEST(ObjectHandle, CopiedObjectStartsUncounted) {
    std::vector<std::string> log;
    ObjectHandle<Counted> h(new Counted(log));
    Counted copy(*h);
    // The count is not copied with the object, so the copy starts at zero.
    EXPECT_EQ(copy.getRefCount(), 0);
}

} // namespace
