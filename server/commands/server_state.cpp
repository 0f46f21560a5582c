/*
 * Holds one session's state: the options, the last parsed model, a ModelChecker built on demand,
 * and the current state. It implements the protocol commands over them. The checker is built from
 * parsedSystem with the current options, and any option change drops it. Commands that replace the
 * model or the start state build a complete new checker before installing anything. If that fails,
 * restoreKept gives the previous checker a fresh current state, because a failed build can leave
 * that checker inactive and its System is made again when it activates. makeServerCommands binds
 * each command name to its handler.
 */
#include "server/commands/server_state.h"
#include "server/protocol/reply_text.h"

#include "engine/trace/one_step_trace.h"
#include "runtime/model/exceptions.h"
#include "server/checker/job.h"
#include "server/checker/property_builder.h"
#include "server/commands/model_replies.h"
#include "server/commands/simulation_replies.h"
#include "server/commands/stateless_commands.h"
#include "server/protocol/model_receiver.h"
#include "server/protocol/option_codes.h"
#include "server/protocol/server_exceptions.h"
#include "server/protocol/state_printer.h"
#include "server/protocol/state_reader.h"

#include <ostream>
#include <sstream>

namespace {

// The same code seeds both the options and representationCode, so storedValue reports what
// initialOptions set.
constexpr int INITIAL_REPRESENTATION = 1;

CheckerOptions initialOptions() {
    CheckerOptions options;
    RepresentationCode representation = representationFromCode(INITIAL_REPRESENTATION);
    options.representation = representation.representation;
    options.passedMode = representation.passedMode;
    options.order = SearchOrder::BreadthFirst;
    options.trace = TraceKind::None;
    options.reduction = ReductionMode::Conservative;
    options.passedSize = 1 << 27;
    options.diagnostics = false;
    options.reuse = false;
    options.progress = false;
    options.sweepLine = false;
    options.extrapolation = Extrapolation::Automatic;
    return options;
}

// The transitions' states until they are handed on.
struct HeldTransitions {
    std::vector<TivaneSystem::Pair> pairs;
    bool handedOn = false;
    ~HeldTransitions() {
        if (!handedOn) {
            for (TivaneSystem::Pair& pair : pairs) {
                pair.first->giveBack();
            }
        }
    }
};

} // namespace

ServerState::ServerState()
    : serverOptions(initialOptions()), representationCode(INITIAL_REPRESENTATION) {}

ServerState::~ServerState() {
    // main also calls tearDown before static destruction, so this second call finds everything
    // already reset.
    tearDown();
}

void ServerState::tearDown() {
    // The checker goes before parsedSystem, since the model a checker was built over must outlive
    // it.
    resetModelChecker();
    parsedSystem.reset();
}

ServerState::Built ServerState::build(ZELK::TimedAutomataSystem* model) const {
    Built built;
    // Build failures reach the caller as refusals. On failure, built keeps whatever was made so
    // far, and the callers clear it.
    refuseBuildFailures([&] {
        built.checker = new ModelChecker(model, serverOptions);
        // Making the initial state here means an initialiser that cannot be evaluated refuses the
        // model at build time, not at a later command.
        built.initial.reset(built.checker->getInitialState());
    });
    return built;
}

void ServerState::ensureModelChecker() {
    // The checker is kept until an option change, a new model or a new start state replaces or
    // drops it.
    if (modelChecker) {
        return;
    }
    if (!parsedSystem) {
        throw ProtocolError("No system received");
    }
    Built built = build(parsedSystem.get());
    modelChecker = std::move(built.checker);
    currentState = std::move(built.initial);
}

void ServerState::resetModelChecker() {
    // The state goes first, while the checker whose System it came from still exists.
    currentState.reset();
    modelChecker.drop();
}

int ServerState::storedValue(OptionCode code) const {
    switch (code) {
    case OptionCode::Order:
        return optionCode(serverOptions.order);
    case OptionCode::Reduction:
        return optionCode(serverOptions.reduction);
    case OptionCode::Representation:
        return representationCode;
    case OptionCode::Reuse:
        return serverOptions.reuse ? 1 : 0;
    case OptionCode::Trace:
        return optionCode(serverOptions.trace);
    case OptionCode::Normalise:
        return normaliseOption ? 1 : 0;
    case OptionCode::ZoneFormat:
        return zoneFormat;
    case OptionCode::StoreFlag:
        return storeFlagOption ? 1 : 0;
    }
    return 0;
}

