#ifndef DIAGRAMS_CDD_HANDLE_H
#define DIAGRAMS_CDD_HANDLE_H

#include "diagrams/cdd.h"

namespace cdd {

// Owns one counted reference to a diagram, so that the diagram survives the
// garbage collections of later operations. Must not outlive
// cddShutdownPackage, except that one dropped before the package is started
// again touches nothing; handles of cddTrue and cddFalse work at any time.
class CddHandle {
  public:
    // r must not be cddNull.
    explicit CddHandle(CddRef r);
    // The diagram of a closed non-empty zone.
    CddHandle(const RawBound* dbm, int dim);
    CddHandle(const CddHandle& other);
    ~CddHandle();

    // Both assignments reference the new diagram before the old one is
    // released, so a diagram held only through the old one survives.
    CddHandle& operator=(const CddHandle& other);
    CddHandle& operator=(CddRef r);

    CddRef ref() const { return ref_; }
    bool operator==(const CddHandle& other) const { return ref_ == other.ref_; }
    bool operator!=(const CddHandle& other) const { return ref_ != other.ref_; }

  private:
    CddRef ref_;
};

} // namespace cdd

#endif
