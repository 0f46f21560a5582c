/*
 * Keeps the one installed deadlock factory in a file-level pointer, which the getter returns
 * unchanged.
 */
#include "runtime/query/deadlock_formula.h"

namespace {

DeadlockFormulaFactory installedFactory = nullptr;

} // namespace

void setDeadlockFormulaFactory(DeadlockFormulaFactory factory) {
    installedFactory = factory;
}

DeadlockFormulaFactory getDeadlockFormulaFactory() {
    return installedFactory;
}
