#ifndef RUNTIME_COMPILER_PROGRAM_H
#define RUNTIME_COMPILER_PROGRAM_H

#include "foundation/object.h"
#include "runtime/compiler/variable_table.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

class PublicState;

// The code of every compiled expression, update, initialiser and function of
// a model: one growing vector of 32-bit words for a small stack machine (the
// instructions of opcode.h). Code names variables only by their index in the
// program's VariableTable; code addresses are absolute word indices. Code is
// appended while a model is built and only read afterwards.
//
// Failure convention: run raises CannotEvaluateExpression for failures of the
// evaluation on a state (the message ends in " at line %d"), Bug for code
// that no compiler emits (unknown opcodes, bad indices).
class Program : public base::Object {
  public:
    // Words of the data stack of one run.
    static constexpr int32_t STACK_SIZE = 1024;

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

    // A listing, one instruction per line: "index: name" and, for push, jmp,
    // jmpz, data and line, the operand. Raises Bug "Unsupported operation" at
    // a word that is no opcode.
    void print(std::ostream& out) const;

  private:
    ObjectHandle<VariableTable> variables;
    std::vector<int32_t> code;
};

using ProgramHandle = ObjectHandle<Program>;

#endif
