/*
 * Runs the generated parser over a string or a file, for one model part or for queries. Each entry
 * point creates a scanner buffer owned by BufferGuard, sets the syntax mask and queues the part's
 * start token. ParseBinding then binds the builder and collector to the shared context, the
 * scanner position is reset and zelk_parse runs. Both guards undo their work on return and on an
 * exception from a builder call.
 */
#include "modellang/grammar/parser.h"

#include "modellang/grammar/keyword_table.h"
#include "modellang/grammar/parse_context.h"
#include "modellang/grammar/scanner.h"

#include "grammar.hpp"

#include <cassert>
#include <ostream>

namespace ZELK {

namespace {

// Indexed by ModelPart; the old-syntax table reuses the new tokens for the system line,
// synchronisations, expressions and queries.
constexpr int NEW_START_TOKENS[] = {
    T_NEW,        T_NEW_DECLARATION, T_NEW_LOCAL_DECL, T_NEW_INST,
    T_NEW_SYSTEM, T_NEW_PARAMETERS,  T_NEW_INVARIANT,  T_NEW_GUARD,
    T_NEW_SYNC,   T_NEW_ASSIGN,      T_EXPRESSION,     T_PROPERTY,
};

constexpr int OLD_START_TOKENS[] = {
    T_OLD,        T_OLD_DECLARATION, T_OLD_LOCAL_DECL, T_OLD_INST,
    T_NEW_SYSTEM, T_OLD_PARAMETERS,  T_OLD_INVARIANT,  T_OLD_GUARD,
    T_NEW_SYNC,   T_OLD_ASSIGN,      T_EXPRESSION,     T_PROPERTY,
};

constexpr int PART_COUNT = sizeof NEW_START_TOKENS / sizeof NEW_START_TOKENS[0];

// Binds builder and collector to the parse for its duration; they are
// forgotten on every exit.
class ParseBinding {
  public:
    ParseBinding(ParserBuilder* builder, ErrorCollector* collector) {
        ParseContext& context = parseContext();
        context.builder = builder;
        context.collector = collector;
        // Error state is reset for each parse; runModelParser resets parameterCount, and
        // lastEdgeSource is never reset.
        context.lastErrorPosition = NO_POSITION;
        context.syntaxErrorSeen = false;
        builder->setErrorCollector(collector);
    }
    ~ParseBinding() {
        ParseContext& context = parseContext();
        context.builder = nullptr;
        context.collector = nullptr;
    }
    ParseBinding(const ParseBinding&) = delete;
    ParseBinding& operator=(const ParseBinding&) = delete;
};

// Owns a scanner buffer and deletes it on every exit.
class BufferGuard {
  public:
    explicit BufferGuard(ScannerBuffer buffer) : buffer(buffer) {}
    ~BufferGuard() { deleteBuffer(buffer); }
    BufferGuard(const BufferGuard&) = delete;
    BufferGuard& operator=(const BufferGuard&) = delete;

  private:
    ScannerBuffer buffer;
};

ScannerBuffer makeFileBuffer(std::FILE* file) {
    ScannerBuffer buffer = createFileBuffer(file, FILE_BUFFER_SIZE);
    switchToBuffer(buffer);
    return buffer;
}

} // namespace

int selectStartToken(int part, bool newSyntax) {
    // Nothing is queued for an out-of-range part, so callers clear the pending token first.
    if (part < 0 || part >= PART_COUNT)
        return 0;
    int token = newSyntax ? NEW_START_TOKENS[part] : OLD_START_TOKENS[part];
    setPendingStartToken(token);
    return token;
}

int runModelParser(ParserBuilder* builder, ErrorCollector* collector, bool newSyntax, int part) {
    assert(builder != nullptr);
    setSyntaxMask(newSyntax ? SYNTAX_MASK_NEW : SYNTAX_MASK_OLD);
    // Clears any leftover start token, so an invalid part runs the parser without one.
    setPendingStartToken(0);
    selectStartToken(part, newSyntax);
    ParseBinding binding(builder, collector);
    resetScannerPosition();
    parseContext().parameterCount = 0;
    if (zelk_parse() != 0)
        return -1;
    // Read before the binding's destructor runs; it stays 0 unless the parse set it.
    return parseContext().parameterCount;
}

int runPropertyParser(ParserBuilder* builder, ErrorCollector* collector) {
    assert(builder != nullptr);
    setSyntaxMask(SYNTAX_MASK_PROPERTY);
    setPendingStartToken(0);
    // Both tables hold T_PROPERTY at this index, so the syntax flag has no effect.
    selectStartToken(PART_PROPERTIES, false);
    ParseBinding binding(builder, collector);
    resetScannerPosition();
    return zelk_parse() != 0 ? -1 : 0;
}

int parseModelText(const char* text, ParserBuilder* builder, ErrorCollector* collector,
                   bool newSyntax, int part) {
    // The guard is built before the binding inside runModelParser, so the buffer is deleted only
    // after the context is unbound.
    BufferGuard guard(scanString(text));
    return runModelParser(builder, collector, newSyntax, part);
}

int parseModelFile(std::FILE* file, ParserBuilder* builder, ErrorCollector* collector,
                   bool newSyntax) {
    BufferGuard guard(makeFileBuffer(file));
    return runModelParser(builder, collector, newSyntax, PART_MODEL);
}

int parsePropertyText(const char* text, ParserBuilder* builder, ErrorCollector* collector) {
    BufferGuard guard(scanString(text));
    return runPropertyParser(builder, collector);
}

int parsePropertyFile(std::FILE* file, ParserBuilder* builder, ErrorCollector* collector) {
    BufferGuard guard(makeFileBuffer(file));
    return runPropertyParser(builder, collector);
}

void printSourcePosition(std::ostream& out, const SourcePosition& position) {
    const SourcePosition& p = position;
    // lastColumn is one past the end: 3.5 to 3.9 prints 3.5-8, 3.5 to 3.6 prints 3.5, and 2.4 to
    // 5.3 prints 2.4-5.2.
    int endColumn = p.lastColumn - 1;
    if (p.firstLine != p.lastLine)
        out << p.firstLine << '.' << p.firstColumn << '-' << p.lastLine << '.' << endColumn;
    else if (p.firstColumn < endColumn)
        out << p.firstLine << '.' << p.firstColumn << '-' << endColumn;
    else
        out << p.firstLine << '.' << p.firstColumn;
}

} // namespace ZELK
