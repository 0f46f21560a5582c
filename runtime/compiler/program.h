#ifndef RUNTIME_COMPILER_PROGRAM_H
#define RUNTIME_COMPILER_PROGRAM_H

#include "foundation/object.h"
#include "runtime/compiler/variable_table.h"

#include <cstdint>
#include <iosfwd>
#include <unordered_map>
#include <vector>

class PublicState;

// The code of every compiled expression, update, initialiser and function of
// a model: one growing vector of 32-bit words for a small stack machine (the
// instructions of opcode.h). Code names variables only by their index in the
// program's VariableTable; code addresses are absolute word indices. Code is
// appended while a model is built and only read afterwards.
//
// The data stack is sized when code is compiled (the compiler raises it to
// the need of each entry it finishes, see compiler.h), so a run allocates
// nothing: at the initial size it lives in the run's frame, beyond it in one
// buffer of the program that every run reuses. Runs do not nest: the
// interpreter calls nothing that runs code.
//
// Failure convention: run raises CannotEvaluateExpression for failures of the
// evaluation on a state (the message ends in " at line %d"), UnsupportedError
// "Stack overflow at line %d" when a run needs more stack than the program
// holds (only code that did not come from the compiler can), Bug for code
// that no compiler emits (unknown opcodes, bad indices).
class Program : public base::Object {
  public:
    // Words of the data stack a new program holds, enough for hand-written
    // code.
    static constexpr int32_t INITIAL_STACK_SIZE = 1024;
    // The most words of stack one run may need by default; the compiler
    // refuses code that needs more.
    static constexpr int32_t STACK_LIMIT = 1 << 22;

    explicit Program(ObjectHandle<VariableTable> variables);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Appends the word; answers its index.
    int32_t emit(int32_t word);
    // Appends n zero words; answers the index of the first (the next index
    // for n = 0).
    int32_t reserve(int32_t n);
    // The word at the index, for patching; the index must be below size().
    int32_t& at(int32_t index) { return code[static_cast<std::size_t>(index)]; }
    int32_t at(int32_t index) const { return code[static_cast<std::size_t>(index)]; }
    int32_t size() const { return static_cast<int32_t>(code.size()); }

    const ObjectHandle<VariableTable>& getVariables() const { return variables; }

    // Runs the code from the entry on the state and answers the top of the
    // stack at halt. Allocates nothing unless it fails. Whatever the run
    // changed before a failure stays changed.
    int32_t run(PublicState* state, int32_t entry) const;

    // The words of the data stack: slot 0 lies below the first push, so a run
    // whose stack grows n words above its start needs n + 1.
    int32_t getStackSize() const { return stackSize; }
    // Makes the stack hold at least the words.
    void reserveStack(int32_t words);
    // Makes the stack hold exactly the words (at least 1); runs that need
    // more then fail with a stack overflow.
    void setStackSize(int32_t words);
    // The most words the compiler lets one run need (STACK_LIMIT unless set).
    int32_t getStackLimit() const { return stackLimit; }
    void setStackLimit(int32_t words) { stackLimit = words; }

    // The stack a call of the function at the entry takes above the slot of
    // its target: the two words of the saved frame and the deepest the body
    // grows, its own calls included. -1 for an entry no function was
    // recorded at.
    int32_t getCallNeed(int32_t functionEntry) const;
    void setCallNeed(int32_t functionEntry, int32_t words);

    // A listing, one instruction per line: "index: name" and, for push, jmp,
    // jmpz, data and line, the operand. Raises Bug "Unsupported operation" at
    // a word that is no opcode.
    void print(std::ostream& out) const;

  private:
    // The interpreter loop, on a stack in its own frame (fixed) or on the
    // program's buffer.
    template <bool FixedStack>
    int32_t interpret(PublicState* state, int32_t entry) const;

    ObjectHandle<VariableTable> variables;
    std::vector<int32_t> code;
    int32_t stackSize = INITIAL_STACK_SIZE;
    mutable std::vector<int32_t> stackWords; // the stack when it is not the initial size
    int32_t stackLimit = STACK_LIMIT;
    std::unordered_map<int32_t, int32_t> callNeeds; // by function entry
};

using ProgramHandle = ObjectHandle<Program>;

#endif
