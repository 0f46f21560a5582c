#ifndef SERVER_COMMANDS_SERVER_STATE_H
#define SERVER_COMMANDS_SERVER_STATE_H

#include "modellang/timed_automata_system.h"
#include "runtime/state/state_handle.h"
#include "server/checker/checker_options.h"
#include "server/checker/model_checker.h"
#include "server/commands/option_lines.h"
#include "server/commands/state_snapshot.h"
#include "server/protocol/command_table.h"

#include <iosfwd>
#include <memory>
#include <optional>

// What the server keeps between commands: the installed model, the model
// checker built from it and the options (on demand), the start state given
// by "startState", and the options. The handlers of the commands that use
// them are its members. A handler that answers an error has changed none of
// them (a checker dropped or rebuilt on the way is the same checker again,
// without the search it kept for reuse).
class ServerState : public OptionTarget {
  public:
    ServerState();
    // tearDown.
    ~ServerState() override;
    ServerState(const ServerState&) = delete;
    ServerState& operator=(const ServerState&) = delete;

    // Drops the current state, the model checker and the installed model, in
    // that order (a state belongs to the checker's System, the checker reads
    // the model).
    void tearDown();

    // Builds the model checker and the current state when there is none:
    // ProtocolError "No system received" without an installed model; a model
    // the build refuses raises UnsupportedError (refuseBuildFailures), with
    // nothing kept.
    void ensureModelChecker();
    // Drops the current state and the model checker.
    void resetModelChecker();

    // OptionTarget: a change drops the model checker.
    int storedValue(OptionCode code) const override;
    void changeValue(OptionCode code, int value) override;

    // The handlers.
    void handleSetOptions(std::istream& in, std::ostream& out);
    void handleNewXMLSystem2(std::istream& in, std::ostream& out);
    void handleStartState(std::istream& in, std::ostream& out);
    void handleGetInitialState(std::istream& in, std::ostream& out);
    void handleGetTransitions(std::istream& in, std::ostream& out);
    void handleGetSuccessor(std::istream& in, std::ostream& out);
    void handleModelCheck(std::istream& in, std::ostream& out);

    const ZELK::TimedAutomataSystem* getParsedSystem() const { return parsedSystem.get(); }
    ModelChecker* getModelChecker() const { return modelChecker.get(); }
    const GlobalState* getCurrentState() const { return currentState.get(); }
    const CheckerOptions& getOptions() const { return serverOptions; }
    int getZoneFormat() const { return zoneFormat; }

  private:
    // A new checker over the model with the options, and its initial state
    // (which goes first: it belongs to the checker's System).
    struct Built {
        ModelCheckerHandle checker;
        StateHandle initial;
        void clear() {
            initial.reset();
            checker = nullptr;
        }
    };
    Built build(ZELK::TimedAutomataSystem* model) const;

    // Replacing the checker so that a failure changes nothing: the new one is
    // built (which deactivates the kept one) while the kept checker, state
    // and model stay; then either install takes it, or the built one is
    // cleared and restoreKept brings the kept checker back.
    std::optional<StateSnapshot> snapshotCurrent() const;
    // Activates the kept checker again (a new System of the same model) and
    // carries the current state over into it. Should that fail as well, the
    // checker is dropped; the model stays, and the checker is rebuilt from it
    // on demand.
    void restoreKept(const std::optional<StateSnapshot>& current);
    // Drops the current state, the kept checker and, when a model is given,
    // the kept model, in that order, and installs the new ones. Nothing here
    // fails.
    void install(std::unique_ptr<ZELK::TimedAutomataSystem> model, Built built);

    // Declared in teardown order, reversed: the state goes first.
    std::unique_ptr<ZELK::TimedAutomataSystem> parsedSystem;
    ModelCheckerHandle modelChecker;
    StateHandle currentState;
    CheckerOptions serverOptions;
    // The representation as given: codes the checks refuse are kept, so
    // that a repeated one changes nothing.
    int representationCode;
    int zoneFormat = 1;
    bool normaliseOption = false;
    bool storeFlagOption = false;
};

// The eleven commands over the server state.
CommandTable makeServerCommands(ServerState& state);

#endif
