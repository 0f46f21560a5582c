#ifndef RUNTIME_MODEL_DIAGNOSTICS_H
#define RUNTIME_MODEL_DIAGNOSTICS_H

class CannotEvaluateExpression;

// Whether a caught evaluation failure is reported on standard error; false at
// start, written when a model checker is made.
extern bool diagnosticsEnabled;

// When diagnosticsEnabled is set, writes prefix, the failure's message and a
// newline to standard error; otherwise nothing. Prefixes in use:
// "Cannot evaluate guard: ", "Cannot evaluate synchronisation: ",
// "Cannot evaluate invariant: ", "Cannot evaluate property: ",
// "Cannot evaluate expression: ", "State discarded: ".
void reportEvaluationFailure(const char* prefix, const CannotEvaluateExpression& failure);

#endif
