/*
 * Runs a depth-first liveness search over a chain of stages that it builds, owns and wires. Each
 * successor goes through the successor and trace stages into the pieces stage, whose pieces are
 * delayed, normalised and fanned out to the path, both detectors and the loop-end gate. A piece
 * that the gate lets through becomes a state again, and its transitions fill the waiting stack.
 * search drains that stack, and before each item it backtracks the shared path to that item's
 * source. EXPRESSION must be set before put, and activate must wire the chain before a search.
 */
#include "engine/liveness/liveness_checker.h"

#include "diagrams/cdd_error.h"
#include "engine/liveness/convex_delay_filter.h"
#include "engine/liveness/deadlock_detector.h"
#include "engine/liveness/deadlock_mention.h"
#include "engine/liveness/dfs_stack.h"
#include "engine/liveness/loop_end_gate.h"
#include "engine/liveness/restricted_delay_filter.h"
#include "engine/liveness/successor_pieces.h"
#include "engine/liveness/transition_tuples.h"
#include "engine/liveness/unboundedness_detector.h"
#include "engine/liveness/waiting_stack.h"
#include "engine/search/chain_links.h"
#include "engine/search/filter_configuration.h"
#include "engine/step/successor_filter.h"
#include "engine/step/successor_store_flag_filter.h"
#include "engine/step/successor_wrapper_filter.h"
#include "engine/step/transition_enumerating_filter.h"
#include "engine/stores/list_factory.h"
#include "engine/stores/passed_list.h"
#include "foundation/settings_keys.h"
#include "runtime/expressions/tctl_expression.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/global_state.h"
#include "runtime/state/state_handle.h"

#include <memory>

LivenessChecker::LivenessChecker(FilterConfiguration& configuration) {
    // Every stage becomes a member as soon as it exists, so that a refusal
    // below deletes what was made.
    members.add(waiting = new WaitingStack());
    members.add(transitionStage = createEnumeratingTransitionFilter());
    members.add(restrictedDelay = new RestrictedDelayFilter());
    members.add(convexDelay = new ConvexDelayFilter());
    members.add(path = new DFSStack());
    members.add(deadlockDetector = new DeadlockDetector());
    members.add(unboundednessDetector = new UnboundednessDetector());
    successorStage =
        configuration.createAs<pipeline::Filter<Pair, Pair>>(chainName(ChainSlot::Successor));
    members.add(successorStage);
    traceStage = configuration.createAs<pipeline::Filter<Pair, Pair>>(chainName(ChainSlot::Trace));
    members.add(traceStage);
    members.add(fanOut = new pipeline::While<Pair>());
    members.add(toState = createSuccessorToGlobalStateFilter());
    auto* normalisation = configuration.createAs<pipeline::Filter<GlobalState, GlobalState>>(
        chainName(ChainSlot::Normalisation));
    if (normalisation != nullptr) {
        // The wrapper owns the stage once constructed; until then (its own
        // allocation failing) the stage is still ours to delete.
        std::unique_ptr<pipeline::Filter<GlobalState, GlobalState>> held(normalisation);
        normalisationStage = new SUCCESSORWrapperFilter(held.release());
        members.add(normalisationStage);
    }
    members.add(pieces = new SuccessorPieces(waiting, path));
    members.add(loopEndGate = new LoopEndGate(path));
    if (successorStage == nullptr) {
        throw Bug("The liveness search needs a stage for new-successor-filter");
    }
    if (normalisationStage == nullptr) {
        throw Bug("The liveness search needs a stage for normalisation-filter");
    }
}

LivenessChecker* makeLivenessChecker(FilterConfiguration* configuration) {
    return new LivenessChecker(*configuration);
}

void LivenessChecker::setProperty(const char* key, void* value) {
    // Sending PASSEDLIST to this object below re-enters this method, which broadcasts the list to
    // the members, for example the path.
    members.setPropertyAll(key, value);
    if (key == settings::STOP) {
        stop = true;
    } else if (key == settings::EXPRESSION) {
        auto* property = settings::EXPRESSION.read(value);
        // Until an EXPRESSION arrives, delay stays null, and put refuses to search.
        delay = property->isConvex() ? static_cast<pipeline::Filter<Pair, Pair>*>(convexDelay)
                                     : restrictedDelay;
        propertyMentionsDeadlock = mentionsDeadlock(*property);
    } else if (key == settings::PASSEDLISTFACTORY) {
        // The factory may answer null; no passed list is then kept, and the path refuses no state
        // for having been passed.
        passed = (*settings::PASSEDLISTFACTORY.read(value))();
        if (passed != nullptr) {
            members.add(passed);
            settings::send(*this, settings::PASSEDLIST, passed);
        }
    } else if (key == settings::TRACESTORE) {
        traceStoreOn = settings::TRACESTORE.read(value) != nullptr;
    }
}