void ServerState::changeValue(OptionCode code, int value) {
    // Every change drops the checker and the current state, so the next command rebuilds them with
    // the new options.
    resetModelChecker();
    switch (code) {
    case OptionCode::Order:
        serverOptions.order = searchOrderFromCode(value);
        break;
    case OptionCode::Reduction:
        serverOptions.reduction = reductionFromCode(value);
        break;
    case OptionCode::Representation: {
        RepresentationCode representation = representationFromCode(value);
        serverOptions.representation = representation.representation;
        serverOptions.passedMode = representation.passedMode;
        // The raw number is kept because storedValue reports it back as given.
        representationCode = value;
        break;
    }
    case OptionCode::Reuse:
        serverOptions.reuse = value != 0;
        break;
    case OptionCode::Trace:
        serverOptions.trace = traceFromCode(value);
        break;
    case OptionCode::Normalise:
        normaliseOption = value != 0;
        break;
    case OptionCode::ZoneFormat:
        zoneFormat = value;
        break;
    case OptionCode::StoreFlag:
        storeFlagOption = value != 0;
        break;
    }
}

void ServerState::handleSetOptions(std::istream& in, std::ostream& out) {
    applyOptionLines(in, *this);
    // The reply is "ok" even when every line was skipped or unchanged; a failing line throws
    // before any reply is written.
    out << "ok\n.\n";
}

// Taken before a build, so restoreKept can lay the state into the old checker's next System.
std::optional<StateSnapshot> ServerState::snapshotCurrent() const {
    if (!currentState) {
        return std::nullopt;
    }
    return StateSnapshot(currentState.get());
}

void ServerState::restoreKept(const std::optional<StateSnapshot>& current) {
    // There is nothing to do without a checker, or when the failure came before a new build took
    // over the tables and the checker is still active.
    if (!modelChecker || modelChecker->isActive()) {
        return;
    }
    // The old state goes back to the old System, which the deactivated
    // checker still holds; activating it again makes a new System.
    currentState.reset();
    try {
        StateHandle state(modelChecker->newState());
        // Falls back to the initial state when there was no current state or the snapshot does not
        // fit the new System.
        if (!current || !current->restoreInto(state.get())) {
            state.reset(modelChecker->getInitialState());
        }
        currentState = std::move(state);
    } catch (...) {
        // Any failure leaves no checker at all, so the next command builds one from parsedSystem.
        resetModelChecker();
    }
}

void ServerState::install(std::unique_ptr<ZELK::TimedAutomataSystem> model, Built built) {
    // The old state goes before the checker it belongs to is replaced. A null model, as from
    // startState, keeps parsedSystem.
    currentState.reset();
    modelChecker = std::move(built.checker);
    if (model) {
        parsedSystem = std::move(model);
    }
    currentState = std::move(built.initial);
}

void ServerState::handleNewXMLSystem2(std::istream& in, std::ostream& out) {
    ReceivedModel model = receiveModel(in);
    const ZELK::ErrorCollector& collector = model.collector;
    // On parse errors the reply is the load report and "."; the installed model, checker and state
    // are left as they were.
    if (collector.hasErrors()) {
        printLoadReport(out, collector.errorList(), collector.warningList());
        out << ".\n";
        return;
    }
    // The whole reply is made before anything is installed: a model the
    // build refuses is reported as an error of the model, and on any failure
    // the installed model, checker and state stay.
    const std::optional<StateSnapshot> current = snapshotCurrent();
    Built built;
    std::string reply;
    try {
        built = build(model.system.get());
        // The reply is made right after the build, while the new checker's tables are active, as
        // formatModelAccepted needs.
        reply = formatModelAccepted(collector.warningList(), *model.system);
    } catch (const UnsupportedError& e) {
        built.clear();
        restoreKept(current);
        out << formatModelRefusal(collector.warningList(), e);
        return;
    } catch (...) {
        built.clear();
        restoreKept(current);
        throw;
    }
    install(std::move(model.system), std::move(built));
    out << reply;
}

void ServerState::handleStartState(std::istream& in, std::ostream& out) {
    ensureModelChecker();
    StateHandle given(modelChecker->newState());
    // The state is read with the current checker's layout and snapshotted. It is then given back
    // before the rebuild takes over the tables.
    readState(in, given.get());
    const StateSnapshot read(given.get());
    given.reset();
    // The state read goes to a checker rebuilt from scratch, installed only
    // when everything succeeded.
    const std::optional<StateSnapshot> current = snapshotCurrent();
    Built built;
    try {
        built = build(parsedSystem.get());
        StateHandle state(built.checker->newState());
        if (!read.restoreInto(state.get())) {
            // A rebuild of the same model is expected to accept the snapshot; a mismatch throws
            // Bug.
            throw Bug("A rebuilt model lays its states out differently");
        }
        // The started state takes the new initial state's trace index, not the one read.
        state->traceIndex = built.initial->traceIndex;
        built.initial = std::move(state);
    } catch (...) {
        built.clear();
        restoreKept(current);
        throw;
    }
    install(nullptr, std::move(built));
    out << "ok\n.\n";
}

