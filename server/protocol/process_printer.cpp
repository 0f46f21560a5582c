/*
 * Writes the process list of a parsed model and the variable and clock names as protocol lines.
 * printProcesses reads the system it is given, while printVariableAndClockNames reads the global
 * integerVariables and ClockInfo tables, so its output follows whichever model is active.
 */
#include "server/protocol/process_printer.h"

#include "runtime/model/clock_info.h"
#include "runtime/model/variable_info.h"
#include "server/protocol/message_printer.h"

#include <ostream>

void printProcesses(std::ostream& out, const ZELK::TimedAutomataSystem& system) {
    for (const ZELK::ProcessRecord& process : system.processes()) {
        printOneLine(out, process.symbol.getName());
        // A process without a template still gets its template line, left empty, so that every
        // process block starts with the same two lines.
        printOneLine(out, process.templ != nullptr ? process.templ->symbol.getName() : "");
        for (const auto& [parameter, argument] : process.mapping) {
            printOneLine(out, parameter.getName());
            printOneLine(out, argument.toString(false));
        }
        out << ".\n";
    }
}

void printVariableAndClockNames(std::ostream& out) {
    for (const VariableEntry& entry : integerVariables.entries()) {
        out << entry.name << ' ';
    }
    out << '\n';
    for (const ClockEntry& entry : ClockInfo::entries()) {
        if (entry.index != tauClockIndex) {
            out << entry.name << ' ';
        }
    }
    out << '\n';
}
