/*
 * Keeps one shared record of the running parse and enters errors into its collector. It also
 * records where the last error fell, so later error productions can be placed at that syntax
 * error.
 */
#include "modellang/grammar/parse_context.h"

#include "modellang/grammar/scanner.h"

namespace ZELK {

// A function-local static, so every parse shares one record and fields such as lastEdgeSource
// survive between parses.
ParseContext& parseContext() {
    static ParseContext context;
    return context;
}

void reportSyntaxError(const char* message) {
    ParseContext& context = parseContext();
    const SourcePosition& position = currentTokenPosition();
    if (context.collector != nullptr) {
        context.collector->setPosition(position);
        context.collector->addError("%s", message);
    }
    context.lastErrorPosition = position;
    context.syntaxErrorSeen = true;
}

void reportBuilderException(const TypeException& exception, const SourcePosition& position) {
    ParseContext& context = parseContext();
    if (context.collector != nullptr) {
        context.collector->setPosition(position);
        context.collector->addError("%s", exception.what());
    }
    // Unlike reportSyntaxError, this leaves syntaxErrorSeen unchanged.
    context.lastErrorPosition = currentTokenPosition();
}

void reportAtErrorPosition(const char* message, const SourcePosition& span) {
    const ParseContext& context = parseContext();
    SourcePosition position = context.syntaxErrorSeen ? context.lastErrorPosition : span;
    reportBuilderException(TypeException("%s", message), position);
}

} // namespace ZELK
