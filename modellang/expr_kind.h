#ifndef MODELLANG_EXPR_KIND_H
#define MODELLANG_EXPR_KIND_H

namespace ZELK {

// Expression kind codes: the vocabulary shared by the grammar, the builders,
// the type checker, the evaluators and the runtime compiler.
enum ExprKind : int {
    EXPR_ADD = 0,
    EXPR_SUB = 1,
    EXPR_MUL = 2,
    EXPR_DIV = 3,
    EXPR_REM = 4,
    EXPR_BITAND = 5,
    EXPR_BITOR = 6,
    EXPR_BITXOR = 7,
    EXPR_SHL = 8,
    EXPR_SHR = 9,
    EXPR_LAND = 10,
    EXPR_LOR = 11,
    EXPR_MINIMUM = 12,
    EXPR_MAXIMUM = 13,
    EXPR_RATE = 14,
    EXPR_LESS = 20,
    EXPR_LESS_EQ = 21,
    EXPR_EQUAL = 22,
    EXPR_NOT_EQUAL = 23,
    EXPR_GREATER_EQ = 24,
    EXPR_GREATER = 25,
    EXPR_LNOT = 30,
    EXPR_ASSIGN = 40,
    EXPR_ADD_ASSIGN = 41,
    EXPR_SUB_ASSIGN = 42,
    EXPR_DIV_ASSIGN = 43,
    EXPR_REM_ASSIGN = 44,
    EXPR_MUL_ASSIGN = 45,
    EXPR_AND_ASSIGN = 46,
    EXPR_OR_ASSIGN = 47,
    EXPR_XOR_ASSIGN = 48,
    EXPR_SHL_ASSIGN = 49,
    EXPR_SHR_ASSIGN = 50,
    EXPR_EXISTS_EVENTUALLY = 60,
    EXPR_EXISTS_ALWAYS = 61,
    EXPR_ALWAYS_EVENTUALLY = 62,
    EXPR_ALWAYS_GLOBALLY = 63,
    EXPR_LEADS_TO = 64,
    EXPR_IDENT = 512,
    EXPR_CONST = 513,
    EXPR_INDEX = 514,
    EXPR_POST_INC = 515,
    EXPR_PRE_INC = 516,
    EXPR_POST_DEC = 517,
    EXPR_PRE_DEC = 518,
    EXPR_NEGATE = 519,
    EXPR_LIST = 520,
    EXPR_MEMBER = 521,
    EXPR_IF = 522,
    EXPR_COMMA = 523,
    EXPR_SYNC = 525,
    EXPR_DEADLOCK = 526,
    EXPR_CALL = 527,
};

// Number of operands of a kind; -1 for lists and calls, whose count is their
// value; 0 for the query quantifiers and the unassigned codes.
constexpr int exprKindOperandCount(int kind) {
    if ((kind >= EXPR_ADD && kind <= EXPR_MAXIMUM) || (kind >= EXPR_LESS && kind <= EXPR_GREATER) ||
        (kind >= EXPR_ASSIGN && kind <= EXPR_SHR_ASSIGN) || kind == EXPR_LEADS_TO ||
        kind == EXPR_INDEX || kind == EXPR_COMMA)
        return 2;
    if (kind == EXPR_RATE || kind == EXPR_LNOT || (kind >= EXPR_POST_INC && kind <= EXPR_NEGATE) ||
        kind == EXPR_MEMBER || kind == EXPR_SYNC)
        return 1;
    if (kind == EXPR_IF)
        return 3;
    if (kind == EXPR_LIST || kind == EXPR_CALL)
        return -1;
    return 0;
}

} // namespace ZELK

#endif
