#ifndef FOUNDATION_OBJECT_H
#define FOUNDATION_OBJECT_H

#include <cassert>

namespace base {

// Base of every object shared between owners. The object carries its own
// reference count, 0 when made; the handles that hold it count themselves in
// it, and the drop that takes the count back to 0 destroys the object.
class Object {
  public:
    Object() = default;
    // A copy is a new object that no handle holds yet.
    Object(const Object& /*other*/) {}
    Object& operator=(const Object& /*other*/) { return *this; }
    virtual ~Object() = default;

    // Deletes the object through its most derived destructor.
    virtual void destroy() { delete this; }

    int getRefCount() const { return refCount; }
    void addReference() { ++refCount; }
    // Drops one reference; destroys the object when it held the last one.
    void dropReference() {
        assert(refCount > 0 && "drop of an object that no handle holds");
        if (refCount-- == 1) {
            destroy();
        }
    }

  private:
    int refCount = 0;
};

} // namespace base

// Counted handle to a base::Object (or a class derived from it); null allowed.
template <class T>
class ObjectHandle {
  public:
    ObjectHandle() = default;
    ObjectHandle(T* p) : object(p) { // NOLINT: handles are made from raw pointers implicitly
        if (object != nullptr) {
            object->addReference();
        }
    }
    ObjectHandle(const ObjectHandle& other) : ObjectHandle(other.object) {}
    ObjectHandle(ObjectHandle&& other) noexcept : object(other.object) { other.object = nullptr; }
    template <class U>
    ObjectHandle(const ObjectHandle<U>& other) : ObjectHandle(other.get()) {}
    ~ObjectHandle() { drop(); }

    ObjectHandle& operator=(const ObjectHandle& other) { return assign(other.object); }
    ObjectHandle& operator=(T* p) { return assign(p); }
    ObjectHandle& operator=(ObjectHandle&& other) noexcept {
        if (this != &other) {
            T* old = object;
            object = other.object;
            other.object = nullptr;
            dropReferenceTo(old);
        }
        return *this;
    }

    // Drops the reference and leaves the handle null.
    void drop() {
        T* old = object;
        object = nullptr;
        dropReferenceTo(old);
    }

    T* get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    bool isNull() const { return object == nullptr; }
    explicit operator bool() const { return object != nullptr; }

  private:
    // The new object gains its reference before the old one loses its own, so
    // self-assignment never passes through count 0. The source pointer is
    // taken before any reference is dropped (the old object may own the source),
    // and stored before the old object is destroyed.
    ObjectHandle& assign(T* source) {
        if (source != nullptr) {
            source->addReference();
        }
        T* old = object;
        object = source;
        dropReferenceTo(old);
        return *this;
    }

    static void dropReferenceTo(T* p) {
        if (p != nullptr) {
            p->dropReference();
        }
    }

    T* object = nullptr;
};

template <class T, class U>
bool operator==(const ObjectHandle<T>& a, const ObjectHandle<U>& b) {
    return a.get() == b.get();
}

#endif
