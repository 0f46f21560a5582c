/*
 * Each node is taken with its level, the root being 1. A bound name reaches its level plus the
 * binding's depth, and the answer is the deepest reach over all nodes.
 */
#include "modellang/binding_depth.h"

#include "modellang/expr_kind.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ZELK {

int expandedDepth(const ExprNode& expr, const BindingDepths& bindings) {
    int deepest = 0;
    std::vector<std::pair<const ExprNode*, int>> pending; // node and its level
    if (!expr.isEmpty())
        pending.emplace_back(&expr, 1);
    while (!pending.empty()) {
        auto [node, level] = pending.back();
        pending.pop_back();
        // Example: in a + 1 with a bound at depth 3, the sum sits at level 1 and a at level 2, so
        // a reaches 2 + 3 = 5 and the answer is 5.
        int reach = level;
        if (node->getKind() == EXPR_IDENT) {
            auto bound = bindings.find(node->getSymbol());
            // The walk goes on from the name into the binding's root.
            if (bound != bindings.end())
                reach = level + bound->second;
        }
        deepest = std::max(deepest, reach);
        for (int i = 0; i < node->getSubCount(); ++i)
            if (!(*node)[i].isEmpty())
                pending.emplace_back(&(*node)[i], level + 1);
    }
    return deepest;
}

} // namespace ZELK
