#ifndef RUNTIME_COMPILER_PROGRAM_EXPRESSION_H
#define RUNTIME_COMPILER_PROGRAM_EXPRESSION_H

#include "runtime/compiler/program.h"
#include "runtime/expressions/expression.h"

#include <cstdint>

// Compiled code used as an Expression: evaluating it runs the program from
// its entry on the state. A visitor sees nothing inside.
class ProgramExpression : public Expression {
  public:
    ProgramExpression(ProgramHandle program, int32_t entry);

    void accept(ExpressionVisitor& visitor) const override;
    int32_t evaluate(PublicState* state) const override;

    const ProgramHandle& getProgram() const { return program; }
    int32_t getEntry() const { return entry; }

  private:
    ProgramHandle program;
    int32_t entry;
};

using ProgramExpressionHandle = ObjectHandle<ProgramExpression>;

#endif
