#ifndef TESTS_SUPPORT_RUNTIME_MODEL_H
#define TESTS_SUPPORT_RUNTIME_MODEL_H

// Loads a model and builds its runtime System, for tests of everything that
// runs on a built network. The process-wide clock, variable and channel tables
// are cleared first (as model activation does), so one RuntimeModel is active
// at a time: build the next one only after the previous one is gone or no
// longer used.
//
//   auto m = RuntimeModel::fromText("clock x; process P() { state s; init s; } system P;");
//   GlobalState* s = m->system->getInitialState();
//   TCTLExpressionHandle q = m->query("P.s && x < 3");

#include "runtime/builder/common_builder.h"
#include "runtime/expressions/tctl_expression.h"
#include "runtime/model/channel_info.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/variable_info.h"
#include "runtime/state/system.h"

#include "modellang/error_collector.h"
#include "modellang/load.h"
#include "modellang/timed_automata_system.h"
#include "modellang/type_checker.h"

#include <memory>
#include <stdexcept>
#include <string>

struct RuntimeModel {
    // Declared first, destroyed last: the builder and the system refer to it.
    std::unique_ptr<ZELK::TimedAutomataSystem> model =
        std::make_unique<ZELK::TimedAutomataSystem>();
    ZELK::ErrorCollector errors;
    CommonBuilderHandle builder;
    SystemHandle system;

    // Empties the process-wide tables, as activating a model does.
    static void clearTables() {
        ChannelInfo::clear();
        ClockInfo::clear();
        integerVariables.clear();
        metaVariables.clear();
        tauClockIndex = -1;
    }

    // A model in the textual language (new syntax unless told otherwise) or as
    // an XML document. Throws std::runtime_error with the first error when the
    // model does not load; what the build raises passes through.
    static std::unique_ptr<RuntimeModel> fromText(const std::string& text, bool newSyntax = true) {
        auto m = std::make_unique<RuntimeModel>();
        m->load(ZELK::loadModelText(text.c_str(), &m->errors, m->model.get(), newSyntax));
        return m;
    }
    static std::unique_ptr<RuntimeModel> fromXml(const std::string& text) {
        auto m = std::make_unique<RuntimeModel>();
        m->load(ZELK::loadXmlModelText(text.c_str(), &m->errors, m->model.get(), true));
        return m;
    }

    // The type-checked query expression (a state formula, no quantifier).
    ZELK::ExprNode parseQuery(const std::string& text) {
        ZELK::ErrorCollector queryErrors;
        ZELK::ExprNode e = ZELK::loadExpressionText(text.c_str(), &queryErrors, model.get(), true);
        if (!e.isEmpty() && !queryErrors.hasErrors()) {
            ZELK::TypeChecker checker(model.get(), &queryErrors);
            checker.checkPropertyExpression(e);
        }
        if (e.isEmpty() || queryErrors.hasErrors()) {
            throw std::runtime_error("query does not load: " + text + ": " +
                                     (queryErrors.errorList().empty()
                                          ? std::string("no expression")
                                          : queryErrors.errorList().front().message));
        }
        return e;
    }

    // The query compiled through the builder, in the global scope.
    TCTLExpressionHandle query(const std::string& text) {
        return builder->compileProperty(parseQuery(text));
    }

  private:
    void load(bool loaded) {
        if (!loaded || errors.hasErrors()) {
            throw std::runtime_error("model does not load: " +
                                     (errors.errorList().empty()
                                          ? std::string("no error reported")
                                          : errors.errorList().front().message));
        }
        clearTables();
        builder = CommonBuilderHandle(new CommonBuilder(model.get()));
        system = builder->build();
    }
};

#endif
