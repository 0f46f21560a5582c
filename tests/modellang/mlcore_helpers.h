/*
 * Builds expression and type trees for tests, with one shared empty source position: constants,
 * identifiers, unary, binary and if-expressions of unknown base type, and integer and array types
 * whose bounds or sizes are constant nodes.
 */
#ifndef TESTS_MODELLANG_MLCORE_HELPERS_H
#define TESTS_MODELLANG_MLCORE_HELPERS_H

#include "modellang/expr.h"
#include "modellang/scope_frame.h"
#include "modellang/type.h"

#include <string>

// Small builders for expression trees in tests.
namespace mlcore {

using namespace ZELK;

// Default-constructed position that every node built by these helpers carries.
inline const SourcePosition AT{};

inline ExprNode num(int v) {
    return ExprNode::makeConstant(AT, v);
}
inline ExprNode id(const SymbolRef& s) {
    return ExprNode::makeIdentifier(AT, s);
}
inline ExprNode bin(int kind, ExprNode a, ExprNode b) {
    return ExprNode::makeBinary(AT, kind, a, b, BASE_UNKNOWN);
}
inline ExprNode un(int kind, ExprNode a) {
    return ExprNode::makeUnary(AT, kind, a, BASE_UNKNOWN);
}
inline ExprNode ifx(ExprNode c, ExprNode a, ExprNode b) {
    return ExprNode::makeTernary(AT, EXPR_IF, c, a, b, BASE_UNKNOWN);
}
inline TypeRef intType(int lower, int upper) {
    return TypeRef::makeInteger(num(lower), num(upper));
}
inline TypeRef arrayOf(int size, TypeRef element) {
    return TypeRef::makeArray(num(size), element);
}

} // namespace mlcore

#endif
