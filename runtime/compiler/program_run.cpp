// The interpreter loop of Program::run.
#include "modellang/wrapping_arithmetic.h"
#include "runtime/compiler/opcode.h"
#include "runtime/compiler/program.h"
#include "runtime/expressions/public_state.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/global_state.h"
#include "runtime/state/region.h"

#include <algorithm>

namespace {

// The run-time failures; each has its own literal message.
enum class Failure {
    DivisionByZero,
    LeftShiftNegative,
    RightShiftNegative,
    NegativeIndex,
    IndexOutOfRange,
};

// Kept out of line and cold so throwing code stays out of the dispatch loop; the final Bug covers
// a value outside the enum.
[[noreturn]] __attribute__((noinline, cold)) void fail(Failure failure, int32_t line) {
    switch (failure) {
    case Failure::DivisionByZero:
        throw CannotEvaluateExpression("Division by zero at line %d", line);
    case Failure::LeftShiftNegative:
        throw CannotEvaluateExpression("Left shift count is negative at line %d", line);
    case Failure::RightShiftNegative:
        throw CannotEvaluateExpression("Right shift count is negative at line %d", line);
    case Failure::NegativeIndex:
        throw CannotEvaluateExpression("Negative array index at line %d", line);
    case Failure::IndexOutOfRange:
        throw CannotEvaluateExpression("Array index out of range at line %d", line);
    }
    throw Bug("Unsupported operation");
}

// Running out of stack is no property of the state: the evaluation must not
// count as false, so it is a refusal that ends the request.
[[noreturn]] __attribute__((noinline, cold)) void overflow(int32_t line) {
    throw UnsupportedError("Stack overflow at line %d", line);
}

enum class Refusal { Assignment, Increment };

// The message names the variable, which is empty for a variable without a symbol.
[[noreturn]] __attribute__((noinline, cold)) void refuse(Refusal refusal, const Variable* variable,
                                                         int32_t line) {
    const std::string name = variable->getName();
    if (refusal == Refusal::Assignment) {
        throw CannotEvaluateExpression("Assignment to variable %s at line %d is out of range",
                                       name.c_str(), line);
    }
    throw CannotEvaluateExpression("Increment on variable %s at line %d is out of range",
                                   name.c_str(), line);
}

[[noreturn]] __attribute__((noinline, cold)) void badVariableIndex(int32_t index) {
    throw Bug("Invalid variable index %d", index);
}

[[noreturn]] __attribute__((noinline, cold)) void badProgramCounter(int32_t pc) {
    throw Bug("Program counter %d outside the code", pc);
}

[[noreturn]] __attribute__((noinline, cold)) void badClock(int32_t clock, uint32_t dim) {
    throw Bug("Clock index %d outside a zone of dimension %u", clock, dim);
}

// Copies the source tree into the target tree, leaf by leaf in child order;
// false at the first refused leaf (leaves copied before it keep their values).
bool copyVariableTree(Variable* target, const Variable* source, PublicState* state) {
    if (target->getFirstChild() == nullptr) {
        return target->setValue(state, source->getValue(state));
    }
    const Variable* from = source->getFirstChild();
    for (Variable* to = target->getFirstChild(); to != nullptr; to = to->getNextSibling()) {
        if (from == nullptr) {
            // Trees of one type have the same shape; a shorter source is a
            // compiler fault.
            throw Bug("Incompatible types");
        }
        if (!copyVariableTree(to, from, state)) {
            return false;
        }
        from = from->getNextSibling();
    }
    return true;
}

// Whether the zone meets x_i - x_j < c (strict) or <= c, for a closed
// non-empty zone: the cycle through the new bound and D[j][i] stays
// non-negative. The raw sums are taken in 64 bits.
bool zoneMeets(const region* zone, uint32_t i, uint32_t j, int32_t c, bool strict) {
    const RawBound back = zone->at(j, i);
    // An unbounded reverse entry leaves room for any bound.
    if (back == BOUND_INFINITY) {
        return true;
    }
    // Raw bounds are 2c when strict and 2c + 1 when not. If D[j][i] is (-3, <=), raw -5, then x_i
    // - x_j < 3 gives raw 6 and sum 1, not met. x_i - x_j <= 3 gives 7 and sum 2, met.
    const int64_t raw = 2 * static_cast<int64_t>(c) + (strict ? 0 : 1);
    return static_cast<int64_t>(back) + raw > 1;
}

} // namespace

