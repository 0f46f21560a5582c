/*
 * Handlers that answer from fixed texts or from a freshly received model and touch no server
 * state; the syntax check's model is dropped when the handler returns.
 */
#include "server/commands/stateless_commands.h"

#include "server/protocol/model_receiver.h"
#include "server/protocol/process_printer.h"
#include "server/protocol/server_texts.h"

#include <ostream>

void handleVersion(std::istream& /*in*/, std::ostream& out) {
    out << "ok\n" << VERSION_BANNER << "\n.\n";
}

void handleGetOptionsInfo(std::istream& /*in*/, std::ostream& out) {
    out << "ok\n" << std::flush;
    out << OPTIONS_DESCRIPTION << '\n' << std::flush;
    out << ".\n" << std::flush;
}

void handleSyntaxCheck(std::istream& in, std::ostream& out) {
    ReceivedModel model = receiveModel(in);
    const ZELK::ErrorCollector& collector = model.collector;
    printLoadReport(out, collector.errorList(), collector.warningList());
    // With errors the report is closed at once and no processes are printed.
    if (collector.hasErrors()) {
        out << ".\n";
        return;
    }
    out << "\n\n";
    printProcesses(out, *model.system);
    out << ".\n";
}
