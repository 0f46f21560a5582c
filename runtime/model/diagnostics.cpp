/*
 * Keeps the process-wide diagnostics switch and prints caught evaluation failures only while it is
 * on.
 */
#include "runtime/model/diagnostics.h"

#include "runtime/model/exceptions.h"

#include <iostream>

bool diagnosticsEnabled = false;

void reportEvaluationFailure(const char* prefix, const CannotEvaluateExpression& failure) {
    if (diagnosticsEnabled) {
        std::cerr << prefix << failure.what() << '\n';
    }
}
