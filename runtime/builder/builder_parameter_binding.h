#ifndef RUNTIME_BUILDER_BUILDER_PARAMETER_BINDING_H
#define RUNTIME_BUILDER_BUILDER_PARAMETER_BINDING_H

#include "modellang/symbol.h"
#include "modellang/system_records.h"
#include "modellang/valuation.h"

// Which template parameters of a process may be replaced by their arguments
// when the builder analyses the process's expressions (index ranges, clock
// sets, channel ids, bound ranges).
//
// A value parameter is also a variable of the process: an edge update, a
// template function or a call that passes it to a reference parameter may
// assign it. Only parameters whose value never changes are bound: constant
// and reference parameters, and value parameters that nothing assigns. An
// assigned one keeps its declared range.

// The symbols that the template's edges and functions may assign.
ZELK::SymbolSet templateChanges(const ZELK::TemplateRecord& templ);

// The part of the instance's mapping that is safe to bind.
ZELK::Valuation fixedParameterBindings(const ZELK::ProcessRecord& process);

#endif
