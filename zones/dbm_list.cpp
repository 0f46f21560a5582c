/*
 * Keeps lists of zones, each a dim-by-dim matrix of RawBound stored in a pooled node, and carries
 * out set operations on the unions they stand for: subtraction, union, intersection, inclusion and
 * equality tests, plus single-zone operations applied to each zone. Nodes come from a DBMListPool,
 * which hands out returned nodes from its free chain first and mallocs new ones only up to its
 * node budget. Operations that may take nodes report a failed take through ok or a -1 result and
 * in general give back the nodes they had taken. Subtraction computes the subtracted zone's
 * minimal constraint graph once; each zone is then either kept whole, because one graph constraint
 * excludes it, or cut along the graph into disjoint pieces.
 */
#include "zones/dbm_list.h"

#include "foundation/words.h"

#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Work space of n words: on the stack when small, on the heap otherwise.
class ScratchWords {
  public:
    // Only counts above inlineWords reach the heap: dim 16 needs 256 words and uses local, while
    // dim 17 needs 289 and allocates.
    explicit ScratchWords(size_t n) {
        if (n > inlineWords) {
            heap = std::make_unique<uint32_t[]>(n);
        }
    }
    uint32_t* data() { return heap ? heap.get() : local; }
    // The same words seen as bounds; copyZone's small branch copies one word per bound, so the
    // code sizes a RawBound as one word.
    RawBound* bounds() { return reinterpret_cast<RawBound*>(data()); }

  private:
    static constexpr size_t inlineWords = 256;
    uint32_t local[inlineWords];
    std::unique_ptr<uint32_t[]> heap;
};

// Widens before multiplying so that dim * dim cannot wrap in 32 bits.
size_t squared(uint32_t dim) {
    return static_cast<size_t>(dim) * dim;
}

// Matrices under 200 entries, up to dim 14 (196), go through copyWords; dim 15 (225) and above use
// memcpy.
void copyZone(RawBound* destination, const RawBound* source, uint32_t dim) {
    const size_t n = squared(dim);
    if (n < 200) {
        copyWords(reinterpret_cast<uint32_t*>(destination),
                  reinterpret_cast<const uint32_t*>(source), static_cast<uint32_t>(n));
    } else {
        std::memcpy(destination, source, n * sizeof(RawBound));
    }
}

// Walks the whole chain, so its cost grows with the chain's length; the chain must not be empty.
DBMListNode* lastNode(DBMListNode* head) {
    assert(head != nullptr);
    while (head->next != nullptr) {
        head = head->next;
    }
    return head;
}

// Puts the non-empty chain in front of *head.
void prependChain(DBMListNode** head, DBMListNode* chain) {
    // chain must have at least one node, since lastNode asserts on null.
    lastNode(chain)->next = *head;
    *head = chain;
}

// Inserts at the front, so nodes pushed one after another end up in reverse order.
void pushNode(DBMListNode** head, DBMListNode* node) {
    node->next = *head;
    *head = node;
}

// Clearing next first makes only this node go back; dbmReturnListNodes would otherwise also take
// every node behind it.
void returnNode(DBMListPool* pool, DBMListNode* node) {
    node->next = nullptr;
    dbmReturnListNodes(pool, node);
}

// Gives the nodes for which drop(node) holds back to the pool; the others keep their order.
template <class Drop>
void removeIf(DBMList* list, DBMListPool* pool, Drop drop) {
    // link always holds the pointer that refers to the current node, so unlinking the head and
    // unlinking an inner node are the same step.
    DBMListNode** link = &list->head;
    while (*link != nullptr) {
        DBMListNode* node = *link;
        if (drop(node)) {
            *link = node->next;
            returnNode(pool, node);
        } else {
            // Advances only when the node stays; after a drop *link already names the successor,
            // which must be tested next.
            link = &node->next;
        }
    }
}

// apply receives a writable pointer to each zone's bounds, in list order.
template <class Apply>
void forEachZone(DBMListNode* head, Apply apply) {
    for (DBMListNode* node = head; node != nullptr; node = node->next) {
        apply(dbmOfNode(node));
    }
}

// Stops at the first zone that passes; an empty list gives false.
template <class Test>
bool anyZone(const DBMListNode* head, Test test) {
    for (const DBMListNode* node = head; node != nullptr; node = node->next) {
        if (test(dbmOfNode(node))) {
            return true;
        }
    }
    return false;
}

// Calls visit(i, j) for every set bit (i, j) of a minimal graph, in increasing bit order, while
// visit answers true; answers false when a visit stopped the walk.
template <class Visit>
bool forEachGraphBit(const uint32_t* bits, uint32_t dim, Visit visit) {
    // Bit k stands for entry k = i * dim + j of the matrix; for dim 3, bit 5 of word 0 gives i =
    // 1, j = 2.
    const uint32_t words = dbmMinimalGraphWords(dim);
    for (uint32_t w = 0; w < words; ++w) {
        // word &= word - 1 clears the lowest set bit, so each set bit is visited once, lowest
        // first.
        for (uint32_t word = bits[w]; word != 0; word &= word - 1) {
            const uint32_t k = 32 * w + static_cast<uint32_t>(std::countr_zero(word));
            if (!visit(k / dim, k % dim)) {
                return false;
            }
        }
    }
    return true;
}

