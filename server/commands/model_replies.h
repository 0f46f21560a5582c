#ifndef SERVER_COMMANDS_MODEL_REPLIES_H
#define SERVER_COMMANDS_MODEL_REPLIES_H

#include "modellang/error_collector.h"
#include "modellang/timed_automata_system.h"
#include "runtime/model/exceptions.h"

#include <functional>
#include <string>
#include <vector>

// Runs the build of a model's runtime form (model activation) and turns what
// it raises on a model that loaded cleanly into refusals: a
// CannotEvaluateExpression (an initialiser) becomes UnsupportedError "Cannot
// evaluate initialiser: " + its message, a RuntimeError (a limit of the clock
// or location tables) UnsupportedError with its text. Everything else passes
// unchanged.
void refuseBuildFailures(const std::function<void()>& build);

// The whole reply of "newXMLSystem2" when the build refused the model: "ok",
// one error report, the warnings, ".", ".". Nothing is installed. The report
// names the refused declaration's path and position (DeclarationRefusal),
// else it has an empty path and position "-1 -1 -1 -1"; then the message.
std::string formatModelRefusal(const std::vector<ZELK::ErrorEntry>& warnings,
                               const UnsupportedError& refusal);

// The whole reply of "newXMLSystem2" for an installed model, whose runtime
// tables are the active ones: "ok", the warnings, ".", the integer variable
// names, the clock names, the processes, ".".
std::string formatModelAccepted(const std::vector<ZELK::ErrorEntry>& warnings,
                                const ZELK::TimedAutomataSystem& model);

#endif
