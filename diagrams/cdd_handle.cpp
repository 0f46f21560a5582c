/*
 * Each handle owns one counted reference: constructors reference the diagram, the destructor
 * releases it, and assignment references the new diagram before releasing the old. A handle may
 * hold cddNull after assignment, and then it references nothing.
 */
#include "diagrams/cdd_handle.h"

#include "diagrams/package_state.h"

namespace cdd {

CddHandle::CddHandle(CddRef r) : ref_(r) {
    assert(r != cddNull);
    cddReference(r);
}

CddHandle::CddHandle(const RawBound* dbm, int dim) : ref_(cddMakeFromDbm(dbm, dim)) {
    cddReference(ref_);
}

CddHandle::CddHandle(const CddHandle& other) : ref_(other.ref_) {
    if (ref_ != cddNull) {
        cddReference(ref_);
    }
}

CddHandle::~CddHandle() {
    if (ref_ != cddNull) {
        cddReleaseNode(ref_);
    }
}

CddHandle& CddHandle::operator=(const CddHandle& other) {
    // Delegates to the CddRef assignment, whose equality test makes self-assignment a no-op.
    return *this = other.ref_;
}

CddHandle& CddHandle::operator=(CddRef r) {
    if (r != ref_) {
        if (r != cddNull) {
            cddReference(r);
        }
        CddRef old = ref_;
        ref_ = r;
        if (old != cddNull) {
            cddReleaseNode(old);
        }
    }
    return *this;
}

} // namespace cdd
