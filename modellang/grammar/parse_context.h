#ifndef MODELLANG_GRAMMAR_PARSE_CONTEXT_H
#define MODELLANG_GRAMMAR_PARSE_CONTEXT_H

#include "modellang/error_collector.h"
#include "modellang/exceptions.h"
#include "modellang/grammar/semantic_value.h"
#include "modellang/parser_builder.h"
#include "modellang/source_position.h"

#include <cassert>

namespace ZELK {

// The process-wide state of the parse that is running: the rule actions and
// the scanner reach the builder and the collector through it.
struct ParseContext {
    ParserBuilder* builder = nullptr;
    ErrorCollector* collector = nullptr;
    int parameterCount = 0;
    // Position of the most recent syntax error of this parse.
    SourcePosition lastErrorPosition = NO_POSITION;
    bool syntaxErrorSeen = false;
    // Source of the last edge written in full; kept across parses.
    char lastEdgeSource[MAX_NAME_LENGTH + 1] = "";
};

ParseContext& parseContext();

// Enters a syntax error at the current token and remembers its position.
void reportSyntaxError(const char* message);

// Enters the exception's text at the given position; the current token's
// position becomes the last error position.
void reportBuilderException(const TypeException& exception, const SourcePosition& position);

// An error production's message: at the last syntax error of this parse, or
// at the production's own span when none has occurred.
void reportAtErrorPosition(const char* message, const SourcePosition& span);

// Sets the span in the collector and the builder, then makes the call; a
// TypeException it raises is entered as an error at the span.
template <class Call>
void guardedCall(const SourcePosition& span, Call&& call) {
    ParseContext& context = parseContext();
    assert(context.builder != nullptr);
    if (context.collector != nullptr)
        context.collector->setPosition(span);
    context.builder->setPosition(span);
    try {
        call(*context.builder);
    } catch (const TypeException& e) {
        if (context.collector != nullptr) {
            context.collector->setPosition(span);
            context.collector->addError("%s", e.what());
        }
    }
}

} // namespace ZELK

#endif
