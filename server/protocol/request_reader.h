#ifndef SERVER_PROTOCOL_REQUEST_READER_H
#define SERVER_PROTOCOL_REQUEST_READER_H

#include <iosfwd>
#include <string>
#include <string_view>

// Readers of the request lines that follow a command line. Failures are
// ProtocolError; reading stops at the failing line and leaves the rest of the
// request in the input.

// The message of every reader that meets a NUL byte: the text after it would
// be lost to the model and query parsers, which read C strings.
extern const char* const NUL_BYTE_MESSAGE;

// Raises ProtocolError NUL_BYTE_MESSAGE when the text holds a NUL byte.
void refuseNulBytes(std::string_view text);

// Request lines hold at most this many characters. A longer line fails the
// input: the reader gets its first REQUEST_LINE_LIMIT characters and every
// later read an empty line.
inline constexpr std::size_t REQUEST_LINE_LIMIT = 98;

// One request line without its line feed; nothing is trimmed (a carriage
// return stays). A line holding a NUL byte is consumed and refused
// (refuseNulBytes).
std::string readRequestLine(std::istream& in);

// Whether the line is exactly ".".
bool isEndLine(const std::string& line);

// The next character that is not a carriage return.
int readProtocolChar(std::istream& in);

// Appends to text everything up to a line "." that follows a line feed (the
// first line may be "." and is then text), ending with the line feed before
// it; carriage returns are dropped. False when the input ends first. A
// complete block holding a NUL byte is consumed whole and refused
// (refuseNulBytes), so that its lines are not read as commands.
bool readBlock(std::istream& in, std::string& text);

// The decimal integer the whole line spells: one optional sign, then digits
// and nothing else (no blank, no carriage return, no fraction or exponent).
// "Bad integer value" for any other line and for a value outside int.
int readInt(const std::string& line);

// "0"/"F" false, "1"/"T" true, by the first character only; else
// "Protocol violation: T, F, 0 or 1 expected".
bool readBool(char first);

#endif
