/*
 * Lets compiled code stand in as an Expression by running the program from its entry.
 */
#include "runtime/compiler/program_expression.h"

ProgramExpression::ProgramExpression(ProgramHandle code, int32_t start)
    : program(std::move(code)), entry(start) {}

void ProgramExpression::accept(ExpressionVisitor&) const {}

int32_t ProgramExpression::evaluate(PublicState* state) const {
    return program->run(state, entry);
}
