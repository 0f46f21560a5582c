#ifndef SERVER_PROTOCOL_MODEL_RECEIVER_H
#define SERVER_PROTOCOL_MODEL_RECEIVER_H

#include "modellang/error_collector.h"
#include "modellang/timed_automata_system.h"

#include <iosfwd>
#include <memory>

// A model text read from a request and loaded: the parsed model (filled also
// when loading collected errors) and its errors and warnings.
struct ReceivedModel {
    std::unique_ptr<ZELK::TimedAutomataSystem> system;
    ZELK::ErrorCollector collector;
};

// Reads the XML model block of "newXMLSystem2" and "syntaxCheck" and loads it
// in the new syntax, type-checked when reading found no error. Raises
// ProtocolError "Protocol violation when receiving system" when the input
// ends inside the block.
ReceivedModel receiveModel(std::istream& in);

// Writes "ok", the errors, the warnings and ".": the head of both replies.
void printLoadReport(std::ostream& out, const std::vector<ZELK::ErrorEntry>& errors,
                     const std::vector<ZELK::ErrorEntry>& warnings);

#endif
