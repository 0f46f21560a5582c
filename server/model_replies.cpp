/*
 * Turns build failures into UnsupportedError and composes the reply texts for a refused or an
 * accepted model.
 */
#include "server/model_replies.h"
#include "server/reply_text.h"

#include "runtime/exceptions.h"
#include "server/message_printer.h"
#include "server/model_receiver.h"
#include "server/process_printer.h"

#include <sstream>

void refuseBuildFailures(const std::function<void()>& build) {
    try {
        build();
    } catch (const CannotEvaluateExpression& e) {
        // Caught before RuntimeError, so this type gets the initialiser prefix; both messages go
        // through "%s" as text, not as a format.
        throw UnsupportedError("Cannot evaluate initialiser: %s", e.what());
    } catch (const RuntimeError& e) {
        throw UnsupportedError("%s", e.what());
    }
}

std::string formatModelRefusal(const std::vector<ZELK::ErrorEntry>& warnings,
                               const std::string& message) {
    ReplyText text;
    // The refusal message becomes the only error, with no position and an empty second field.
    printLoadReport(text, {ZELK::ErrorEntry{ZELK::NO_POSITION, "", message}}, warnings);
    text << ".\n";
    return text.str();
}

std::string formatModelAccepted(const std::vector<ZELK::ErrorEntry>& warnings,
                                const ZELK::TimedAutomataSystem& model) {
    ReplyText text;
    printLoadReport(text, {}, warnings);
    printVariableAndClockNames(text);
    printProcesses(text, model);
    text << ".\n";
    return text.str();
}