// Exact intersection test of two closed zones.
bool zonesIntersect(const RawBound* a, const RawBound* b, uint32_t dim) {
    // With fewer than two clocks every pair of zones counts as intersecting.
    if (dim < 2) {
        return true;
    }
    // A false answer from dbmHaveIntersection is taken as final; only when it passes is the exact,
    // copying test run.
    if (!dbmHaveIntersection(a, b, dim)) {
        return false;
    }
    // a is const, so the intersection is formed in a scratch copy and a stays unchanged.
    ScratchWords scratch(squared(dim));
    copyZone(scratch.bounds(), a, dim);
    return dbmIntersectWith(scratch.bounds(), b, dim);
}

// Whether some zone of the list contains zone.
bool insideSomeZone(const RawBound* zone, const DBMListNode* head, uint32_t dim) {
    // Tests each zone on its own, not the union; an empty list gives false.
    return anyZone(head, [&](const RawBound* other) {
        return (dbmCompareRelation(zone, other, dim) & DBM_RELATION_SUBSET) != 0;
    });
}

// Appends node at *tail and advances tail.
void append(DBMListNode**& tail, DBMListNode* node) {
    // Clearing next ends the list at node; tail is taken by reference so the caller's tail moves
    // on.
    node->next = nullptr;
    *tail = node;
    tail = &node->next;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pools and nodes

void dbmInitListPool(DBMListPool* pool, uint32_t dim) {
    // Starts with an empty free chain, no malloced nodes and no limit on them.
    pool->free = nullptr;
    pool->nodeSize = dbmListNodeSize(dim);
    pool->heapNodes = 0;
    pool->nodeBudget = DBM_LIST_UNLIMITED_NODES;
}

void dbmFreeListPool(DBMListPool* pool) {
    // Frees only nodes on the free chain; nodes still held in lists are not freed, and heapNodes
    // keeps counting them.
    while (pool->free != nullptr) {
        DBMListNode* next = pool->free->next;
        std::free(pool->free);
        pool->free = next;
        assert(pool->heapNodes > 0);
        --pool->heapNodes;
    }
}

DBMListNode* dbmTakeListNode(DBMListPool* pool) {
    // Reused nodes do not count against the budget: with a budget of 2 and two nodes malloced, a
    // third take gives null unless a node was returned first.
    if (pool->free != nullptr) {
        DBMListNode* node = pool->free;
        pool->free = node->next;
        return node;
    }
    if (pool->heapNodes >= pool->nodeBudget) {
        return nullptr;
    }
    // A failed malloc returns null without changing the count.
    auto* node = static_cast<DBMListNode*>(std::malloc(pool->nodeSize));
    if (node != nullptr) {
        ++pool->heapNodes;
    }
    return node;
}

// Splices the whole chain onto the free chain; the nodes stay counted in heapNodes because the
// pool still owns them.
void dbmReturnListNodes(DBMListPool* pool, DBMListNode* head) {
    if (head == nullptr) {
        return;
    }
    lastNode(head)->next = pool->free;
    pool->free = head;
}

// The pool's node size must fit a dim-by-dim matrix; the copy's next is cleared so it stands
// alone.
DBMListNode* dbmCopyToListNode(const RawBound* dbm, uint32_t dim, DBMListPool* pool) {
    assert(pool->nodeSize >= dbmListNodeSize(dim));
    DBMListNode* node = dbmTakeListNode(pool);
    if (node != nullptr) {
        node->next = nullptr;
        copyZone(dbmOfNode(node), dbm, dim);
    }
    return node;
}

// Writes ok only on failure, so callers set it to 1 beforehand.
DBMListNode* dbmCopyToListNodeChecked(const RawBound* dbm, uint32_t dim, int* ok,
                                      DBMListPool* pool) {
    DBMListNode* node = dbmCopyToListNode(dbm, dim, pool);
    if (node == nullptr) {
        *ok = 0;
    }
    return node;
}

// The head is null when no node could be taken.
DBMList dbmMakeSingletonList(const RawBound* dbm, uint32_t dim, DBMListPool* pool) {
    return {dbmCopyToListNode(dbm, dim, pool), dim};
}

// The copy becomes the new head; on failure the list is unchanged.
int dbmListPushCopy(DBMList* list, const RawBound* dbm, DBMListPool* pool) {
    DBMListNode* node = dbmCopyToListNode(dbm, list->dim, pool);
    if (node == nullptr) {
        return -1;
    }
    pushNode(&list->head, node);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Subtraction

DBMListNode* dbmSubtractList(const RawBound* dbm, const DBMListNode* head, uint32_t dim, int* ok,
                             DBMListPool* pool) {
    *ok = 1;
    // Subtracting an empty list takes nothing away, so the result is a copy of dbm; a failed copy
    // sets ok to 0.
    if (head == nullptr) {
        return dbmCopyToListNodeChecked(dbm, dim, ok, pool);
    }
    // Without clocks every zone is the one point, which the list covers.
    if (dim <= 1) {
        return nullptr;
    }
    // Subtracts the first zone without touching dbm, then the remaining zones from that result in
    // place.
    DBMList result = {dbmSubtractZone(dbm, dbmOfNode(head), dim, ok, pool), dim};
    if (*ok == 0) {
        return nullptr;
    }
    // Skipped when nothing is left or no zones remain; a failure inside dbmListSubtractList has
    // already returned result's nodes.
    if (result.head != nullptr && head->next != nullptr &&
        dbmListSubtractList(&result, head->next, pool) != 0) {
        *ok = 0;
        return nullptr;
    }
    return result.head;
}

DBMListNode* dbmSubtractZone(const RawBound* a, const RawBound* b, uint32_t dim, int* ok,
                             DBMListPool* pool) {
    *ok = 1;
    // With fewer than two clocks the difference is always empty.
    if (dim < 2) {
        return nullptr;
    }
    // When the zones do not meet, or b's graph has no constraint to cut along, a is returned whole
    // as a single copy.
    if (dbmHaveIntersection(a, b, dim)) {
        ScratchWords bits(dbmMinimalGraphWords(dim));
        const uint32_t count = dbmComputeMinimalGraph(b, dim, bits.data());
        if (count > 0) {
            return dbmSplitAlongGraph(a, b, dim, ok, pool, bits.data(), count);
        }
    }
    return dbmCopyToListNodeChecked(a, dim, ok, pool);
}

// The constraints C1..Cn of b's graph cut a into the pieces a & C1 & .. & C(m-1) & !Cm, which
// are pairwise disjoint and cover a minus b. A cut is skipped only when its piece is empty,
// which in the closed rest R means that R already satisfies Cm.
DBMListNode* dbmSplitAlongGraph(const RawBound* a, const RawBound* b, uint32_t dim, int* ok,
                                DBMListPool* pool, const uint32_t* bits, uint32_t count) {
    *ok = 1;
    // With one constraint the rest is never narrowed, so a itself serves.
    DBMListNode* restNode = nullptr;
    // The rest is narrowed after each cut, so it needs its own node; with one constraint no later
    // cut reads it.
    if (count > 1) {
        restNode = dbmCopyToListNode(a, dim, pool);
        if (restNode == nullptr) {
            *ok = 0;
            return nullptr;
        }
    }
    DBMListNode* pieces = nullptr;
    bool restIsLastPiece = false;
    const bool complete = forEachGraphBit(bits, dim, [&](uint32_t i, uint32_t c) {
        const RawBound* rest = restNode != nullptr ? dbmOfNode(restNode) : a;
        const size_t ic = static_cast<size_t>(i) * dim + c;
        const size_t ci = static_cast<size_t>(c) * dim + i;
        // g is b's bound at (i, c); rest is the part of a that satisfies every earlier constraint.
        const RawBound g = b[ic];
        // rest's bound at (i, c) is already at least as tight as g.
        if (g >= rest[ic]) {
            return true; // the rest satisfies the constraint: no piece
        }
        // rest's opposite bound leaves no room for the constraint, so all of rest becomes the
        // final piece and the walk stops.
        if (rest[ci] <= negateBound(g)) {
            // The rest lies wholly outside the constraint, and so outside b.
            if (restNode == nullptr) {
                // With one constraint rest was read from a, so a node is copied now; if that fails
                // the walk stops with restIsLastPiece false and the call fails.
                restNode = dbmCopyToListNode(a, dim, pool);
                if (restNode == nullptr) {
                    return false;
                }
            }
            restIsLastPiece = true;
            return false;
        }
        // The piece is rest with the constraint negated at (c, i), closed again after that one
        // tightening.
        DBMListNode* piece = dbmCopyToListNode(rest, dim, pool);
        if (piece == nullptr) {
            return false;
        }
        RawBound* p = dbmOfNode(piece);
        p[ci] = negateBound(g);
        dbmCloseAfterTightening(p, dim, c, i);
        pushNode(&pieces, piece);
        // rest then takes the constraint itself so later pieces stay disjoint from this one.
        if (restNode != nullptr) {
            RawBound* r = dbmOfNode(restNode);
            r[ic] = g;
            dbmCloseAfterTightening(r, dim, i, c);
        }
        return true;
    });
    // Here complete is false because the walk was stopped on purpose, not by a failed take.
    if (restIsLastPiece) {
        pushNode(&pieces, restNode);
        return pieces;
    }
    // What is left of the rest lies inside b.
    if (restNode != nullptr) {
        returnNode(pool, restNode);
    }
    // A stopped walk without restIsLastPiece means a node could not be taken; all pieces made so
    // far go back.
    if (!complete) {
        dbmReturnListNodes(pool, pieces);
        *ok = 0;
        return nullptr;
    }
    return pieces;
}

// The walk stops, giving true, as soon as one constraint of b's graph leaves a no room, which
// shows a and b disjoint; false means no single constraint does so.
bool dbmDisjointByGraph(const RawBound* a, const RawBound* b, uint32_t dim, const uint32_t* bits,
                        uint32_t /*count*/) {
    return !forEachGraphBit(bits, dim, [&](uint32_t i, uint32_t c) {
        const size_t ic = static_cast<size_t>(i) * dim + c;
        const size_t ci = static_cast<size_t>(c) * dim + i;
        return a[ci] > negateBound(b[ic]);
    });
}

// Destructive form of subtraction: the list's nodes are kept, replaced by pieces, or returned.
int dbmListSubtractZone(DBMList* list, const RawBound* b, DBMListPool* pool) {
    if (list->head == nullptr) {
        return 0;
    }
    const uint32_t dim = list->dim;
    // With fewer than two clocks every zone is covered, so all nodes go back.
    if (dim < 2) {
        dbmReturnListNodes(pool, list->head);
        list->head = nullptr;
        return 0;
    }
    ScratchWords bits(dbmMinimalGraphWords(dim));
    const uint32_t count = dbmComputeMinimalGraph(b, dim, bits.data());
    // b's graph has no constraint, so nothing is cut and the list stays as it is.
    if (count == 0) {
        return 0;
    }
    DBMListNode* rebuilt = nullptr;
    DBMListNode* node = list->head;
    while (node != nullptr) {
        DBMListNode* next = node->next;
        // A disjoint zone is moved over as it is, without taking nodes; moved nodes come out in
        // reverse order.
        if (dbmDisjointByGraph(dbmOfNode(node), b, dim, bits.data(), count)) {
            pushNode(&rebuilt, node);
        } else {
            int ok = 1;
            DBMListNode* pieces =
                dbmSplitAlongGraph(dbmOfNode(node), b, dim, &ok, pool, bits.data(), count);
            // node->next still links the unvisited nodes, so they are returned with it; the list
            // keeps only the part already rebuilt and -1 is returned.
            if (ok == 0) {
                // The current node and the ones not yet visited go back.
                dbmReturnListNodes(pool, node);
                list->head = rebuilt;
                return -1;
            }
            // The original zone goes back once its pieces exist.
            returnNode(pool, node);
            if (pieces != nullptr) {
                prependChain(&rebuilt, pieces);
            }
        }
        node = next;
    }
    list->head = rebuilt;
    return 0;
}

int dbmListSubtractList(DBMList* list, const DBMListNode* other, DBMListPool* pool) {
    // Stops early once the list is empty, since nothing remains to subtract from.
    for (; other != nullptr && list->head != nullptr; other = other->next) {
        if (dbmListSubtractZone(list, dbmOfNode(other), pool) != 0) {
            // On failure the list is emptied completely, so the caller finds an empty list and -1.
            dbmReturnListNodes(pool, list->head);
            list->head = nullptr;
            return -1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Copies, queries and simple edits

int dbmCopyListInto(DBMList* target, const DBMListNode* source, DBMListPool* pool) {
    // Overwrites the target's existing nodes in order and takes new ones only when the target is
    // shorter than source.
    DBMListNode** link = &target->head;
    for (; source != nullptr; source = source->next) {
        if (*link == nullptr) {
            DBMListNode* node = dbmTakeListNode(pool);
            if (node == nullptr) {
                // On failure every target node goes back and the target is left empty.
                dbmReturnListNodes(pool, target->head);
                target->head = nullptr;
                return -1;
            }
            node->next = nullptr;
            *link = node;
        }
        // When source is the target's own chain, the node at the same position is already right
        // and is not copied onto itself.
        if (*link != source) {
            copyZone(dbmOfNode(*link), dbmOfNode(source), target->dim);
        }
        link = &(*link)->next;
    }
    // Nodes past the last copied one are surplus; an empty source returns all of the target's
    // nodes.
    DBMListNode* surplus = *link;
    *link = nullptr;
    dbmReturnListNodes(pool, surplus);
    return 0;
}

// Copies keep source order through the tail pointer; on failure the copies made so far go back.
DBMListNode* dbmCopyList(const DBMListNode* head, uint32_t dim, int* ok, DBMListPool* pool) {
    *ok = 1;
    DBMListNode* copy = nullptr;
    DBMListNode** tail = &copy;
    for (; head != nullptr; head = head->next) {
        DBMListNode* node = dbmCopyToListNode(dbmOfNode(head), dim, pool);
        if (node == nullptr) {
            dbmReturnListNodes(pool, copy);
            *ok = 0;
            return nullptr;
        }
        append(tail, node);
    }
    return copy;
}

DBMListNode* dbmListMinusZone(const DBMListNode* head, const RawBound* b, uint32_t dim, int* ok,
                              DBMListPool* pool) {
    *ok = 1;
    // With fewer than two clocks, or no zones, the difference is empty.
    if (dim < 2 || head == nullptr) {
        return nullptr;
    }
    ScratchWords bits(dbmMinimalGraphWords(dim));
    const uint32_t count = dbmComputeMinimalGraph(b, dim, bits.data());
    // Requires that b's graph has at least one constraint.
    assert(count > 0);
    DBMListNode* result = nullptr;
    for (; head != nullptr; head = head->next) {
        const RawBound* zone = dbmOfNode(head);
        // Leaves head untouched: a disjoint zone is copied whole and the others are split; either
        // call sets ok on failure.
        DBMListNode* pieces = dbmDisjointByGraph(zone, b, dim, bits.data(), count)
                                  ? dbmCopyToListNodeChecked(zone, dim, ok, pool)
                                  : dbmSplitAlongGraph(zone, b, dim, ok, pool, bits.data(), count);
        if (*ok == 0) {
            dbmReturnListNodes(pool, result);
            return nullptr;
        }
        if (pieces != nullptr) {
            // Pieces of later zones are put in front of earlier ones.
            prependChain(&result, pieces);
        }
    }
    return result;
}

// Subtracts other's first zone into a fresh list, then the rest of other from it in place; a
// failure in dbmListSubtractList has already emptied result.
DBMListNode* dbmListMinusList(const DBMListNode* head, const DBMListNode* other, uint32_t dim,
                              int* ok, DBMListPool* pool) {
    if (other == nullptr) {
        return dbmCopyList(head, dim, ok, pool);
    }
    DBMList result = {dbmListMinusZone(head, dbmOfNode(other), dim, ok, pool), dim};
    if (*ok == 0) {
        return nullptr;
    }
    if (dbmListSubtractList(&result, other->next, pool) != 0) {
        *ok = 0;
        return nullptr;
    }
    return result.head;
}

uint32_t dbmListLength(const DBMListNode* head) {
    uint32_t length = 0;
    for (; head != nullptr; head = head->next) {
        ++length;
    }
    return length;
}

// Compares raw words, so only zones with identical matrices match, not zones equal as sets.
bool dbmListContainsEqual(const DBMListNode* head, const RawBound* dbm, uint32_t dim) {
    const auto n = static_cast<uint32_t>(squared(dim));
    return anyZone(head, [&](const RawBound* zone) {
        return equalWords(reinterpret_cast<const uint32_t*>(zone),
                          reinterpret_cast<const uint32_t*>(dbm), n);
    });
}

// A zone whose matrix has a negative diagonal entry is taken as empty and goes back to the pool.
void dbmListRemoveEmpty(DBMList* list, DBMListPool* pool) {
    removeIf(list, pool,
             [&](DBMListNode* node) { return dbmHasNegativeDiagonal(dbmOfNode(node), list->dim); });
}

int dbmListPushUniverse(DBMList* list, DBMListPool* pool) {
    DBMListNode* node = dbmTakeListNode(pool);
    if (node == nullptr) {
        return -1;
    }
    dbmInitUniverse(dbmOfNode(node), list->dim);
    pushNode(&list->head, node);
    return 0;
}

// A clock index outside the dimension fills every entry with BOUND_LE_ZERO instead.
int dbmListPushZeroExceptClock(DBMList* list, uint32_t x, DBMListPool* pool) {
    DBMListNode* node = dbmTakeListNode(pool);
    if (node == nullptr) {
        return -1;
    }
    if (x < list->dim) {
        dbmInitZeroExceptClock(dbmOfNode(node), list->dim, x);
    } else {
        fillWords(reinterpret_cast<uint32_t*>(dbmOfNode(node)),
                  static_cast<uint32_t>(squared(list->dim)), BOUND_LE_ZERO);
    }
    pushNode(&list->head, node);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Unions and reductions

namespace {

// Drops the zones of the list that lie inside zone.
void removeInside(DBMList* list, const RawBound* zone, DBMListPool* pool) {
    removeIf(list, pool, [&](DBMListNode* node) {
        // Drops a node only when the relation is exactly DBM_RELATION_SUPERSET; a result carrying
        // other bits keeps it.
        return dbmCompareRelation(zone, dbmOfNode(node), list->dim) == DBM_RELATION_SUPERSET;
    });
}

} // namespace

// Takes ownership of other's nodes: each is either returned, when some list zone contains it, or
// made the head after the zones it contains are dropped; nothing is taken, so nothing can fail.
void dbmListUnionMove(DBMList* list, DBMListNode* other, DBMListPool* pool) {
    while (other != nullptr) {
        DBMListNode* node = other;
        other = other->next;
        if (insideSomeZone(dbmOfNode(node), list->head, list->dim)) {
            returnNode(pool, node);
            continue;
        }
        removeInside(list, dbmOfNode(node), pool);
        pushNode(&list->head, node);
    }
}

// The copy is taken before removeInside, so a failed take leaves the list untouched for that zone;
// zones added earlier stay.
int dbmListUnionCopy(DBMList* list, const DBMListNode* other, DBMListPool* pool) {
    for (; other != nullptr; other = other->next) {
        const RawBound* zone = dbmOfNode(other);
        if (insideSomeZone(zone, list->head, list->dim)) {
            continue;
        }
        DBMListNode* node = dbmCopyToListNode(zone, list->dim, pool);
        if (node == nullptr) {
            return -1;
        }
        removeInside(list, zone, pool);
        pushNode(&list->head, node);
    }
    return 0;
}

// Unlike dbmListRemoveContainedInOthers, a zone is dropped when the union of the others covers it,
// even if no single zone does.
int dbmListRemoveCoveredByOthers(DBMList* list, DBMListPool* pool) {
    DBMListNode** link = &list->head;
    while (*link != nullptr) {
        DBMListNode* node = *link;
        *link = node->next; // the others are the rest of the list
        bool covered = false;
        // With node unlinked, list->head is all the other zones; an empty rest means the zone is
        // not covered.
        if (list->head != nullptr) {
            int ok = 1;
            DBMListNode* outside =
                dbmSubtractList(dbmOfNode(node), list->head, list->dim, &ok, pool);
            if (ok == 0) {
                // On failure node goes back to its place, so the list is as before apart from
                // zones already dropped.
                pushNode(link, node);
                return -1;
            }
            covered = outside == nullptr;
            dbmReturnListNodes(pool, outside);
        }
        // A dropped zone is no longer among the others for later zones: of two equal zones, the
        // first is dropped and the second kept.
        if (covered) {
            returnNode(pool, node);
        } else {
            pushNode(link, node);
            link = &node->next;
        }
    }
    return 0;
}

void dbmListRemoveContainedInOthers(DBMList* list, DBMListPool* pool) {
    // removeIf unlinks each dropped node before testing the next, so a dropped zone never causes a
    // later one to be dropped.
    removeIf(list, pool, [&](DBMListNode* node) {
        for (const DBMListNode* other = list->head; other != nullptr; other = other->next) {
            if (other != node && (dbmCompareRelation(dbmOfNode(node), dbmOfNode(other), list->dim) &
                                  DBM_RELATION_SUBSET) != 0) {
                return true;
            }
        }
        return false;
    });
}

// An empty other drops nothing.
void dbmListRemoveContainedInList(DBMList* list, const DBMListNode* other, DBMListPool* pool) {
    removeIf(list, pool,
             [&](DBMListNode* node) { return insideSomeZone(dbmOfNode(node), other, list->dim); });
}

// Folds every later zone into the first through dbmComputeConvexUnion, then returns the later
// nodes, leaving a single zone.
void dbmListConvexHull(DBMList* list, DBMListPool* pool) {
    DBMListNode* first = list->head;
    if (first == nullptr) {
        return;
    }
    forEachZone(first->next, [&](const RawBound* zone) {
        dbmComputeConvexUnion(dbmOfNode(first), zone, list->dim);
    });
    dbmReturnListNodes(pool, first->next);
    first->next = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Intersections and constraints

DBMListNode* dbmIntersectZoneWithList(const RawBound* dbm, const DBMListNode* head, uint32_t dim,
                                      int* ok, DBMListPool* pool) {
    *ok = 1;
    DBMListNode* result = nullptr;
    DBMListNode** tail = &result;
    for (; head != nullptr; head = head->next) {
        // The quick disjointness check runs only with two or more clocks; otherwise each zone is
        // copied and intersected.
        if (dim >= 2 && !dbmHaveIntersection(dbm, dbmOfNode(head), dim)) {
            continue;
        }
        DBMListNode* node = dbmCopyToListNode(dbmOfNode(head), dim, pool);
        if (node == nullptr) {
            dbmReturnListNodes(pool, result);
            *ok = 0;
            return nullptr;
        }
        // Copies with an empty intersection go back; the others keep the order of head.
        if (dbmIntersectWith(dbmOfNode(node), dbm, dim)) {
            append(tail, node);
        } else {
            returnNode(pool, node);
        }
    }
    return result;
}

DBMListNode* dbmIntersectLists(const DBMListNode* a, const DBMListNode* b, uint32_t dim, int* ok,
                               DBMListPool* pool) {
    *ok = 1;
    DBMListNode* result = nullptr;
    for (; a != nullptr; a = a->next) {
        DBMListNode* part = dbmIntersectZoneWithList(dbmOfNode(a), b, dim, ok, pool);
        if (*ok == 0) {
            dbmReturnListNodes(pool, result);
            return nullptr;
        }
        if (part != nullptr) {
            // Parts from later zones of a go in front of earlier ones; on failure all parts go
            // back.
            prependChain(&result, part);
        }
    }
    return result;
}

void dbmListIntersectZone(DBMList* list, const RawBound* dbm, DBMListPool* pool) {
    // Intersects in place and drops each zone that comes out empty.
    removeIf(list, pool,
             [&](DBMListNode* node) { return !dbmIntersectWith(dbmOfNode(node), dbm, list->dim); });
}

void dbmListConstrain(DBMList* list, uint32_t i, uint32_t j, RawBound bound, DBMListPool* pool) {
    removeIf(list, pool, [&](DBMListNode* node) {
        // A zone that the constraint makes empty is dropped.
        return !dbmConstrainAndClose(dbmOfNode(node), list->dim, i, j, bound);
    });
}

void dbmListConstrainMany(DBMList* list, const Constraint* constraints, uint32_t n,
                          DBMListPool* pool) {
    removeIf(list, pool, [&](DBMListNode* node) {
        return !dbmConstrainMany(dbmOfNode(node), list->dim, constraints, n);
    });
}

void dbmListConstrainManyIndexed(DBMList* list, const uint32_t* index,
                                 const Constraint* constraints, uint32_t n, DBMListPool* pool) {
    removeIf(list, pool, [&](DBMListNode* node) {
        return !dbmConstrainManyIndexed(dbmOfNode(node), list->dim, index, constraints, n);
    });
}

// ---------------------------------------------------------------------------------------------
// Single-zone operations on every zone

void dbmListLetTimeElapse(DBMListNode* head, uint32_t dim) {
    // These apply a single-zone operation to each zone in place; they take no pool and neither add
    // nor remove zones.
    forEachZone(head, [&](RawBound* zone) { dbmLetTimeElapse(zone, dim); });
}

void dbmListComputePast(DBMListNode* head, uint32_t dim) {
    forEachZone(head, [&](RawBound* zone) { dbmComputePast(zone, dim); });
}

void dbmListFreeClock(DBMListNode* head, uint32_t dim, uint32_t x) {
    forEachZone(head, [&](RawBound* zone) { dbmFreeClock(zone, dim, x); });
}

void dbmListResetClock(DBMListNode* head, uint32_t dim, uint32_t x, int32_t value) {
    forEachZone(head, [&](RawBound* zone) { dbmResetClock(zone, dim, x, value); });
}

void dbmListCopyClock(DBMListNode* head, uint32_t dim, uint32_t x, uint32_t y) {
    forEachZone(head, [&](RawBound* zone) { dbmCopyClock(zone, dim, x, y); });
}

void dbmListShiftClock(DBMListNode* head, uint32_t dim, uint32_t x, int32_t value) {
    forEachZone(head, [&](RawBound* zone) { dbmShiftClock(zone, dim, x, value); });
}

void dbmListAssignClockOffset(DBMListNode* head, uint32_t dim, uint32_t x, uint32_t y,
                              int32_t value) {
    forEachZone(head, [&](RawBound* zone) { dbmAssignClockOffset(zone, dim, x, y, value); });
}

void dbmListInitNoBounds(DBMListNode* head, uint32_t dim) {
    forEachZone(head, [&](RawBound* zone) { dbmInitNoBounds(zone, dim); });
}

void dbmListFreeLowerBounds(DBMListNode* head, uint32_t dim, uint32_t x) {
    forEachZone(head, [&](RawBound* zone) { dbmFreeLowerBounds(zone, dim, x); });
}

void dbmListRelaxUpperBounds(DBMListNode* head, uint32_t dim) {
    forEachZone(head, [&](RawBound* zone) { dbmRelaxUpperBounds(zone, dim); });
}

// The same max array serves every zone.
void dbmExtrapolateListMaxBounds(DBMListNode* head, uint32_t dim, const int32_t* max) {
    forEachZone(head, [&](RawBound* zone) { dbmExtrapolateMaxBounds(zone, dim, max); });
}

void dbmExtrapolateListMaxBoundsDiagonal(DBMListNode* head, uint32_t dim, const int32_t* max) {
    forEachZone(head, [&](RawBound* zone) { dbmExtrapolateMaxBoundsDiagonal(zone, dim, max); });
}

void dbmExtrapolateListLUBounds(DBMListNode* head, uint32_t dim, const int32_t* lower,
                                const int32_t* upper) {
    forEachZone(head, [&](RawBound* zone) { dbmExtrapolateLUBounds(zone, dim, lower, upper); });
}

void dbmExtrapolateListLUBoundsDiagonal(DBMListNode* head, uint32_t dim, const int32_t* lower,
                                        const int32_t* upper) {
    forEachZone(head,
                [&](RawBound* zone) { dbmExtrapolateLUBoundsDiagonal(zone, dim, lower, upper); });
}

// ---------------------------------------------------------------------------------------------
// Queries

bool dbmListIntersectsZone(const DBMListNode* head, const RawBound* dbm, uint32_t dim) {
    // Uses the exact test and stops at the first zone that meets dbm.
    return anyZone(head, [&](const RawBound* zone) { return zonesIntersect(zone, dbm, dim); });
}

bool dbmListSatisfies(const DBMListNode* head, uint32_t dim, uint32_t i, uint32_t j,
                      RawBound bound) {
    const size_t ji = static_cast<size_t>(j) * dim + i;
    // True when some zone's (j, i) entry leaves room for the constraint (i, j, bound), the same
    // test used in dbmDisjointByGraph.
    return anyZone(head, [&](const RawBound* zone) { return zone[ji] > negateBound(bound); });
}

bool dbmListHasNoUpperBounds(const DBMListNode* head, uint32_t dim) {
    return anyZone(head, [&](const RawBound* zone) { return dbmHasNoUpperBounds(zone, dim); });
}

bool dbmListContainsIntPoint(const DBMListNode* head, const int32_t* point, uint32_t dim) {
    return anyZone(head,
                   [&](const RawBound* zone) { return dbmContainsIntPoint(point, zone, dim); });
}

bool dbmListContainsRealPoint(const DBMListNode* head, const double* point, uint32_t dim) {
    return anyZone(head,
                   [&](const RawBound* zone) { return dbmContainsRealPoint(point, zone, dim); });
}

DBMRelation dbmRelationToList(const RawBound* dbm, const DBMListNode* head, uint32_t dim, int* ok,
                              DBMListPool* pool) {
    *ok = 1;
    DBMRelation relation = DBM_RELATION_DIFFERENT;
    for (const DBMListNode* node = head; node != nullptr; node = node->next) {
        // Collects the relation bits of every zone; an empty list leaves DBM_RELATION_DIFFERENT.
        relation |= dbmCompareRelation(dbm, dbmOfNode(node), dim);
    }
    // When no single zone contains dbm, the union may still cover it, so the exact subtraction
    // test decides.
    if ((relation & DBM_RELATION_SUBSET) == 0 && dbmIsInsideListUnion(dbm, head, dim, ok, pool)) {
        relation |= DBM_RELATION_SUBSET;
    }
    // A failed take turns any collected answer into DBM_RELATION_DIFFERENT.
    return *ok != 0 ? relation : DBM_RELATION_DIFFERENT;
}

bool dbmIsInsideListUnion(const RawBound* dbm, const DBMListNode* head, uint32_t dim, int* ok,
                          DBMListPool* pool) {
    *ok = 1;
    // An empty list covers nothing, so the answer is false.
    if (head == nullptr) {
        return false;
    }
    DBMListNode* outside = dbmSubtractList(dbm, head, dim, ok, pool);
    if (*ok == 0) {
        return false;
    }
    dbmReturnListNodes(pool, outside);
    // dbm lies in the union exactly when subtracting the list leaves nothing; the leftover nodes
    // go back.
    return outside == nullptr;
}

bool dbmListIsInsideListUnion(const DBMListNode* a, const DBMListNode* b, uint32_t dim, int* ok,
                              DBMListPool* pool) {
    *ok = 1;
    // An empty a is inside any union; the loop stops at the first zone outside, and a failed take
    // also gives false.
    for (; a != nullptr; a = a->next) {
        if (!dbmIsInsideListUnion(dbmOfNode(a), b, dim, ok, pool)) {
            return false;
        }
    }
    return true;
}

bool dbmListsEqualAsSets(const DBMListNode* a, const DBMListNode* b, uint32_t dim, int* ok,
                         DBMListPool* pool) {
    // The second test runs only when the first holds, so a failure in the first is not hidden by
    // the second resetting ok.
    return dbmListIsInsideListUnion(a, b, dim, ok, pool) &&
           dbmListIsInsideListUnion(b, a, dim, ok, pool);
}

// Stricter than the union test: each zone of a must fit in one zone of b; an empty a gives true.
bool dbmListIsInsideSomeZone(const DBMListNode* a, const DBMListNode* b, uint32_t dim) {
    for (; a != nullptr; a = a->next) {
        if (!insideSomeZone(dbmOfNode(a), b, dim)) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Compound operations

int dbmListPastClosure(DBMList* list, const DBMListNode* other, DBMListPool* pool) {
    int ok = 1;
    // Works on a copy so the list is unchanged if any step fails.
    DBMList past = {dbmCopyList(list->head, list->dim, &ok, pool), list->dim};
    if (ok == 0) {
        return -1;
    }
    dbmListComputePast(past.head, past.dim);
    // On failure dbmListSubtractList has already returned the copy's nodes.
    if (dbmListSubtractList(&past, other, pool) != 0) {
        return -1;
    }
    // Past zones not already contained are moved into the list; this step cannot fail.
    dbmListUnionMove(list, past.head, pool);
    return 0;
}

int dbmListAddIfHigherLowerBounds(DBMList* list, const RawBound* a, const RawBound* b,
                                  DBMListPool* pool) {
    // Compares entries 1 to dim - 1 of row 0; b is added only if each of its entries is below a's.
    for (uint32_t i = 1; i < list->dim; ++i) {
        if (b[i] >= a[i]) {
            return 0;
        }
    }
    // Disjoint zones add nothing; 0 is returned both here and when b is skipped, and -1 only when
    // no node can be taken.
    if (!zonesIntersect(a, b, list->dim)) {
        return 0;
    }
    return dbmListPushCopy(list, b, pool);
}
