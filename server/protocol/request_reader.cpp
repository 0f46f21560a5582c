/*
 * Parses request input: single lines, blocks ended by a "." line, integers and booleans. Lines and
 * blocks pass through refuseNulBytes only after they are fully consumed, so the input stays
 * aligned on the next request line.
 */
#include "server/protocol/request_reader.h"

#include "server/protocol/server_exceptions.h"

#include <cstdint>
#include <istream>
#include <limits>

const char* const NUL_BYTE_MESSAGE = "NUL byte in request";

void refuseNulBytes(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        // Passing the text through "%s" keeps it from being read as a format.
        throw ProtocolError("%s", NUL_BYTE_MESSAGE);
    }
}

std::string readRequestLine(std::istream& in) {
    char buffer[REQUEST_LINE_LIMIT + 1];
    in.getline(buffer, sizeof buffer);
    std::streamsize length = in.gcount();
    // gcount counts the consumed line feed, which getline does not store.
    if (length > 0 && !in.fail() && !in.eof()) {
        --length;
    }
    std::string line(buffer, static_cast<std::size_t>(length));
    refuseNulBytes(line);
    return line;
}

bool isEndLine(const std::string& line) {
    return line == ".";
}

int readProtocolChar(std::istream& in) {
    int c = in.get();
    // The loop stops on bad or eof, so an ending stream returns EOF instead of looping.
    while (c == '\r' && !in.bad() && !in.eof()) {
        c = in.get();
    }
    return c;
}

bool readBlock(std::istream& in, std::string& text) {
    // Only the text this call appends is checked for NUL bytes; what text held before is not
    // checked.
    const std::size_t start = text.size();
    char window[3];
    for (char& c : window) {
        c = static_cast<char>(readProtocolChar(in));
    }
    if (in.bad() || in.eof()) {
        return false;
    }
    // For example, "a\n.\n" fills the window with a, \n and . and pushes a; then \n, . and \n
    // stops the loop, and the terminator's first line feed is pushed, giving "a\n".
    while (!(window[0] == '\n' && window[1] == '.' && window[2] == '\n')) {
        text.push_back(window[0]);
        window[0] = window[1];
        window[1] = window[2];
        window[2] = static_cast<char>(readProtocolChar(in));
        if (in.bad() || in.eof()) {
            return false;
        }
    }
    text.push_back('\n');
    refuseNulBytes(std::string_view(text).substr(start));
    return true;
}

int readInt(const std::string& line) {
    std::size_t at = 0;
    bool negative = false;
    if (at < line.size() && (line[at] == '+' || line[at] == '-')) {
        negative = line[at] == '-';
        ++at;
    }
    if (at == line.size()) {
        throw ProtocolError("Bad integer value");
    }
    // Accumulated as a magnitude; int's negative end is one further away.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    std::uint64_t magnitude = 0;
    for (; at < line.size(); ++at) {
        if (line[at] < '0' || line[at] > '9') {
            throw ProtocolError("Bad integer value");
        }
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(line[at] - '0');
        // The check runs after each digit, so magnitude stays below ten times the limit and cannot
        // overflow: "-2147483648" passes against 2^31, while "2147483648" fails against 2^31 - 1.
        if (magnitude > limit) {
            throw ProtocolError("Bad integer value");
        }
    }
    return negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude))
                    : static_cast<int>(magnitude);
}

bool readBool(char first) {
    switch (first) {
    case '0':
    case 'F':
        return false;
    case '1':
    case 'T':
        return true;
    default:
        throw ProtocolError("Protocol violation: T, F, 0 or 1 expected");
    }
}