void ServerState::handleGetInitialState(std::istream& /*in*/, std::ostream& out) {
    ensureModelChecker();
    out << "ok\n";
    // Each call replies with a new copy of the initial state; currentState is neither used nor
    // changed.
    StateHandle state(modelChecker->getInitialState());
    out << formatInitialState(state.get(), zoneFormat);
}

void ServerState::handleGetTransitions(std::istream& in, std::ostream& out) {
    ensureModelChecker();
    StateHandle state(modelChecker->newState());
    readState(in, state.get());
    HeldTransitions held;
    modelChecker->getTransitions(state.get(), held.pairs);
    held.handedOn = true;
    std::string body = formatTransitions(std::move(state), held.pairs, zoneFormat);
    out << "ok\n" << body;
}

void ServerState::handleGetSuccessor(std::istream& in, std::ostream& out) {
    ensureModelChecker();
    StateHandle state(modelChecker->newState());
    readState(in, state.get());
    // Time passes before the transition, as from a search's initial state:
    // the edges are checked on the delayed state and replayed from it. When
    // the invariants fail there is no successor; the edges are still checked
    // on the state as given, so that a faulty tuple is refused.
    StateHandle start(modelChecker->delayStart(state.get()));
    TransitionCheck check = readSuccessorRequest(in, start ? start.get() : state.get());
    ReplyText body;
    // Only an Enabled tuple with a delayed start can yield a successor; otherwise the body is only
    // ".".
    if (check.status == TransitionStatus::Enabled && start) {
        StateHandle successor(
            modelChecker->getSuccessor(start.get(), new OneStepTrace(check.tuple)));
        // A null successor prints no state; the reply is still "ok" followed by ".".
        if (successor) {
            printState(body, successor.get(), zoneFormat);
        }
    }
    body << ".\n";
    out << "ok\n" << body.str();
}

void ServerState::handleModelCheck(std::istream& in, std::ostream& out) {
    ensureModelChecker();
    std::string text = readQueryText(in);
    ObjectHandle<PropertyBuilder> builder = modelChecker->makePropertyBuilder();
    builder->parse(text.c_str());
    // Only the first parse error is reported.
    if (builder->hasErrors()) {
        throw InputError(builder->getErrors().front());
    }
    if (builder->getProperties().size() != 1) {
        throw ProtocolError("Can only handle one property at a time");
    }
    const PropertyRecord& property = builder->getProperties().front();
    // The property is checked against the checker's current System, which makePropertyBuilder has
    // just activated.
    ObjectHandle<Job> job(new Job(modelChecker->getSystem().get(), property.line, property.index,
                                  property.kind, property.formula, property.compiled));
    modelChecker->checkJob(*job);
    ModelChecker* checker = modelChecker.get();
    std::string body = formatVerdict(*job, [checker](ObjectHandle<Trace> trace) {
        // Each trace in the verdict becomes a simulation that starts from the state the search
        // began at.
        return checker->makeSimulation(trace, checker->getSearchStartState());
    });
    out << "ok\n" << body;
}

CommandTable makeServerCommands(ServerState& state) {
    // Wraps a member handler into a callable bound to state; state must outlive the returned
    // table.
    auto member = [&state](void (ServerState::*handler)(std::istream&, std::ostream&)) {
        return
            [&state, handler](std::istream& in, std::ostream& out) { (state.*handler)(in, out); };
    };
    return {
        {"newXMLSystem2", member(&ServerState::handleNewXMLSystem2)},
        {"syntaxCheck", handleSyntaxCheck},
        {"getInitialState", member(&ServerState::handleGetInitialState)},
        {"getTransitions", member(&ServerState::handleGetTransitions)},
        {"modelCheck", member(&ServerState::handleModelCheck)},
        {"setOptions", member(&ServerState::handleSetOptions)},
        {"startState", member(&ServerState::handleStartState)},
        {"quit", nullptr},
        {"version", handleVersion},
        {"getSuccessor", member(&ServerState::handleGetSuccessor)},
        {"getOptionsInfo", handleGetOptionsInfo},
    };
}
