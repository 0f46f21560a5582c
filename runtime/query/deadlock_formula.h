#ifndef RUNTIME_QUERY_DEADLOCK_FORMULA_H
#define RUNTIME_QUERY_DEADLOCK_FORMULA_H

#include "runtime/expressions/tctl_expression.h"

class System;

// Makes the formula of the atom "deadlock" over a system. The deadlock
// predicate belongs to the engine, which the runtime may not use; model
// activation installs the engine's factory here. Without one (null, the
// start-up value) the builder refuses "deadlock" with an UnsupportedError.
using DeadlockFormulaFactory = ObjectHandle<TCTLExpression> (*)(System&);

void setDeadlockFormulaFactory(DeadlockFormulaFactory factory);
DeadlockFormulaFactory getDeadlockFormulaFactory();

#endif
