#ifndef ZONES_DBM_LIST_H
#define ZONES_DBM_LIST_H

#include "zones/dbm.h"

#include <cstddef>
#include <cstdint>

// Unions of zones as singly linked lists of zones of one dimension.
//
// A node is one heap block: the link, then the dim x dim matrix of one closed zone. Nodes come
// from a pool with its own free list and go back to it, never to the heap, until the pool is
// freed. Operations that may need a node report failure through an ok flag (1 success, 0 a node
// could not be had) or a result of -1; a failed operation returns no partial result and gives
// every node it took back to the pool.

struct DBMListNode {
    DBMListNode* next;
    // The zone's matrix follows the link (dbmListNodeMatrixOffset bytes into the node).
};

inline constexpr size_t dbmListNodeMatrixOffset = sizeof(DBMListNode);
static_assert(dbmListNodeMatrixOffset % alignof(RawBound) == 0);

inline RawBound* dbmOfNode(DBMListNode* node) {
    return reinterpret_cast<RawBound*>(reinterpret_cast<char*>(node) + dbmListNodeMatrixOffset);
}
inline const RawBound* dbmOfNode(const DBMListNode* node) {
    return reinterpret_cast<const RawBound*>(reinterpret_cast<const char*>(node) +
                                             dbmListNodeMatrixOffset);
}

// A list owns its nodes while it holds them; the empty list has a null head.
struct DBMList {
    DBMListNode* head;
    uint32_t dim;
};

// Node pool of one dimension. heapNodes counts the nodes taken from the heap and not yet freed
// (on the free list or lent to lists); nodeBudget caps it, so an owner can bound the memory of
// its lists: a request beyond the budget fails like a failed heap allocation.
struct DBMListPool {
    DBMListNode* free;
    size_t nodeSize; // bytes of one node
    size_t heapNodes;
    size_t nodeBudget;
};

inline constexpr size_t DBM_LIST_UNLIMITED_NODES = SIZE_MAX;

// Bytes of a node holding a zone of dimension dim.
constexpr size_t dbmListNodeSize(uint32_t dim) {
    return dbmListNodeMatrixOffset + sizeof(RawBound) * static_cast<size_t>(dim) * dim;
}

// ---------------------------------------------------------------------------------------------
// Pools and nodes

// Sets up an empty pool for zones of dimension dim, with no node budget.
void dbmInitListPool(DBMListPool* pool, uint32_t dim);
// Frees every node of the free list; nodes lent to lists stay theirs.
void dbmFreeListPool(DBMListPool* pool);
// The first free node, or a new one from the heap; null when none can be had.
DBMListNode* dbmTakeListNode(DBMListPool* pool);
// Gives every node of the list back to the pool (nothing for an empty list).
void dbmReturnListNodes(DBMListPool* pool, DBMListNode* head);

// A new node (next null) holding a copy of the zone, or null.
DBMListNode* dbmCopyToListNode(const RawBound* dbm, uint32_t dim, DBMListPool* pool);
DBMListNode* dbmCopyToListNodeChecked(const RawBound* dbm, uint32_t dim, int* ok,
                                      DBMListPool* pool);

// {one node holding a copy of the zone, dim}; head null when no node could be had.
DBMList dbmMakeSingletonList(const RawBound* dbm, uint32_t dim, DBMListPool* pool);
// Puts a copy of the zone at the front of the list; -1 when no node could be had.
int dbmListPushCopy(DBMList* list, const RawBound* dbm, DBMListPool* pool);

// ---------------------------------------------------------------------------------------------
// Subtraction

// Pairwise disjoint zones whose union is dbm minus the union of the list; the arguments are
// unchanged. An empty list gives one copy of dbm; with dimension 1 any other list covers it.
DBMListNode* dbmSubtractList(const RawBound* dbm, const DBMListNode* head, uint32_t dim, int* ok,
                             DBMListPool* pool);
// a minus b as pairwise disjoint zones.
DBMListNode* dbmSubtractZone(const RawBound* a, const RawBound* b, uint32_t dim, int* ok,
                             DBMListPool* pool);
