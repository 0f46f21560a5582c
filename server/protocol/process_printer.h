#ifndef SERVER_PROTOCOL_PROCESS_PRINTER_H
#define SERVER_PROTOCOL_PROCESS_PRINTER_H

#include "modellang/timed_automata_system.h"

#include <iosfwd>

// Writes the processes of a parsed model in system-line order: per process its
// name, its template's name, then for each parameter binding the parameter's
// name and the argument's text, each on a line, and ".".
void printProcesses(std::ostream& out, const ZELK::TimedAutomataSystem& system);

// Writes the names of the active model's integer variables on one line and
// those of its clocks (the reference clock "t(0)" first, "#tau" left out) on
// the next, each name followed by a blank.
void printVariableAndClockNames(std::ostream& out);

#endif
