/*
 * Collects errors and warnings together with the position and the path text that are current when
 * each one is added. Messages are formatted printf-style into fixed 256-byte buffers. The output
 * operator prints an entry as its message, its path and a line/column span.
 */
#include "modellang/error_collector.h"

#include <cstdarg>
#include <cstdio>
#include <ostream>

namespace ZELK {

void ErrorCollector::setPath(XPath* path) {
    currentPath = path;
    // Each new path starts with no position, so callers set the position after the path.
    currentPosition = NO_POSITION;
}

void ErrorCollector::setPosition(int firstLine, int firstColumn, int lastLine, int lastColumn) {
    currentPosition = SourcePosition{firstLine, firstColumn, lastLine, lastColumn};
}

void ErrorCollector::add(std::vector<ErrorEntry>& list, const char* message) {
    // Every entry takes a copy of the position at the time it is added.
    list.push_back(ErrorEntry{currentPosition, std::string(), std::string()});
    list.back().message = message;
    if (currentPath != nullptr)
        list.back().path = currentPath->pathText();
}

void ErrorCollector::addError(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 255 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    add(errors, text);
}

void ErrorCollector::addWarning(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    add(warnings, text);
}

void ErrorCollector::clear() {
    errors.clear();
    warnings.clear();
}

std::ostream& operator<<(std::ostream& out, const ErrorEntry& entry) {
    const SourcePosition& p = entry.position;
    out << entry.message << " at " << entry.path << " ";
    if (p.lastLine != p.firstLine)
        out << "line " << p.firstLine << " pos " << p.firstColumn << " to line " << p.lastLine
            << " pos " << p.lastColumn - 1;
    else if (p.firstColumn < p.lastColumn - 1)
        out << "line " << p.firstLine << " pos " << p.firstColumn << "-" << p.lastColumn - 1;
    else
        out << "line " << p.firstLine << " pos " << p.firstColumn;
    return out;
}

} // namespace ZELK