// The pieces of a outside b, cut along b's minimal graph (bits, count).
DBMListNode* dbmSplitAlongGraph(const RawBound* a, const RawBound* b, uint32_t dim, int* ok,
                                DBMListPool* pool, const uint32_t* bits, uint32_t count);
// True when one of b's minimal constraints excludes a entirely.
bool dbmDisjointByGraph(const RawBound* a, const RawBound* b, uint32_t dim, const uint32_t* bits,
                        uint32_t count);
// Replaces every zone of the list by its pieces outside b; -1 when a node could not be had.
int dbmListSubtractZone(DBMList* list, const RawBound* b, DBMListPool* pool);
// Subtracts each zone of the other list in turn while the list is not empty; -1 (and the list
// emptied) when a node could not be had.
int dbmListSubtractList(DBMList* list, const DBMListNode* other, DBMListPool* pool);

// ---------------------------------------------------------------------------------------------
// Further list operations. Each works on lists of one dimension and gives the nodes it drops to
// the pool it is given.

// Makes target a copy of the source list, reusing target's nodes; -1 (target emptied) when a
// node could not be had.
int dbmCopyListInto(DBMList* target, const DBMListNode* source, DBMListPool* pool);
// A new list of copies in the same order.
DBMListNode* dbmCopyList(const DBMListNode* head, uint32_t dim, int* ok, DBMListPool* pool);
// New lists of the pieces of every zone of the list outside b, or outside the other list.
DBMListNode* dbmListMinusZone(const DBMListNode* head, const RawBound* b, uint32_t dim, int* ok,
                              DBMListPool* pool);
DBMListNode* dbmListMinusList(const DBMListNode* head, const DBMListNode* other, uint32_t dim,
                              int* ok, DBMListPool* pool);

uint32_t dbmListLength(const DBMListNode* head);
// Whether the list holds a zone equal to dbm word for word.
bool dbmListContainsEqual(const DBMListNode* head, const RawBound* dbm, uint32_t dim);
// Drops the zones with a diagonal entry at or below 0 raw.
void dbmListRemoveEmpty(DBMList* list, DBMListPool* pool);
// Puts the unconstrained zone, or the zone where every clock but x is 0 (every clock 0 when
// x >= dim), at the front; -1 when no node could be had.
int dbmListPushUniverse(DBMList* list, DBMListPool* pool);
int dbmListPushZeroExceptClock(DBMList* list, uint32_t x, DBMListPool* pool);

// Adds the zones of other: one inside a zone of the list is dropped, zones of the list inside it
// are removed, otherwise it goes to the front. The move form takes other's nodes; the copy form
// copies and answers -1 (the list keeps what was added) when a node could not be had.
void dbmListUnionMove(DBMList* list, DBMListNode* other, DBMListPool* pool);
int dbmListUnionCopy(DBMList* list, const DBMListNode* other, DBMListPool* pool);

// Drops the zones covered by the union of the others; -1 when a node could not be had (the list
// keeps what it had not yet dropped).
int dbmListRemoveCoveredByOthers(DBMList* list, DBMListPool* pool);
// Drops the zones contained in a single other zone (of two equal zones one stays).
void dbmListRemoveContainedInOthers(DBMList* list, DBMListPool* pool);
// Drops the zones contained in some zone of the other list.
void dbmListRemoveContainedInList(DBMList* list, const DBMListNode* other, DBMListPool* pool);
// The first zone becomes the convex union of all; the others go to the pool.
void dbmListConvexHull(DBMList* list, DBMListPool* pool);

// New lists of the non-empty intersections of dbm with each zone, and of every pair of zones.
DBMListNode* dbmIntersectZoneWithList(const RawBound* dbm, const DBMListNode* head, uint32_t dim,
                                      int* ok, DBMListPool* pool);
DBMListNode* dbmIntersectLists(const DBMListNode* a, const DBMListNode* b, uint32_t dim, int* ok,
                               DBMListPool* pool);
// Intersects every zone with dbm in place; empty results go to the pool.
void dbmListIntersectZone(DBMList* list, const RawBound* dbm, DBMListPool* pool);

// Constrains every zone; the zones that become empty go to the pool.
void dbmListConstrain(DBMList* list, uint32_t i, uint32_t j, RawBound bound, DBMListPool* pool);
void dbmListConstrainMany(DBMList* list, const Constraint* constraints, uint32_t n,
                          DBMListPool* pool);
