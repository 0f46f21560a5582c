/*
 * Two lookups per opcode: how far each instruction moves the stack height for the code after it,
 * and the name a listing prints. A word cast to Opcode outside the enum falls past both switches
 * to 0 or an empty name.
 */
#include "runtime/compiler/opcode.h"

int opcodeStackEffect(Opcode op) {
    switch (op) {
    case OP_PUSH:
    case OP_COPY:
        return 1;
    // Binary operators pop two and push one. The assignments and increment consume the value and
    // leave the variable. array turns variable and position into one index, jmpz pops its
    // condition, and return's value leaves this function's stack.
    case OP_PLUS:
    case OP_MULT:
    case OP_DIV:
    case OP_MOD:
    case OP_BAND:
    case OP_BOR:
    case OP_BXOR:
    case OP_BLSH:
    case OP_BRSH:
    case OP_AND:
    case OP_LT:
    case OP_LE:
    case OP_EQ:
    case OP_MIN:
    case OP_MAX:
    case OP_ASSIGN:
    case OP_ASSIGNN:
    case OP_INCREMENT:
    case OP_POP:
    case OP_ARRAY:
    case OP_JMPZ:
    case OP_RETURN:
        return -1;
    // cexpr takes four words and leaves one result.
    case OP_CEXPR:
        return -3;
    // call counts 0 because its target is replaced by the result; data counts 0 because its
    // operand sets its effect.
    case OP_LOADVAR:
    case OP_UMINUS:
    case OP_NOT:
    case OP_SWAP:
    case OP_JMP:
    case OP_DATA:
    case OP_HALT:
    case OP_CALL:
    case OP_LINE:
    case OP_NOP:
        return 0;
    }
    return 0;
}

const char* opcodeName(Opcode op) {
    switch (op) {
    case OP_PUSH:
        // Names followed by an operand end in a space because print appends the operand directly,
        // as in "7: push 5".
        return "push ";
    case OP_LOADVAR:
        return "loadvar";
    case OP_PLUS:
        return "plus";
    case OP_MULT:
        return "mult";
    case OP_DIV:
        return "div";
    case OP_MOD:
        return "mod";
    case OP_BAND:
        return "band";
    case OP_BOR:
        return "bor";
    case OP_BXOR:
        return "bxor";
    case OP_BLSH:
        return "blsh";
    case OP_BRSH:
        return "brsh";
    case OP_AND:
        return "and";
    case OP_LT:
        return "lt";
    case OP_LE:
        return "le";
    case OP_EQ:
        return "eq";
    case OP_MIN:
        return "min";
    case OP_MAX:
        return "max";
    case OP_ASSIGN:
        return "assign";
    case OP_ASSIGNN:
        return "assignN";
    case OP_INCREMENT:
        return "increment";
    case OP_UMINUS:
        return "uminus";
    case OP_NOT:
        return "not";
    case OP_COPY:
        return "copy";
    case OP_POP:
        return "pop";
    case OP_SWAP:
        return "swap";
    case OP_CEXPR:
        return "cexpr";
    case OP_ARRAY:
        return "array";
    case OP_JMP:
        return "jmp ";
    case OP_JMPZ:
        return "jmpz ";
    case OP_DATA:
        return "data ";
    case OP_HALT:
        return "halt";
    case OP_CALL:
        return "call ";
    case OP_RETURN:
        return "return";
    case OP_LINE:
        return "line ";
    case OP_NOP:
        return "nop";
    }
    return "";
}
