#ifndef MODELLANG_BINDING_DEPTH_H
#define MODELLANG_BINDING_DEPTH_H

#include "modellang/expr.h"
#include "modellang/symbol.h"

#include <map>

namespace ZELK {

// How deep the evaluators recurse for each bound constant: they walk a
// constant's initialiser in place of its name.
using BindingDepths = std::map<SymbolRef, int>;

// The depth of the expression with the binding of every bound name hung below
// the name: what a walk that follows the bindings meets.
// Walks the tree with a stack of its own. 0 for the empty expression.
int expandedDepth(const ExprNode& expr, const BindingDepths& bindings);

} // namespace ZELK

#endif
