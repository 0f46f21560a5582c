/*
 * Writes error and warning reports in the protocol's line format. printOneLine keeps each
 * free-text field on a single line, so every report keeps a fixed number of lines.
 */
#include "server/protocol/message_printer.h"

#include <ostream>

void printOneLine(std::ostream& out, std::string_view text) {
    for (char c : text) {
        // Only line feeds are replaced; carriage returns and every other character pass through
        // unchanged.
        out.put(c == '\n' ? ' ' : c);
    }
    out.put('\n');
}

void printMessages(std::ostream& out, std::string_view kind,
                   const std::vector<ZELK::ErrorEntry>& entries) {
    for (const ZELK::ErrorEntry& entry : entries) {
        out << kind << '\n';
        printOneLine(out, entry.path);
        const ZELK::SourcePosition& at = entry.position;
        out << at.firstLine << ' ' << at.firstColumn << ' ' << at.lastLine << ' ' << at.lastColumn
            << '\n';
        printOneLine(out, entry.message);
        out << ".\n";
    }
}
