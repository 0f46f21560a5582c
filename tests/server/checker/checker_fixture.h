#ifndef TESTS_SERVER_CHECKER_CHECKER_FIXTURE_H
#define TESTS_SERVER_CHECKER_CHECKER_FIXTURE_H

// Loads a model text into a parsed model, makes model checkers over it and
// runs queries through the query builder and a job, as the server does.

#include "engine/search/trace_simulation.h"
#include "engine/trace/trace.h"
#include "modellang/error_collector.h"
#include "modellang/load.h"
#include "modellang/timed_automata_system.h"
#include "runtime/state/global_state.h"
#include "server/checker/job.h"
#include "server/checker/model_checker.h"
#include "server/checker/property_builder.h"
#include "server/protocol/option_codes.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace checker_test {

inline std::unique_ptr<ZELK::TimedAutomataSystem> loadModel(const std::string& text) {
    auto model = std::make_unique<ZELK::TimedAutomataSystem>();
    ZELK::ErrorCollector errors;
    ZELK::loadModelText(text.c_str(), &errors, model.get(), true);
    if (errors.hasErrors()) {
        throw std::runtime_error("model does not load: " + errors.errorList().front().message);
    }
    return model;
}

// The options of the codes, converted as the server converts them.
inline CheckerOptions makeOptions(int representation, int order, int trace, bool reuse = false) {
    CheckerOptions options;
    RepresentationCode code = representationFromCode(representation);
    options.representation = code.representation;
    options.passedMode = code.passedMode;
    options.order = searchOrderFromCode(order);
    options.trace = traceFromCode(trace);
    options.reduction = ReductionMode::Conservative;
    options.passedSize = 1 << 16;
    options.reuse = reuse;
    return options;
}

// The job of the single query of the text; throws when the text does not
// give exactly one.
inline ObjectHandle<Job> makeJob(ModelChecker& checker, const std::string& query) {
    ObjectHandle<PropertyBuilder> builder = checker.makePropertyBuilder();
    builder->parse(query.c_str());
    if (builder->hasErrors()) {
        throw std::runtime_error("query refused: " + builder->getErrors().front().message);
    }
    if (builder->getProperties().size() != 1) {
        throw std::runtime_error("not one query: " + query);
    }
    const PropertyRecord& r = builder->getProperties().front();
    return ObjectHandle<Job>(
        new Job(checker.getSystem().get(), r.line, r.index, r.kind, r.formula, r.compiled));
}

// "T", "F", "M" or "?" for another result.
inline char verdictOf(const Job& job) {
    switch (job.getResult()) {
    case JobResult::Satisfied:
        return 'T';
    case JobResult::NotSatisfied:
        return 'F';
    case JobResult::Maybe:
        return 'M';
    case JobResult::None:
    case JobResult::Running:
        break;
    }
    return '?';
}

inline char check(ModelChecker& checker, const std::string& query,
                  ObjectHandle<Job>* kept = nullptr) {
    ObjectHandle<Job> job = makeJob(checker, query);
    checker.checkJob(*job);
    if (kept != nullptr) {
        *kept = job;
    }
    return verdictOf(*job);
}

// Replays the trace from start: false when some step leaves no state. The
// state at the end is cloned into *end (the caller releases it).
inline bool replay(ModelChecker& checker, ObjectHandle<Trace> trace, const GlobalState* start,
                   GlobalState** end) {
    ObjectHandle<TraceSimulation> simulation = checker.makeSimulation(trace, start);
    if (simulation->getState() == nullptr) {
        return false;
    }
    while (!simulation->atEnd()) {
        simulation->step();
        if (simulation->getState() == nullptr) {
            return false;
        }
    }
    *end = simulation->getState()->clone();
    return true;
}

} // namespace checker_test

#endif
