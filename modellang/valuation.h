#ifndef MODELLANG_VALUATION_H
#define MODELLANG_VALUATION_H

#include "modellang/expr.h"
#include "modellang/symbol.h"

#include <map>

namespace ZELK {

// Binds symbols (ordered by creation) to expressions: the constants of a
// system, or the parameters of an instance to their arguments.
using Valuation = std::map<SymbolRef, ExprNode>;

} // namespace ZELK

#endif
