/*
 * Maintains node reference counts and the dead state, in which a node has count 0 but is kept.
 * Release and revive both walk the diagram iteratively on the shared work stack, from its current
 * top until it falls back there, so they can run while a child list is being built above that top.
 * A dying node moves its manager's and its level table's tallies from live to dead and then
 * releases its children. Reviving reverses this, stopping at children that are still alive.
 */
#include "diagrams/cdd_error.h"
#include "diagrams/package_state.h"

namespace cdd {

namespace {

// Counts stick at MAX_COUNT: such a node is never decremented again, so it never dies.
void raiseCount(CddNode* node) {
    uint32_t count = countOf(node);
    if (count != MAX_COUNT) {
        setCount(node, count + 1);
    }
}

UniqueTable& tableOf(NodeManager& manager, const CddNode* node) {
    UniqueTable* table = manager.tables[levelOf(node)];
    assert(table != nullptr);
    return *table;
}

void pushChildren(CddNode* node) {
    if (managerIdOf(node) == BOOL_MANAGER_ID) {
        const CddRef* children = boolChildrenOf(node);
        package.stack.push(CddPair{children[0], 0});
        package.stack.push(CddPair{children[1], 0});
        return;
    }
    const CddPair* pairs = pairsOf(node);
    for (int k = 0, n = intervalCountOf(node); k < n; ++k) {
        package.stack.push(CddPair{pairs[k].child, 0});
    }
}

void kill(CddNode* node) {
    node->info |= DEAD_MARK;
    NodeManager& manager = *managerOf(node);
    manager.liveCount -= 1;
    manager.deadCount += 1;
    tableOf(manager, node).deadCount += 1;
    // The children are pushed onto the stack of the release in progress, which decrements each in
    // turn.
    pushChildren(node);
}

// A revived node's children get their references back; dead ones among them
// are revived in turn.
void reviveChild(CddRef child) {
    CddNode* node = nodeAt(child);
    // Checked before the count is raised, so a dead child shared by several revived parents is
    // queued only once: later visits already see count 1.
    if (countOf(node) == 0 && isDead(node)) {
        package.stack.push(CddPair{child & ~1u, 0});
    }
    raiseCount(node);
}

void bringBack(CddNode* node) {
    node->info &= ~DEAD_MARK;
    NodeManager& manager = *managerOf(node);
    manager.liveCount += 1;
    manager.deadCount -= 1;
    tableOf(manager, node).deadCount -= 1;
    if (managerIdOf(node) == BOOL_MANAGER_ID) {
        const CddRef* children = boolChildrenOf(node);
        reviveChild(children[0]);
        reviveChild(children[1]);
        return;
    }
    const CddPair* pairs = pairsOf(node);
    for (int k = 0, n = intervalCountOf(node); k < n; ++k) {
        reviveChild(pairs[k].child);
    }
}

// The terminal's count never moves, and without a started package there are
// no nodes to count: handles may be made before a model's package starts and
// dropped after it is shut down.
bool isCounted(CddRef r) {
    return package.initialised && !cddIsTerminal(r);
}

} // namespace

void cddReference(CddRef r) {
    assert(r != cddNull);
    if (!isCounted(r)) {
        return;
    }
    CddNode* node = nodeAt(r);
    if (isDead(node)) {
        // Only the node's children get their references back here; the raise below then counts the
        // new reference.
        cddReviveNode(r);
    }
    raiseCount(node);
}

int cddReleaseNode(CddRef r) {
    if (!isCounted(r)) {
        return 0;
    }
    WorkStack& stack = package.stack;
    uint32_t start = stack.top();
    stack.push(CddPair{r & ~1u, 0});
    while (stack.top() > start) {
        CddNode* node = nodeAt(stack.pop().child);
        uint32_t count = countOf(node);
        if (count == 0) {
            // Discards entries still queued for children; counts already lowered on the way stay
            // lowered.
            stack.restore(start);
            return cddReportError(CDD_ERROR_DEAD_RELEASE);
        }
        if (count == MAX_COUNT) {
            continue;
        }
        setCount(node, count - 1);
        // Only the step from 1 to 0 kills, so a node reaches the dead state once per release to
        // zero.
        if (count == 1) {
            kill(node);
        }
    }
    return 0;
}

void cddReviveNode(CddRef r) {
    if (!isDead(nodeAt(r))) {
        return; // new or live: nothing was taken from it
    }
    WorkStack& stack = package.stack;
    uint32_t start = stack.top();
    stack.push(CddPair{r & ~1u, 0});
    while (stack.top() > start) {
        bringBack(nodeAt(stack.pop().child));
    }
}

} // namespace cdd
