/*
 * Searches a parsed query expression tree for the deadlock atom, using a vector as an explicit
 * stack instead of recursion.
 */
#include "server/checker/contains_deadlock.h"

#include "modellang/expr_kind.h"

#include <vector>

bool containsDeadlock(const ZELK::ExprNode& expression) {
    // An explicit stack: query nesting depth is the user's.
    std::vector<ZELK::ExprNode> pending{expression};
    while (!pending.empty()) {
        ZELK::ExprNode node = pending.back();
        pending.pop_back();
        // Empty nodes are skipped, so an empty root yields false.
        if (node.isEmpty()) {
            continue;
        }
        if (node.getKind() == ZELK::EXPR_DEADLOCK) {
            return true;
        }
        for (int i = 0; i < node.getSubCount(); ++i) {
            // Visiting order does not matter, since any match returns true at once.
            pending.push_back(node[i]);
        }
    }
    return false;
}
