#ifndef SERVER_CHECKER_CONTAINS_DEADLOCK_H
#define SERVER_CHECKER_CONTAINS_DEADLOCK_H

#include "modellang/expr.h"

// Whether the expression or any of its operands, at any depth, is the atom
// deadlock. The empty expression holds none.
bool containsDeadlock(const ZELK::ExprNode& expression);

#endif
