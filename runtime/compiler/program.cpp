/*
 * Builds and inspects a Program: words are appended with emit or reserve and patched later through
 * at. The stack only grows under reserveStack but is set exactly by setStackSize, and call needs
 * are kept per function entry.
 */
#include "runtime/compiler/program.h"

#include "runtime/compiler/opcode.h"
#include "runtime/model/exceptions.h"

#include <ostream>

Program::Program(ObjectHandle<VariableTable> table) : variables(std::move(table)) {}

int32_t Program::emit(int32_t word) {
    code.push_back(word);
    return static_cast<int32_t>(code.size() - 1);
}

// A negative n counts as 0; with 10 words, reserve(3) answers 10 and leaves 13.
int32_t Program::reserve(int32_t n) {
    const auto first = static_cast<int32_t>(code.size());
    code.resize(code.size() + static_cast<std::size_t>(n < 0 ? 0 : n), 0);
    return first;
}

void Program::reserveStack(int32_t words) {
    if (words > getStackSize()) {
        setStackSize(words);
    }
}

void Program::setStackSize(int32_t words) {
    // At least 1 because a run always writes slot 0. At the initial size a run uses its own frame
    // array, so the buffer is swapped with an empty vector to free its memory.
    stackSize = words < 1 ? 1 : words;
    if (stackSize == INITIAL_STACK_SIZE) {
        std::vector<int32_t>().swap(stackWords);
    } else {
        stackWords.assign(static_cast<std::size_t>(stackSize), 0);
    }
}

int32_t Program::getCallNeed(int32_t functionEntry) const {
    const auto found = callNeeds.find(functionEntry);
    return found == callNeeds.end() ? -1 : found->second;
}

void Program::setCallNeed(int32_t functionEntry, int32_t words) {
    callNeeds[functionEntry] = words;
}

void Program::print(std::ostream& out) const {
    for (std::size_t pc = 0; pc < code.size(); ++pc) {
        const int32_t word = code[pc];
        // A non-opcode word throws after the earlier lines are written. The operand is consumed
        // here so it is never read as an opcode.
        if (!isOpcode(word)) {
            throw Bug("Unsupported operation");
        }
        const auto op = static_cast<Opcode>(word);
        out << pc << ": " << opcodeName(op);
        if (opcodeOperandCount(op) == 1 && pc + 1 < code.size()) {
            out << code[++pc];
        }
        out << '\n';
    }
}
