/*
 * Turns the outcome of a model build into protocol text. refuseBuildFailures narrows two kinds of
 * build exception into UnsupportedError. Each formatter writes the whole reply, refused or
 * accepted, through printLoadReport and closes it with ".".
 */
#include "server/commands/model_replies.h"
#include "server/protocol/reply_text.h"

#include "runtime/builder/builder_failure.h"
#include "runtime/model/exceptions.h"
#include "server/protocol/message_printer.h"
#include "server/protocol/model_receiver.h"
#include "server/protocol/process_printer.h"

#include <sstream>

void refuseBuildFailures(const std::function<void()>& build) {
    try {
        build();
    } catch (const CannotEvaluateExpression& e) {
        throw UnsupportedError("Cannot evaluate initialiser: %s", e.what());
    } catch (const RuntimeError& e) {
        throw UnsupportedError("%s", e.what());
    }
}

std::string formatModelRefusal(const std::vector<ZELK::ErrorEntry>& warnings,
                               const UnsupportedError& refusal) {
    // By default the entry has no position and an empty path, and carries only the refusal
    // message.
    ZELK::ErrorEntry entry{ZELK::NO_POSITION, "", refusal.what()};
    // Only a DeclarationRefusal carries a place in the model; any other refusal keeps NO_POSITION.
    if (const auto* declaration = dynamic_cast<const DeclarationRefusal*>(&refusal)) {
        entry.position = declaration->getPosition();
        entry.path = declaration->getPath();
    }
    ReplyText text;
    printLoadReport(text, {entry}, warnings);
    text << ".\n";
    return text.str();
}

std::string formatModelAccepted(const std::vector<ZELK::ErrorEntry>& warnings,
                                const ZELK::TimedAutomataSystem& model) {
    ReplyText text;
    printLoadReport(text, {}, warnings);
    // The names come from the process-wide tables, so this model's runtime form must be the active
    // one.
    printVariableAndClockNames(text);
    printProcesses(text, model);
    text << ".\n";
    return text.str();
}
