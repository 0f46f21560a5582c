#ifndef MODELLANG_GRAMMAR_PARSER_H
#define MODELLANG_GRAMMAR_PARSER_H

#include "modellang/error_collector.h"
#include "modellang/parser_builder.h"
#include "modellang/source_position.h"

#include <cstdio>
#include <iosfwd>

namespace ZELK {

// The parts of a model that can be parsed on their own, and queries.
enum ModelPart : int {
    PART_MODEL = 0,
    PART_DECLARATIONS = 1,
    PART_LOCAL_DECLARATIONS = 2,
    PART_INSTANTIATIONS = 3,
    PART_SYSTEM = 4,
    PART_PARAMETERS = 5,
    PART_INVARIANT = 6,
    PART_GUARD = 7,
    PART_SYNC = 8,
    PART_UPDATE = 9,
    PART_EXPRESSION = 10,
    PART_PROPERTIES = 11,
};

// Queues the start token of a part and answers it; 0 (nothing queued) for a
// part number without one.
int selectStartToken(int part, bool newSyntax);

// Parses a model part from the current scanner buffer. Answers -1 when the
// parse failed (aborted or overflowed), else the parameter count of a
// parameter list (0 for the other parts). Syntax errors the parse recovered
// from are only in the collector.
int runModelParser(ParserBuilder* builder, ErrorCollector* collector, bool newSyntax, int part);

// Parses queries from the current scanner buffer: 0, or -1 when it failed.
int runPropertyParser(ParserBuilder* builder, ErrorCollector* collector);

// The same over a copy of a text or over an open file. The scanner buffer is
// deleted on every exit, also when a builder call raises.
int parseModelText(const char* text, ParserBuilder* builder, ErrorCollector* collector,
                   bool newSyntax, int part);
int parseModelFile(std::FILE* file, ParserBuilder* builder, ErrorCollector* collector,
                   bool newSyntax);
int parsePropertyText(const char* text, ParserBuilder* builder, ErrorCollector* collector);
int parsePropertyFile(std::FILE* file, ParserBuilder* builder, ErrorCollector* collector);

// Writes «L.C», «L.C1-C2» or «L1.C1-L2.C2» (end column inclusive).
void printSourcePosition(std::ostream& out, const SourcePosition& position);

} // namespace ZELK

#endif
