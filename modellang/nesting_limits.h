#ifndef MODELLANG_NESTING_LIMITS_H
#define MODELLANG_NESTING_LIMITS_H

namespace ZELK {

// How deep the trees of a model or query may nest. Every walk over them
// recurses, so the builders refuse deeper trees where they make them, with
// the messages below, and keep building with a placeholder in their place.
// A sum over a few thousand variables stays well inside the expression bound.
// The stack the walks run on is sized for these bounds.

// Levels of an expression tree: a constant or name is 1, an operator one more
// than its deepest operand. A constant's initialiser counts with the
// initialisers of the constants it names.
inline constexpr int MAX_EXPRESSION_DEPTH = 10000;

// Levels of a type: array dimensions and nested records. Some parts of the
// program keep a text per level that names the way down, so the bound is
// lower than for expressions.
inline constexpr int MAX_TYPE_DEPTH = 1000;

// Statements, parenthesised expressions, initialiser lists and struct
// declarations nest through the grammar's own rules, whose parser stack holds
// a fixed 200 entries; deeper text is a syntax error ("parser stack overflow")
// before any tree is made. Only chains the grammar makes flat, like a sum or
// a row of array dimensions, need the bounds above.

// A stack that holds the deepest walk over trees at these bounds with room
// to spare, also in a build with sanitizers (about 1.3 KB a level there, under
// 200 bytes a level in an optimised build). Programs run their walks on a
// thread with a stack this large.
inline constexpr unsigned long WALK_STACK_BYTES = 64ul << 20;

inline constexpr const char* EXPRESSION_TOO_DEEP = "Expression nested too deeply";
inline constexpr const char* TYPE_TOO_DEEP = "Type nested too deeply";

} // namespace ZELK

#endif
