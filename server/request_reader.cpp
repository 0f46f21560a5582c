/*
 * Parses request input: single lines, blocks ended by a "." line, integers and booleans. Unlike
 * the protocol readers, nothing here refuses NUL bytes, and readInt reads only a leading number
 * from the line.
 */
#include "server/request_reader.h"

#include "server/server_exceptions.h"

#include <cctype>
#include <cstdint>
#include <istream>
#include <limits>

std::string readRequestLine(std::istream& in) {
    char buffer[REQUEST_LINE_LIMIT + 1];
    in.getline(buffer, sizeof buffer);
    std::streamsize length = in.gcount();
    // gcount counts the consumed line feed, which getline does not store.
    if (length > 0 && !in.fail() && !in.eof()) {
        --length;
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

bool isEndLine(const std::string& line) {
    return line == ".";
}

int readProtocolChar(std::istream& in) {
    int c = in.get();
    while (c == '\r' && !in.bad() && !in.eof()) {
        c = in.get();
    }
    return c;
}

// A window of three characters slides over the input until it reads line feed, ".", line feed.
// Text is appended to whatever text already holds, and the terminator's first line feed ends it.
bool readBlock(std::istream& in, std::string& text) {
    char window[3];
    for (char& c : window) {
        c = static_cast<char>(readProtocolChar(in));
    }
    if (in.bad() || in.eof()) {
        return false;
    }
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
    return true;
}

int readInt(const std::string& line) {
    std::size_t at = 0;
    // Leading white space is skipped, then at most one sign, and a digit must follow: " -5" gives
    // -5, while "- 5" and "" fail.
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) {
        ++at;
    }
    bool negative = false;
    if (at < line.size() && (line[at] == '+' || line[at] == '-')) {
        negative = line[at] == '-';
        ++at;
    }
    if (at == line.size() || !std::isdigit(static_cast<unsigned char>(line[at]))) {
        throw ProtocolError("Bad integer value");
    }
    // Accumulated as a magnitude; int's negative end is one further away.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    std::uint64_t magnitude = 0;
    // Digits are read up to the first non-digit and the rest of the line is ignored, so "12abc"
    // gives 12. The limit check after each digit keeps the 64-bit magnitude from overflowing.
    for (; at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])); ++at) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(line[at] - '0');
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
