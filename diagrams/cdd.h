#ifndef DIAGRAMS_CDD_H
#define DIAGRAMS_CDD_H

#include <cstdint>

#include "zones/dbm.h"

// Clock difference diagrams: unions of zones as shared decision diagrams over
// clock-difference intervals. One package per process; see cdd_handle.h for
// keeping diagrams alive across operations.
namespace cdd {

// A diagram: the offset of a node inside the package's node arena with bit 0
// as the complement mark. Flipping bit 0 negates the diagram. Equal diagrams
// have equal references.
using CddRef = uint32_t;

// Not a diagram: the answer of a node maker that could not make its node.
inline constexpr CddRef cddNull = 0;
// The single terminal node lives at a fixed arena offset, so the two constant
// diagrams are compile-time constants. (Named so that they cannot collide
// with the TRUE and FALSE macros of C headers.)
inline constexpr CddRef cddFalse = 8;
inline constexpr CddRef cddTrue = 9;

inline constexpr CddRef cddNegate(CddRef r) {
    return r ^ 1u;
}
inline constexpr bool cddIsTerminal(CddRef r) {
    return (r & ~1u) == cddFalse;
}

// Operation codes of cddApplyOperation.
inline constexpr int CDD_AND = 0;
inline constexpr int CDD_XOR = 1;

struct CddGcReport {
    int nodes;   // slots of the swept manager
    int free;    // its free slots after the sweep
    int elapsed; // processor-time ticks of this sweep
    int total;   // ticks of all collections so far
    int number;  // collections so far, this one included
};

struct CddRehashReport {
    int level;
    int buckets; // after doubling
    int keys;
    int max; // capacity after doubling
    int number;
    int elapsed;
    int total;
};

using CddGcReporter = void (*)(const CddGcReport*);
using CddRehashReporter = void (*)(const CddRehashReport*);

// Package life cycle. cddInitPackage answers 0, or -5 when the package is
// already initialised, or -1 when start-up memory cannot be allocated.
int cddInitPackage(int maxChildren, int cacheSize, int stackSize);
// Frees every node, table and cache; every reference handed out before
// becomes invalid. Does nothing when the package is not initialised.
void cddShutdownPackage();
bool cddIsInitialised();
// Adds n clocks and one difference level per new clock pair; answers the new
// clock count.
int cddAddClocks(int n);
// Adds n boolean levels; answers the first new level or -1.
int cddAddBooleans(int n);
int cddClockCount();
int cddLevelCount();

void cddSetGcReporter(CddGcReporter reporter);
void cddSetRehashReporter(CddRehashReporter reporter);
// Writes "CDD Error: <code>" to standard error and answers the code.
int cddReportError(int code);

// Operations. Results carry no reference of their own: hold them in a
// CddHandle before the next operation, which may collect garbage.
// A result that would need a node of more than maxChildren intervals raises
// CddIntervalLimitError (cdd_error.h); a failed block allocation raises
// std::bad_alloc. Either leaves the package consistent.
CddRef cddApplyOperation(CddRef a, CddRef b, int op);
inline CddRef cddAnd(CddRef a, CddRef b) {
    return cddApplyOperation(a, b, CDD_AND);
}
inline CddRef cddOr(CddRef a, CddRef b) {
    return cddNegate(cddApplyOperation(cddNegate(a), cddNegate(b), CDD_AND));
}
inline CddRef cddMinus(CddRef a, CddRef b) {
    return cddApplyOperation(a, cddNegate(b), CDD_AND);
}
inline CddRef cddXor(CddRef a, CddRef b) {
    return cddApplyOperation(a, b, CDD_XOR);
}

// The diagram of a closed non-empty zone of dim clocks (clock 0 the
// reference clock); pairs without a level are left out.
CddRef cddMakeFromDbm(const RawBound* dbm, int dim);
// Writes the zone of the first path of cdd to true into dbm and answers cdd
// without that zone. Along an infeasible path the zone written is empty
// (a negative diagonal entry) and the path itself is removed.
CddRef cddExtractDbm(CddRef cdd, RawBound* dbm, int dim);
// The same set of valuations with every interval that no satisfiable path
// reaches removed; a diagram without valuations becomes cddFalse.
CddRef cddRemoveInfeasiblePaths(CddRef cdd);

} // namespace cdd

#endif