void LivenessChecker::activate() {
    ChainConditions conditions;
    conditions.recording = traceStoreOn;
    // successor -> trace (when recording) -> the pieces of the successor
    ChainLinks successors(conditions);
    successors.place(ChainSlot::Successor, successorStage);
    successors.place(ChainSlot::Trace, traceStage);
    successors.link(pieces);
    // each piece: delay (inside the property) -> normalisation -> collected
    ChainLinks piece(conditions);
    piece.place(ChainSlot::Delay, delay);
    piece.place(ChainSlot::Normalisation, normalisationStage);
    piece.link(pieces->collector());
    // Pieces get the chain's entry only when a delay stage exists.
    if (delay != nullptr) {
        pieces->setEntry(piece.pairEntry());
    }
    pieces->setSink(fanOut);
    // Guarded so that a second activate does not attach the four sinks to the fan-out again.
    if (!fanOutWired) {
        fanOut->setSink(path);
        fanOut->setSink(deadlockDetector);
        fanOut->setSink(unboundednessDetector);
        fanOut->setSink(loopEndGate);
        fanOutWired = true;
    }
    // A piece that is not a loop's end goes on to be expanded: the store
    // flag stage drops its tuple and the transition stage, the start of the
    // line, fills the waiting stack.
    loopEndGate->setSink(toState);
    toState->setSink(transitionStage);
    transitionStage->setSink(waiting);
    // All three witness producers report their trace-index pairs straight to next.
    path->setSink(next);
    deadlockDetector->setSink(next);
    unboundednessDetector->setSink(next);
    members.activateAll();
}

void LivenessChecker::deactivate() {
    // clear, unlike pop, does not put the states into the passed list; that list is then emptied
    // separately.
    path->clear();
    waiting->clear();
    if (passed != nullptr) {
        passed->clear();
    }
}

void LivenessChecker::checkPropertySupported() const {
    if (propertyMentionsDeadlock) {
        throw UnsupportedError("deadlock is not supported in liveness properties");
    }
}

bool LivenessChecker::put(GlobalState* state) {
    // Checked before anything is cloned, so a refused property leaves nothing to give back.
    checkPropertySupported();
    if (delay == nullptr) {
        throw Bug("Liveness search without a property");
    }
    // Reset on each put, so that an earlier STOP does not end this search at once.
    stop = false;
    try {
        search(state);
    } catch (const CannotEvaluateExpression& failure) {
        // Each failure empties both stacks before it passes out, so the checker stays usable; the
        // two known failures are rethrown as UnsupportedError.
        abandon();
        throw UnsupportedError("Cannot evaluate property: %s", failure.what());
    } catch (const cdd::CddIntervalLimitError&) {
        abandon();
        throw UnsupportedError("Deadlock check exceeds the diagram interval limit");
    } catch (...) {
        abandon();
        throw;
    }
    return true;
}

void LivenessChecker::search(GlobalState* state) {
    // The start state enters at the delay with its caller's trace index.
    Pair start(state->clone(), noTransition());
    // A clone is pushed in, so the caller's state stays with the caller.
    pieces->put(&start);
    while (!stop) {
        WaitingItem item;
        // An empty waiting stack means the search is exhausted: the whole path is popped, and
        // every state goes into the passed list.
        if (!waiting->take(item)) {
            backtrackTo(nullptr);
            return;
        }
        // An item carries either a ready piece, which only needs to be fanned out, or a source
        // state and a transition whose successor is still to be computed.
        if (item.piece != nullptr) {
            // The handle gives the piece back if backtracking throws before the piece is handed
            // on.
            StateHandle owned(item.piece);
            // Backtracking first makes the item's source the top of the path, so a loop check that
            // follows walks the path from that source.
            backtrackTo(item.state);
            Pair piece(owned.take(), item.transition);
            fanOut->put(&piece);
        } else {
            backtrackTo(item.state);
            // The source stays on the path, so the successor stage gets its own clone.
            Pair successor(item.state->clone(), item.transition);
            successorStage->put(&successor);
        }
    }
    // Reached only after STOP: the path is cleared without entering its states into the passed
    // list.
    abandon();
}

void LivenessChecker::backtrackTo(GlobalState* source) {
    // For example, with path A, B, C and source A, C and then B are popped, each into the passed
    // list.
    while (!path->isEmpty() && path->top() != source) {
        path->pop();
    }
    // A null source asks for an empty path; a source that is not on the path at all is a Bug.
    if (source != nullptr && path->isEmpty()) {
        throw Bug("The liveness search lost the source of a transition");
    }
}

void LivenessChecker::abandon() {
    path->clear();
    waiting->clear();
}