void dbmListConstrainManyIndexed(DBMList* list, const uint32_t* index,
                                 const Constraint* constraints, uint32_t n, DBMListPool* pool);

// Single-zone operations applied to every zone in turn.
void dbmListLetTimeElapse(DBMListNode* head, uint32_t dim);
void dbmListComputePast(DBMListNode* head, uint32_t dim);
void dbmListFreeClock(DBMListNode* head, uint32_t dim, uint32_t x);
void dbmListResetClock(DBMListNode* head, uint32_t dim, uint32_t x, int32_t value);
void dbmListCopyClock(DBMListNode* head, uint32_t dim, uint32_t x, uint32_t y);
void dbmListShiftClock(DBMListNode* head, uint32_t dim, uint32_t x, int32_t value);
void dbmListAssignClockOffset(DBMListNode* head, uint32_t dim, uint32_t x, uint32_t y,
                              int32_t value);
void dbmListInitNoBounds(DBMListNode* head, uint32_t dim);
void dbmListFreeLowerBounds(DBMListNode* head, uint32_t dim, uint32_t x);
void dbmListRelaxUpperBounds(DBMListNode* head, uint32_t dim);
void dbmExtrapolateListMaxBounds(DBMListNode* head, uint32_t dim, const int32_t* max);
void dbmExtrapolateListMaxBoundsDiagonal(DBMListNode* head, uint32_t dim, const int32_t* max);
void dbmExtrapolateListLUBounds(DBMListNode* head, uint32_t dim, const int32_t* lower,
                                const int32_t* upper);
void dbmExtrapolateListLUBoundsDiagonal(DBMListNode* head, uint32_t dim, const int32_t* lower,
                                        const int32_t* upper);

// Queries: does some zone intersect dbm (pairwise test), admit x_i - x_j bounded by bound, have
// no upper bounds, contain the point.
bool dbmListIntersectsZone(const DBMListNode* head, const RawBound* dbm, uint32_t dim);
bool dbmListSatisfies(const DBMListNode* head, uint32_t dim, uint32_t i, uint32_t j,
                      RawBound bound);
bool dbmListHasNoUpperBounds(const DBMListNode* head, uint32_t dim);
bool dbmListContainsIntPoint(const DBMListNode* head, const int32_t* point, uint32_t dim);
bool dbmListContainsRealPoint(const DBMListNode* head, const double* point, uint32_t dim);

// Relation of dbm to the union of the list: the OR of the relations to each zone, with
// DBM_RELATION_SUBSET set exactly when dbm lies inside the union.
DBMRelation dbmRelationToList(const RawBound* dbm, const DBMListNode* head, uint32_t dim, int* ok,
                              DBMListPool* pool);
// Whether dbm lies inside the union of the list.
bool dbmIsInsideListUnion(const RawBound* dbm, const DBMListNode* head, uint32_t dim, int* ok,
                          DBMListPool* pool);
// Whether every zone of a lies inside the union of b.
bool dbmListIsInsideListUnion(const DBMListNode* a, const DBMListNode* b, uint32_t dim, int* ok,
                              DBMListPool* pool);
// Whether the two lists cover the same set.
bool dbmListsEqualAsSets(const DBMListNode* a, const DBMListNode* b, uint32_t dim, int* ok,
                         DBMListPool* pool);
// Whether every zone of a lies inside some single zone of b.
bool dbmListIsInsideSomeZone(const DBMListNode* a, const DBMListNode* b, uint32_t dim);

// list := list united with (the past of list) minus other: copies of the zones are delayed
// backwards, the other list is subtracted from them and the pieces are united with the list.
// -1 when a node could not be had (the list is then unchanged).
int dbmListPastClosure(DBMList* list, const DBMListNode* other, DBMListPool* pool);

// Puts a copy of b at the front of the list when every clock's lower bound in b is strictly
// higher than in a and the two zones intersect; -1 when no node could be had, else 0.
int dbmListAddIfHigherLowerBounds(DBMList* list, const RawBound* a, const RawBound* b,
                                  DBMListPool* pool);

#endif
