// Reads arbitrary bytes as an expression over a fixed model; an expression
// that type-checks is compiled as a value and as an update and run on a
// state without zone and on a real state. Evaluation failures and compiler
// refusals are answers; anything else (a Bug, a crash) is a finding.
#include "modellang/error_collector.h"
#include "modellang/load.h"
#include "modellang/timed_automata_system.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"
#include "tests/support/compiler_fixture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* DECLARATIONS = R"(
clock x, y; int i; int[0,3] k; bool b; const int N = 4; int[-5,5] a[N];
meta int m; chan c;
typedef struct { int f; bool g; } R; R r = {2, true}; R q;
int sum(int n) { int s = 0; while (n > 0) { s += n; n--; } return s; }
int twice(const int v) { return v * 2; }
int bump(int &t, int d) { t += d; return t; }
bool flip(bool v) { return !v; }
void fill(int v) { for (j : int[0, 3]) a[j] = v; }
int pickField(R &s) { return s.f; }
)";

ZELK::TimedAutomataSystem& model() {
    static ZELK::TimedAutomataSystem* system = [] {
        auto* loaded = new ZELK::TimedAutomataSystem;
        ZELK::ErrorCollector collector;
        const std::string text =
            std::string(DECLARATIONS) + "process P() { state s; init s; }\nsystem P;\n";
        if (!ZELK::loadModelText(text.c_str(), &collector, loaded, true)) {
            std::abort(); // the fixed model must load
        }
        return loaded;
    }();
    return *system;
}

// One fresh table and program per input, so that code does not pile up.
void compileAndRun(const ZELK::ExprNode& expression) {
    clearRuntimeTables();
    ZELK::ConstantEvaluator evaluator(model().constantValuation());
    ProgramParts parts;
    Compiler compiler(parts.program, parts.table, &evaluator, parts.root);
    GlobalDeclarations(compiler, evaluator, parts.root)
        .declareFrame(model().globalDeclarations().frame);
    FakeState fake;
    SystemHandle system(new System(0, 0));
    GlobalState* global = system->newState();
    const ExpressionHandle initialiser =
        compiler.compileInitialisers(model().globalDeclarations().frame);
    initialiser->evaluate(&fake);
    initialiser->evaluate(global);
    for (int form = 0; form < 2; ++form) {
        ExpressionHandle compiled;
        try {
            compiled =
                form == 0 ? compiler.compileValue(expression) : compiler.compileUpdate(expression);
        } catch (const UnsupportedError&) {
            continue;
        }
        for (PublicState* state :
             {static_cast<PublicState*>(&fake), static_cast<PublicState*>(global)}) {
            try {
                compiled->evaluate(state);
            } catch (const CannotEvaluateExpression&) {
            }
        }
    }
    global->giveBack();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos) {
        return 0;
    }
    ZELK::ErrorCollector collector;
    const ZELK::ExprNode expression =
        ZELK::loadExpressionText(text.c_str(), &collector, &model(), true);
    if (collector.hasErrors() || expression.isEmpty()) {
        return 0;
    }
    compileAndRun(expression);
    return 0;
}
