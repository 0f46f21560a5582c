#ifndef SERVER_PROTOCOL_MESSAGE_PRINTER_H
#define SERVER_PROTOCOL_MESSAGE_PRINTER_H

#include "modellang/error_collector.h"

#include <iosfwd>
#include <string_view>
#include <vector>

// Writes each entry as a report of five lines: the kind ("error" or
// "warning"), the path, the position as four integers separated by blanks,
// the message, ".". Line feeds inside the path or the message are written as
// blanks, so that every report keeps its five lines.
void printMessages(std::ostream& out, std::string_view kind,
                   const std::vector<ZELK::ErrorEntry>& entries);

// Writes text on one line: line feeds as blanks, then one line feed.
void printOneLine(std::ostream& out, std::string_view text);

#endif
