// Parses arbitrary bytes as queries over a small fixed model, with a query
// builder that type-checks each query as the verification server does.
#include "foundation/run_with_stack.h"
#include "modellang/error_collector.h"
#include "modellang/expression_builder.h"
#include "modellang/grammar/parser.h"
#include "modellang/load.h"
#include "modellang/nesting_limits.h"
#include "modellang/timed_automata_system.h"
#include "modellang/type_checker.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr const char* MODEL = R"(<nta><declaration>
clock x, y; int i; int[0,3] k; bool b; const int N = 4; int a[N];
chan c; urgent chan u; broadcast chan d;
typedef struct { int f; bool g; } R; R r;
int sum(int p, int q) { return p + q; }
</declaration>
<template><name>P</name><parameter>int v</parameter>
<declaration>int w; clock z;</declaration>
<location id="a"><name>s0</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>s1</name><committed/></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/>
<label kind="guard">x &gt; 1</label><label kind="synchronisation">c!</label>
<label kind="assignment">i = i + 1</label></transition>
</template>
<instantiation>p1 = P(1); p2 = P(2);</instantiation>
<system>system p1, p2;</system></nta>)";

// The server's query builder in small: each finished query is checked and
// taken off the stack.
class QueryBuilder : public ZELK::ExpressionBuilder {
  public:
    QueryBuilder(ZELK::TimedAutomataSystem* system, ZELK::ErrorCollector* collector)
        : ExpressionBuilder(system), checker(system, collector) {}

    bool isPropertyBuilder() override { return true; }
    void handleQuit() override {}
    void addProperty(int kind, int) override {
        const std::size_t operands = kind == 64 ? 2 : 1;
        for (std::size_t k = expressions.size() < operands ? expressions.size() : operands; k > 0;
             --k)
            checker.checkPropertyExpression(expressions[expressions.size() - k]);
        expressions.drop(operands);
    }

  private:
    ZELK::TypeChecker checker;
};

ZELK::TimedAutomataSystem& model() {
    static ZELK::TimedAutomataSystem* system = [] {
        auto* loaded = new ZELK::TimedAutomataSystem;
        ZELK::ErrorCollector collector;
        if (!ZELK::loadXmlModelText(MODEL, &collector, loaded, true))
            std::abort();
        return loaded;
    }();
    return *system;
}

} // namespace

namespace {

int fuzzOne(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ZELK::ErrorCollector collector;
    QueryBuilder builder(&model(), &collector);
    const int result = ZELK::parsePropertyText(text.c_str(), &builder, &collector);
    if (result != 0 && result != -1)
        std::abort();
    return 0;
}

} // namespace

// Deep input reaches walks that recurse once per tree level: each input runs
// on a stack sized for trees at their bounds, as in the server.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return base::runWithStack(ZELK::WALK_STACK_BYTES, [&] { return fuzzOne(data, size); });
}
