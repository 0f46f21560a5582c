#ifndef RUNTIME_COMPILER_SOURCE_LINE_H
#define RUNTIME_COMPILER_SOURCE_LINE_H

#include "modellang/expr.h"

// The first source line of the expression; -1 when it has none.
inline int sourceLine(const ZELK::ExprNode& expression) {
    return expression.isEmpty() ? -1 : expression.getPosition().firstLine;
}

#endif
