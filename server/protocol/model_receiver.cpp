/*
 * Reads a model block from the request, loads it into a freshly made system, and writes the report
 * head that both model commands send.
 */
#include "server/protocol/model_receiver.h"

#include "modellang/load.h"
#include "server/protocol/message_printer.h"
#include "server/protocol/request_reader.h"
#include "server/protocol/server_exceptions.h"

#include <ostream>
#include <string>

ReceivedModel receiveModel(std::istream& in) {
    std::string text;
    if (!readBlock(in, text)) {
        throw ProtocolError("Protocol violation when receiving system");
    }
    ReceivedModel model;
    model.system = std::make_unique<ZELK::TimedAutomataSystem>();
    // The system is filled through a raw pointer while model keeps ownership; the problems found
    // while loading land in model.collector.
    ZELK::loadXmlModelText(text.c_str(), &model.collector, model.system.get(), true);
    return model;
}

void printLoadReport(std::ostream& out, const std::vector<ZELK::ErrorEntry>& errors,
                     const std::vector<ZELK::ErrorEntry>& warnings) {
    // "ok" is written whatever the lists hold; a faulty model shows only through the reports that
    // follow.
    out << "ok\n";
    printMessages(out, "error", errors);
    printMessages(out, "warning", warnings);
    out << ".\n";
}
