// Loads arbitrary bytes as an XML model, as the server does (or, when the
// input does not begin with "<", as a model text), and builds the
// runtime network of every model that loads cleanly: the build, the initial
// state and two queries must each succeed or be refused (UnsupportedError),
// never crash, hang or raise anything else. The queries are the first two
// lines after the first NUL byte of the input, or, when there are none, a
// location test of the first process and a comparison of the first clock.
#include "foundation/run_with_stack.h"
#include "modellang/nesting_limits.h"
#include "runtime/builder/common_builder.h"
#include "runtime/model/channel_info.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/variable_info.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"

#include "modellang/error_collector.h"
#include "modellang/load.h"
#include "modellang/timed_automata_system.h"
#include "modellang/type_checker.h"

#include <libxml/xmlerror.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void ignoreLibxmlMessage(void*, const char*, ...) {}

void clearTables() {
    ChannelInfo::clear();
    ClockInfo::clear();
    integerVariables.clear();
    metaVariables.clear();
    tauClockIndex = -1;
}

// The query lines after the first NUL byte, at most two.
std::vector<std::string> queryLines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    const std::string all(reinterpret_cast<const char*>(data), size);
    const size_t nul = all.find('\0');
    if (nul == std::string::npos) {
        return lines;
    }
    size_t start = nul + 1;
    while (lines.size() < 2 && start < all.size()) {
        size_t end = all.find_first_of(std::string("\n\0", 2), start);
        if (end == std::string::npos) {
            end = all.size();
        }
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> defaultQueries(const ZELK::TimedAutomataSystem& model) {
    std::vector<std::string> queries;
    if (!model.processes().empty()) {
        const ZELK::ProcessRecord& p = model.processes().front();
        if (!p.templ->locations.empty()) {
            queries.push_back(p.symbol.getName() + "." +
                              p.templ->locations.front().symbol.getName());
        }
    }
    if (ClockInfo::size() > 1) {
        queries.push_back(ClockInfo::at(ClockInfo::size() - 1).name + " >= 1");
    }
    return queries;
}

// Compiles a query that parses and type-checks; refusals are fine.
void compileQuery(ZELK::TimedAutomataSystem& model, CommonBuilder& builder, const std::string& text,
                  GlobalState* initial) {
    ZELK::ErrorCollector errors;
    ZELK::ExprNode e = ZELK::loadExpressionText(text.c_str(), &errors, &model, true);
    if (e.isEmpty() || errors.hasErrors()) {
        return;
    }
    ZELK::TypeChecker checker(&model, &errors);
    checker.checkPropertyExpression(e);
    if (errors.hasErrors()) {
        return;
    }
    try {
        TCTLExpressionHandle formula = builder.compileProperty(e);
        if (initial != nullptr) {
            GlobalState* s = initial->clone();
            try {
                formula->evaluate(s);
            } catch (const CannotEvaluateExpression&) {
            }
            s->giveBack();
        }
    } catch (const UnsupportedError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xmlSetGenericErrorFunc(nullptr, ignoreLibxmlMessage);
    return 0;
}

namespace {

int fuzzOne(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ZELK::ErrorCollector collector;
    ZELK::TimedAutomataSystem model;
    if (!ZELK::loadXmlModelText(text.c_str(), &collector, &model, true) || collector.hasErrors()) {
        return 0;
    }
    clearTables();
    CommonBuilderHandle builder(new CommonBuilder(&model));
    SystemHandle system;
    try {
        system = builder->build();
    } catch (const UnsupportedError&) {
        return 0;
    }
    GlobalState* initial = nullptr;
    try {
        initial = system->getInitialState();
    } catch (const CannotEvaluateExpression&) {
    }
    std::vector<std::string> queries = queryLines(data, size);
    if (queries.empty()) {
        queries = defaultQueries(model);
    }
    for (const std::string& q : queries) {
        compileQuery(model, *builder, q, initial);
    }
    if (initial != nullptr) {
        initial->giveBack();
    }
    return 0;
}

} // namespace

// Deep input reaches walks that recurse once per tree level: each input runs
// on a stack sized for trees at their bounds, as in the server.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return base::runWithStack(ZELK::WALK_STACK_BYTES, [&] { return fuzzOne(data, size); });
}
