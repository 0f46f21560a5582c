// Guard and invariant evaluation through the state formulas on a state with
// ten clocks, against the same constraints applied by hand with the zone
// library; and the build time of a model with a large array.
#include "runtime/builder/common_builder.h"
#include "runtime/model/channel_info.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/variable_info.h"
#include "runtime/state/global_state.h"
#include "runtime/state/region.h"
#include "runtime/state/system.h"

#include "modellang/error_collector.h"
#include "modellang/load.h"
#include "modellang/timed_automata_system.h"
#include "modellang/type_checker.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Empties the shared clock, channel and variable tables and resets the tau clock index, so entries
// from an earlier load or build do not carry over into the next build.
void clearTables() {
    ChannelInfo::clear();
    ClockInfo::clear();
    integerVariables.clear();
    metaVariables.clear();
    tauClockIndex = -1;
}

// Nine clocks (dimension 10), an integer, one process; the zone of the
// sample state is the delayed initial zone with x1 <= 8.
struct Fixture {
    ZELK::TimedAutomataSystem model;
    CommonBuilderHandle builder;
    SystemHandle system;
    GlobalState* sample = nullptr;
    GlobalState* work = nullptr;

    // Clock 0 is the reference clock, so nine declared clocks give a zone of dimension 10.
    Fixture() {
        ZELK::ErrorCollector errors;
        const char* text = "clock x1, x2, x3, x4, x5, x6, x7, x8, x9; int[0,5] i = 2;\n"
                           "process P() { state s; init s; }\nsystem P;\n";
        if (!ZELK::loadModelText(text, &errors, &model, true)) {
            std::abort();
        }
        // Cleared after loading and before building, so the tables hold only what this build adds.
        clearTables();
        builder = CommonBuilderHandle(new CommonBuilder(&model));
        system = builder->build();
        sample = system->getInitialState();
        // Bound (8, false) is non-strict, giving x1 <= 8 on the delayed zone.
        sample->delay();
        dbmConstrainAndClose(sample->zone->matrix(), sample->zone->dim, 1, 0,
                             makeRawBound(8, false));
        // work is the scratch state that evaluation may change; sample stays untouched and is
        // copied into work before each evaluation.
        work = sample->clone();
    }
    ~Fixture() {
        work->giveBack();
        sample->giveBack();
    }

    // Parses a property, type checks it against the loaded model and compiles it with the same
    // builder; any error aborts, so a benchmark never times a broken formula.
    TCTLExpressionHandle query(const char* text) {
        ZELK::ErrorCollector errors;
        ZELK::ExprNode e = ZELK::loadExpressionText(text, &errors, &model, true);
        ZELK::TypeChecker checker(&model, &errors);
        checker.checkPropertyExpression(e);
        if (errors.hasErrors()) {
            std::abort();
        }
        return builder->compileProperty(e);
    }
};

Fixture& fixture() {
    // Built on first use and shared by every benchmark in this file.
    static Fixture* f = new Fixture();
    return *f;
}

void runFormula(benchmark::State& state, const char* text) {
    Fixture& f = fixture();
    TCTLExpressionHandle formula = f.query(text);
    for (auto _ : state) {
        // The zone copy is inside the timed loop; the hand-written versions copy too, so both
        // sides pay the same cost.
        region::copyTo(f.sample->zone, f.work->zone);
        benchmark::DoNotOptimize(formula->evaluate(f.work));
    }
}

void BM_ClockExpr(benchmark::State& state) {
    runFormula(state, "x3 < 5");
}
BENCHMARK(BM_ClockExpr);

void BM_ClockExprByHand(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        region::copyTo(f.sample->zone, f.work->zone);
        benchmark::DoNotOptimize(
            dbmConstrainAndClose(f.work->zone->matrix(), 10, 3, 0, makeRawBound(5, true)));
    }
}
BENCHMARK(BM_ClockExprByHand);

void BM_AndOfThree(benchmark::State& state) {
    runFormula(state, "x1 < 5 && x2 - x3 <= 2 && x4 > 1");
}
BENCHMARK(BM_AndOfThree);

void BM_AndOfThreeByHand(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        region::copyTo(f.sample->zone, f.work->zone);
        RawBound* dbm = f.work->zone->matrix();
        // x1 < 5 is (1, 0, 5, strict), x2 - x3 <= 2 is (2, 3, 2, non-strict) and x4 > 1 becomes 0
        // - x4 < -1, so (0, 4, -1, strict). && stops at the first constraint that empties the
        // zone.
        const bool ok = dbmConstrainAndClose(dbm, 10, 1, 0, makeRawBound(5, true)) &&
                        dbmConstrainAndClose(dbm, 10, 2, 3, makeRawBound(2, false)) &&
                        dbmConstrainAndClose(dbm, 10, 0, 4, makeRawBound(-1, true));
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_AndOfThreeByHand);

void BM_AdaptorOverDataGuard(benchmark::State& state) {
    runFormula(state, "i == 2");
}
BENCHMARK(BM_AdaptorOverDataGuard);

void BM_AdaptorByHand(benchmark::State& state) {
    Fixture& f = fixture();
    // The slot is looked up once, outside the loop, as a compiled guard would hold it.
    const int slot = integerVariables.find("i");
    for (auto _ : state) {
        region::copyTo(f.sample->zone, f.work->zone);
        // The zone copy stays, though this guard reads no clock, to match runFormula's loop.
        benchmark::DoNotOptimize(f.work->getIntegers()[slot] == 2);
    }
}
BENCHMARK(BM_AdaptorByHand);

// Building a model whose one array has n elements (loading excluded).
void BM_BuildArray(benchmark::State& state) {
    const std::string text = "int a[" + std::to_string(state.range(0)) +
                             "];\nprocess P() { state s; init s; }\nsystem P;\n";
    ZELK::TimedAutomataSystem model;
    ZELK::ErrorCollector errors;
    // Loading happens once, outside the timing, so only building is measured.
    if (!ZELK::loadModelText(text.c_str(), &errors, &model, true)) {
        std::abort();
    }
    for (auto _ : state) {
        // Each build starts from empty tables, as the fixture's did.
        clearTables();
        CommonBuilderHandle builder(new CommonBuilder(&model));
        benchmark::DoNotOptimize(builder->build().get());
    }
    // With Complexity() below, the three sizes are used to fit how build time grows with the array
    // length.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildArray)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
