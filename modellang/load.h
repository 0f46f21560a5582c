#ifndef MODELLANG_LOAD_H
#define MODELLANG_LOAD_H

#include "modellang/error_collector.h"
#include "modellang/expr.h"
#include "modellang/parser_builder.h"
#include "modellang/timed_automata_system.h"

#include <cstdio>
#include <functional>

namespace ZELK {

// The load-and-check entry points. Each reads its input into the caller's
// system with a SystemBuilder, type-checks the system when reading entered no
// error, and answers whether the collector then holds no error. The system is
// filled in place, also when the answer is false. Faults, and exceptions that
// reading or checking raise, are entered in the collector; only an allocation
// failure leaves the call. The collector's path is cleared on return.

// The loader the others share: builds with a SystemBuilder through the given
// reading step, then checks and answers as above.
bool loadWithReader(ErrorCollector* collector, TimedAutomataSystem* system,
                    const std::function<void(ParserBuilder&)>& read);

// An XML model document, NUL-terminated.
bool loadXmlModelText(const char* text, ErrorCollector* collector, TimedAutomataSystem* system,
                      bool newSyntax);
// The name of a file holding an XML model document.
bool loadXmlModelFile(const char* filename, ErrorCollector* collector, TimedAutomataSystem* system,
                      bool newSyntax);
// A whole model in the textual model language.
bool loadModelText(const char* text, ErrorCollector* collector, TimedAutomataSystem* system,
                   bool newSyntax);
// An open file holding a whole model in the textual model language.
bool loadModelFile(std::FILE* file, ErrorCollector* collector, TimedAutomataSystem* system,
                   bool newSyntax);

// Reads one expression in the scope of the system's global declarations and
// types it when reading entered no error. The empty expression when the
// parse left none.
ExprNode loadExpressionText(const char* text, ErrorCollector* collector,
                            TimedAutomataSystem* system, bool newSyntax);

} // namespace ZELK

#endif