// The initial size runs on an array in the interpreter's frame, and any other size on the
// program's buffer sized by setStackSize.
int32_t Program::run(PublicState* state, int32_t entry) const {
    return stackSize == INITIAL_STACK_SIZE ? interpret<true>(state, entry)
                                           : interpret<false>(state, entry);
}

// With a fixed stack the array and its size are the run's own, which the
// optimiser keeps apart from everything the instructions call.
template <bool FixedStack>
int32_t Program::interpret(PublicState* state, int32_t entry) const {
    int32_t frameStack[FixedStack ? INITIAL_STACK_SIZE : 1];
    int32_t* const stack = FixedStack ? frameStack : stackWords.data();
    const int32_t capacity = FixedStack ? INITIAL_STACK_SIZE : stackSize;
    // Slot 0 lies below the first push, so the first push writes slot 1 and the highest usable
    // slot is capacity - 1.
    stack[0] = 0;
    int32_t sp = 0;   // the top slot
    // fp stays 0 outside any call; every call sets it to at least 3, which return checks.
    int32_t fp = 0;   // the slot after the saved frame of the current call
    int32_t line = 0; // the line failures report
    const int32_t* const words = code.data();
    const auto codeSize = static_cast<uint32_t>(code.size());
    Variable* const* const entries = variables->getEntries().data();
    const auto entryCount = static_cast<uint32_t>(variables->getEntries().size());
    // The unsigned cast makes a negative index as large as an out-of-range one, so one comparison
    // rejects both; -1 becomes 4294967295.
    auto variable = [entries, entryCount](int32_t index) -> Variable* {
        if (static_cast<uint32_t>(index) >= entryCount) {
            badVariableIndex(index);
        }
        return entries[index];
    };
    auto operand = [words, codeSize](int32_t pc) -> int32_t {
        if (static_cast<uint32_t>(pc) + 1 >= codeSize) {
            badProgramCounter(pc + 1);
        }
        return words[pc + 1];
    };

    // Threaded dispatch: every instruction jumps to the next one's code
    // through this table, indexed by the opcode word (codes 0 to 34 in order).
    static const void* const handlers[OPCODE_COUNT] = {
        &&op_push, &&op_loadvar, &&op_plus, &&op_mult,   &&op_div,     &&op_mod,       &&op_band,
        &&op_bor,  &&op_bxor,    &&op_blsh, &&op_brsh,   &&op_and,     &&op_lt,        &&op_le,
        &&op_eq,   &&op_min,     &&op_max,  &&op_assign, &&op_assignn, &&op_increment, &&op_uminus,
        &&op_not,  &&op_copy,    &&op_pop,  &&op_swap,   &&op_cexpr,   &&op_array,     &&op_jmp,
        &&op_jmpz, &&op_data,    &&op_halt, &&op_call,   &&op_return,  &&op_line,      &&op_nop,
    };
// Each dispatch checks the program counter and the opcode word before indexing the table, so bad
// code raises Bug instead of jumping through an invalid slot. The table order must match the enum
// codes.
#define DISPATCH()                                                                                 \
    do {                                                                                           \
        if (static_cast<uint32_t>(pc) >= codeSize) {                                               \
            badProgramCounter(pc);                                                                 \
        }                                                                                          \
        if (!isOpcode(words[pc])) {                                                                \
            throw Bug("Unsupported operation");                                                    \
        }                                                                                          \
        goto* handlers[words[pc]];                                                                 \
    } while (false)

    int32_t pc = entry;
    DISPATCH();
op_push:
    // With 1024 words, a push at sp 1023, the last slot, overflows.
    if (sp >= capacity - 1) {
        overflow(line);
    }
    stack[++sp] = operand(pc);
    pc += 2;
    DISPATCH();
op_loadvar:
    stack[sp] = variable(stack[sp])->getValue(state);
    ++pc;
    DISPATCH();
op_plus:
    // Binary instructions pop the top b and overwrite a below it, so operands keep their push
    // order: push 7, push 2, div leaves 3.
    --sp;
    stack[sp] = ZELK::wrapAdd(stack[sp], stack[sp + 1]);
    ++pc;
    DISPATCH();
op_mult:
    --sp;
    stack[sp] = ZELK::wrapMul(stack[sp], stack[sp + 1]);
    ++pc;
    DISPATCH();
op_div:
    // The divisor is still on top here, so it is tested before the pop.
    if (stack[sp] == 0) {
        fail(Failure::DivisionByZero, line);
    }
    --sp;
    stack[sp] = ZELK::wrapDiv(stack[sp], stack[sp + 1]);
    ++pc;
    DISPATCH();
op_mod:
    if (stack[sp] == 0) {
        fail(Failure::DivisionByZero, line);
    }
    --sp;
    stack[sp] = ZELK::wrapRem(stack[sp], stack[sp + 1]);
    ++pc;
    DISPATCH();
op_band:
    --sp;
    stack[sp] &= stack[sp + 1];
    ++pc;
    DISPATCH();
op_bor:
    --sp;
    stack[sp] |= stack[sp + 1];
    ++pc;
    DISPATCH();
op_bxor:
    --sp;
    stack[sp] ^= stack[sp + 1];
    ++pc;
    DISPATCH();
op_blsh:
    if (stack[sp] < 0) {
        fail(Failure::LeftShiftNegative, line);
    }
    --sp;
    stack[sp] = ZELK::shiftLeft(stack[sp], stack[sp + 1]);
    ++pc;
    DISPATCH();
op_brsh:
    if (stack[sp] < 0) {
        fail(Failure::RightShiftNegative, line);
    }
    --sp;
    stack[sp] = ZELK::shiftRight(stack[sp], stack[sp + 1]);
    ++pc;
    DISPATCH();
op_and:
    --sp;
    // Both operands are already evaluated, so there is no short circuit; any non-zero value counts
    // as true.
    stack[sp] = stack[sp] != 0 && stack[sp + 1] != 0 ? 1 : 0;
    ++pc;
    DISPATCH();
op_lt:
    --sp;
    stack[sp] = stack[sp] < stack[sp + 1] ? 1 : 0;
    ++pc;
    DISPATCH();
op_le:
    --sp;
    stack[sp] = stack[sp] <= stack[sp + 1] ? 1 : 0;
    ++pc;
    DISPATCH();
op_eq:
    --sp;
    stack[sp] = stack[sp] == stack[sp + 1] ? 1 : 0;
    ++pc;
    DISPATCH();
op_min:
    --sp;
    stack[sp] = std::min(stack[sp], stack[sp + 1]);
    ++pc;
    DISPATCH();
op_max:
    --sp;
    stack[sp] = std::max(stack[sp], stack[sp + 1]);
    ++pc;
    DISPATCH();
op_assign : {
    // The variable index sits below the value; after the pop the index stays on top, so the
    // assignment leaves its variable.
    Variable* target = variable(stack[sp - 1]);
    if (!target->setValue(state, stack[sp])) {
        refuse(Refusal::Assignment, target, line);
    }
    --sp;
    ++pc;
    DISPATCH();
}
op_assignn : {
    Variable* target = variable(stack[sp - 1]);
    // Both words are variable indices; a refused leaf throws after earlier leaves were already
    // copied.
    if (!copyVariableTree(target, variable(stack[sp]), state)) {
        refuse(Refusal::Assignment, target, line);
    }
    --sp;
    ++pc;
    DISPATCH();
}
op_increment : {
    Variable* target = variable(stack[sp - 1]);
    // Variable::increment adds with wrapping and then calls setValue, so a refusal there is
    // reported as an increment.
    if (!target->increment(state, stack[sp])) {
        refuse(Refusal::Increment, target, line);
    }
    --sp;
    ++pc;
    DISPATCH();
}
op_uminus:
    stack[sp] = ZELK::wrapNeg(stack[sp]);
    ++pc;
    DISPATCH();
op_not:
    stack[sp] = stack[sp] == 0 ? 1 : 0;
    ++pc;
    DISPATCH();
op_copy:
    if (sp >= capacity - 1) {
        overflow(line);
    }
    stack[sp + 1] = stack[sp];
    ++sp;
    ++pc;
    DISPATCH();
op_pop:
    --sp;
    ++pc;
    DISPATCH();
op_swap:
    std::swap(stack[sp - 1], stack[sp]);
    ++pc;
    DISPATCH();
op_cexpr : {
    // After this drop, the four operands sit at sp to sp + 3: clock i's index, clock j's index,
    // the bound and the strict flag. The result replaces the first.
    sp -= 3;
    GlobalState* global = state->getGlobalState();
    int32_t result = 1;
    // Without a global state there is no zone, and the constraint counts as met.
    if (global != nullptr) {
        const region* zone = global->zone;
        // The clock numbers are the two variables' values, read with a null state, and must be
        // below the zone's dimension.
        const int32_t i = variable(stack[sp])->getValue(nullptr);
        const int32_t j = variable(stack[sp + 1])->getValue(nullptr);
        if (static_cast<uint32_t>(i) >= zone->dim) {
            badClock(i, zone->dim);
        }
        if (static_cast<uint32_t>(j) >= zone->dim) {
            badClock(j, zone->dim);
        }
        result = zoneMeets(zone, static_cast<uint32_t>(i), static_cast<uint32_t>(j), stack[sp + 2],
                           stack[sp + 3] != 0)
                     ? 1
                     : 0;
    }
    stack[sp] = result;
    ++pc;
    DISPATCH();
}
op_array : {
    const int32_t position = stack[sp];
    // A negative position is refused before the lookup, and a position past the children gets null
    // from getChild. The result replaces the variable index with the child's own index.
    if (position < 0) {
        fail(Failure::NegativeIndex, line);
    }
    const Variable* child = variable(stack[sp - 1])->getChild(position);
    if (child == nullptr) {
        fail(Failure::IndexOutOfRange, line);
    }
    --sp;
    stack[sp] = child->getIndex();
    ++pc;
    DISPATCH();
}
op_jmp:
    pc = operand(pc);
    DISPATCH();
op_jmpz:
    // jmpz always pops; on a non-zero value it steps over its operand.
    pc = stack[sp--] == 0 ? operand(pc) : pc + 2;
    DISPATCH();
op_data : {
    const int32_t n = operand(pc);
    if (n < 0) {
        throw Bug("Negative data size %d", n);
    }
    // Written so sp + n is never formed and cannot overflow. With capacity 1024 and sp 1000, n 24
    // fails and n 23 fits.
    if (n > capacity - 1 - sp) {
        overflow(line);
    }
    std::fill(stack + sp + 1, stack + sp + 1 + n, 0);
    sp += n;
    pc += 2;
    DISPATCH();
}
op_halt:
    return stack[sp];
op_call : {
    // The target's slot and the two above it keep the caller's frame
    // pointer, return address and line.
    if (sp >= capacity - 2) {
        overflow(line);
    }
    // With the target at sp 4, slots 4, 5 and 6 take the caller's fp, the return address pc + 1
    // (call has no operand) and the line. Then sp becomes 6 and fp 7.
    const int32_t target = stack[sp];
    stack[sp] = fp;
    stack[sp + 1] = pc + 1;
    stack[sp + 2] = line;
    sp += 2;
    fp = sp + 1;
    pc = target;
    DISPATCH();
}
op_return : {
    if (fp < 3) {
        throw Bug("Return outside a function");
    }
    const int32_t value = stack[sp];
    // Continuing the example, fp 7 gives sp 4. Line, return address and fp come from slots 6, 5
    // and 4, and the value then overwrites slot 4, so the call's target becomes its result.
    sp = fp - 3;
    line = stack[fp - 1];
    pc = stack[fp - 2];
    fp = stack[sp];
    stack[sp] = value;
    DISPATCH();
}
// Call saves the line and return restores it, so failures after a return report the caller's line.
op_line:
    line = operand(pc);
    pc += 2;
    DISPATCH();
op_nop:
    ++pc;
    DISPATCH();
#undef DISPATCH
}
