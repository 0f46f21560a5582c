#ifndef MODELLANG_EXPR_STACK_H
#define MODELLANG_EXPR_STACK_H

#include "modellang/expr.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ZELK {

// The operand stack of the expression builders: the last element is the top.
// Besides the vector operations it can drop a number of entries from the top.
class ExprStack : public std::vector<ExprNode> {
  public:
    // Removes the top n entries, releasing each; never more than the stack
    // holds, so a malformed model cannot reach below the bottom.
    void drop(std::size_t n) {
        n = std::min(n, size());
        while (n-- > 0) {
            pop_back();
        }
    }
};

} // namespace ZELK

#endif
