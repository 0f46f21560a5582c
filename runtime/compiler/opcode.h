#ifndef RUNTIME_COMPILER_OPCODE_H
#define RUNTIME_COMPILER_OPCODE_H

#include <cstdint>

// The instructions of the bytecode machine. The numeric codes are part of
// the program format: the code vector stores them as plain words.
enum Opcode : int32_t {
    OP_PUSH = 0,       // one operand n: pushes n
    OP_LOADVAR = 1,    // variable index on top -> its value
    OP_PLUS = 2,       // a + b (wraps)
    OP_MULT = 3,       // a * b (wraps)
    OP_DIV = 4,        // a / b, truncated; fails on b = 0
    OP_MOD = 5,        // remainder of a / b; fails on b = 0
    OP_BAND = 6,       // a & b
    OP_BOR = 7,        // a | b
    OP_BXOR = 8,       // a ^ b
    OP_BLSH = 9,       // a << (b mod 32); fails on b < 0
    OP_BRSH = 10,      // a >> (b mod 32), arithmetic; fails on b < 0
    OP_AND = 11,       // a != 0 && b != 0
    OP_LT = 12,        // a < b
    OP_LE = 13,        // a <= b
    OP_EQ = 14,        // a == b
    OP_MIN = 15,       // smaller of a, b
    OP_MAX = 16,       // larger of a, b
    OP_ASSIGN = 17,    // variable a := value b; leaves a
    OP_ASSIGNN = 18,   // variable tree a := variable tree b; leaves a
    OP_INCREMENT = 19, // variable a += value b; leaves a
    OP_UMINUS = 20,    // -top (wraps)
    OP_NOT = 21,       // top == 0
    OP_COPY = 22,      // pushes a copy of the top
    OP_POP = 23,       // drops the top
    OP_SWAP = 24,      // exchanges a and b
    OP_CEXPR = 25,     // clock i, clock j, bound, strict -> zone meets x_i - x_j < or <= bound
    OP_ARRAY = 26,     // variable a, position b -> index of child b of a
    OP_JMP = 27,       // one operand t: jumps to t
    OP_JMPZ = 28,      // one operand t: pops; jumps to t when the value was 0
    OP_DATA = 29,      // one operand n: raises the stack by n undefined slots
    OP_HALT = 30,      // ends the run with the top as result
    OP_CALL = 31,      // calls the entry on top
    OP_RETURN = 32,    // returns the top to the caller
    OP_LINE = 33,      // one operand n: current line := n
    OP_NOP = 34,       // nothing
};

inline constexpr int32_t OPCODE_COUNT = 35;

// Whether the word is one of the opcodes.
constexpr bool isOpcode(int32_t word) {
    return word >= 0 && word < OPCODE_COUNT;
}

// Number of operand words that follow the opcode in the code.
constexpr int opcodeOperandCount(Opcode op) {
    return op == OP_PUSH || op == OP_JMP || op == OP_JMPZ || op == OP_DATA || op == OP_LINE ? 1 : 0;
}

// Change of the stack height that the instruction causes as seen by the code
// that follows it (call replaces the target by the result; return hands its
// value to the caller). data is counted by its operand, not here.
int opcodeStackEffect(Opcode op);

// The listing name ("push ", "loadvar", "call ", ...).
const char* opcodeName(Opcode op);

#endif
