#ifndef MODELLANG_GRAMMAR_SCANNER_H
#define MODELLANG_GRAMMAR_SCANNER_H

#include "modellang/grammar/semantic_value.h"
#include "modellang/source_position.h"

#include <cstdio>

// The generated scanner's buffer record.
struct yy_buffer_state;

namespace ZELK {

// An input buffer of the scanner.
using ScannerBuffer = yy_buffer_state*;

// Size of the text block of a file buffer made by the parse entry points.
inline constexpr int FILE_BUFFER_SIZE = 16384;

// The syntax mask decides which words are keywords, whether newlines are
// tokens (queries) and whether "=<" and "=>" are accepted (old syntax).
void setSyntaxMask(int mask);
int getSyntaxMask();

// A start token is handed out once by readToken before the first real token.
void setPendingStartToken(int token);

// Resets the scanner position to line 1, column 1.
void resetScannerPosition();

// The position of the token scanned last.
const SourcePosition& currentTokenPosition();

// The next token of the current buffer; names and numbers go to value.
int scanToken(SemanticValue& value);

// The parser's token source: the pending start token, else scanToken. The
// token's value and position are written to the given places.
int readToken(SemanticValue& value, SourcePosition& position);

// Buffers. Each new buffer is made current. Failures of the scanner's
// machinery are raised as TypeException.
ScannerBuffer scanString(const char* text);
ScannerBuffer createFileBuffer(std::FILE* file, int size);
void switchToBuffer(ScannerBuffer buffer);
void deleteBuffer(ScannerBuffer buffer);

} // namespace ZELK

#endif
