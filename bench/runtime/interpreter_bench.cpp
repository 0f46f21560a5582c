// The interpreter on a typical guard and update, against the same written
// in C++ with the same range and index checks.
#include "modellang/expr_kind.h"
#include "runtime/model/exceptions.h"
#include "tests/support/compiler_fixture.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// f adds n four times, once for each k in 0..3, so with i = 2 it sets total to 8.
constexpr const char* DECLARATIONS = "int[0,3] id; int[0,3] i = 2; int[0,100000] cnt[4];\n"
                                     "int total;\n"
                                     "void f(int n) { int s = 0; for (k : int[0, 3]) s += n; "
                                     "total = s; }\n";

struct Compiled {
    std::unique_ptr<CompilerModel> model;
    ExpressionHandle guard;
    ExpressionHandle update;
    int id, i, cnt, total; // slots

    // initialise runs before any compile call, and the guard and update are compiled once and
    // reused by every benchmark.
    Compiled() : model(std::make_unique<CompilerModel>(DECLARATIONS)) {
        CompilerModel& m = *model;
        m.initialise();
        guard = m.compiler->compileValue(m.parse("id == 0 && cnt[i] < 5"));
        // The parsed "0" serves only for its source position, given to the comma nodes built
        // below.
        const ZELK::SourcePosition& at = m.parse("0").getPosition();
        auto comma = [&](ZELK::ExprNode a, ZELK::ExprNode b) {
            // Each comma node takes the type of its right operand.
            return ZELK::ExprNode::makeBinary(at, ZELK::EXPR_COMMA, a, b, b.getType());
        };
        // Nests as ((id = i, cnt[i] += 1), f(i)), evaluated left to right.
        update = m.compiler->compileUpdate(
            comma(comma(m.parse("id = i"), m.parse("cnt[i] += 1")), m.parse("f(i)")));
        id = integerVariables.find("id");
        i = integerVariables.find("i");
        // Only element 0 is looked up; Native::element reaches element k as that slot plus k.
        cnt = integerVariables.find("cnt[0]");
        total = integerVariables.find("total");
    }
};

Compiled& compiled() {
    static Compiled instance;
    return instance;
}

// The same code by hand, on the same value vector and tables.
struct Native {
    // Throws when v lies outside the declared range of the variable in slot, as an out-of-range
    // assignment would.
    static int checked(int v, int slot) {
        const VariableEntry& entry = integerVariables.at(slot);
        if (v < entry.min || v > entry.max) {
            throw CannotEvaluateExpression("Assignment to variable %s at line %d is out of range",
                                           entry.name.c_str(), 1);
        }
        return v;
    }
    // Valid indices are 0 to 3 for cnt[4].
    static int element(int base, int index) {
        if (index < 0) {
            throw CannotEvaluateExpression("Negative array index at line %d", 1);
        }
        if (index >= 4) {
            throw CannotEvaluateExpression("Array index out of range at line %d", 1);
        }
        return base + index;
    }
    // noinline keeps the body from being folded into the benchmark loop.
    __attribute__((noinline)) static int guard(int32_t* v, const Compiled& c) {
        // With i = 2 this reads cnt[2], which resetState sets to 3, so the guard is true.
        return v[c.id] == 0 && v[element(c.cnt, v[c.i])] < 5;
    }
    __attribute__((noinline)) static void update(int32_t* v, const Compiled& c) {
        v[c.id] = checked(v[c.i], c.id);
        const int slot = element(c.cnt, v[c.i]);
        v[slot] = checked(v[slot] + 1, slot);
        const int n = v[c.i];
        // The parameter n and local s are checked against -32767..32767, the range used here for a
        // plain int.
        if (n < -32767 || n > 32767) {
            throw CannotEvaluateExpression("Assignment to variable n at line %d is out of range",
                                           1);
        }
        int s = 0;
        for (int k = 0; k <= 3; ++k) {
            s += n;
            if (s < -32767 || s > 32767) {
                throw CannotEvaluateExpression("Increment on variable s at line %d is out of range",
                                               2);
            }
        }
        v[c.total] = checked(s, c.total);
    }
};

// Sets id 0, i 2 and cnt[2] 3, so the guard holds and the update stays in range from the first
// iteration.
void resetState(Compiled& c) {
    int32_t* v = c.model->state->integers.data();
    v[c.id] = 0;
    v[c.i] = 2;
    v[c.cnt + 2] = 3;
}

void BM_GuardCompiled(benchmark::State& state) {
    Compiled& c = compiled();
    resetState(c);
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.guard->evaluate(c.model->state.get()));
    }
}
BENCHMARK(BM_GuardCompiled);

void BM_GuardNative(benchmark::State& state) {
    Compiled& c = compiled();
    resetState(c);
    int32_t* v = c.model->state->integers.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Native::guard(v, c));
    }
}
BENCHMARK(BM_GuardNative);

void BM_UpdateCompiled(benchmark::State& state) {
    Compiled& c = compiled();
    resetState(c);
    int32_t* v = c.model->state->integers.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.update->evaluate(c.model->state.get()));
        // Each update adds 1 to cnt[2]; resetting it above 90000 keeps it below its maximum of
        // 100000 so the range check never throws.
        if (v[c.cnt + 2] > 90000) {
            v[c.cnt + 2] = 0;
        }
    }
}
BENCHMARK(BM_UpdateCompiled);

void BM_UpdateNative(benchmark::State& state) {
    Compiled& c = compiled();
    resetState(c);
    int32_t* v = c.model->state->integers.data();
    for (auto _ : state) {
        Native::update(v, c);
        // ClobberMemory forces the writes through v to happen, since Native::update returns
        // nothing to keep.
        benchmark::ClobberMemory();
        if (v[c.cnt + 2] > 90000) {
            v[c.cnt + 2] = 0;
        }
    }
}
BENCHMARK(BM_UpdateNative);

} // namespace

BENCHMARK_MAIN();
