#ifndef TESTS_SUPPORT_COMPILER_FIXTURE_H
#define TESTS_SUPPORT_COMPILER_FIXTURE_H

// Compiles model texts without the runtime builder: the global declarations
// of a model (no processes) are entered under the root entry of a fresh
// variable table the way the builder enters them, functions are compiled
// where they stand, and expressions read in the global scope are compiled
// and run on a FakeState. The process-wide tables are cleared first, so one
// fixture is active at a time. The global frame's clock "t(0)" becomes clock 0.
//
//   CompilerModel m("int x; int f(int a) { return a + 1; }");
//   m.initialise();
//   EXPECT_EQ(m.evaluate("f(x) + 1"), 2);

#include "modellang/constant_evaluator.h"
#include "modellang/error_collector.h"
#include "modellang/load.h"
#include "modellang/system_records.h"
#include "modellang/timed_automata_system.h"
#include "runtime/compiler/compiler.h"
#include "runtime/compiler/program.h"
#include "runtime/compiler/variable_table.h"
#include "runtime/expressions/public_state.h"
#include "runtime/model/channel_info.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/variable_info.h"
#include "runtime/state/global_state.h"

#include <climits>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A state that is no GlobalState: value vectors of the current table sizes,
// clock resets and constraints recorded.
class FakeState : public PublicState {
  public:
    FakeState()
        : integers(static_cast<std::size_t>(integerVariables.size()), 0),
          metas(static_cast<std::size_t>(metaVariables.size()), 0) {}
    ~FakeState() override = default;

    int32_t* getIntegers() override { return integers.data(); }
    int32_t* getMetaVariables() override { return metas.data(); }
    bool constrain(const Constraint* /*constraints*/, uint32_t n) override {
        constraintCount += n;
        return true;
    }
    void resetClock(uint32_t clock, int32_t value) override { resets.emplace_back(clock, value); }
    ControlState* getLocation(int process) override {
        return locations.at(static_cast<std::size_t>(process));
    }
    GlobalState* getGlobalState() override { return nullptr; }

    std::vector<int32_t> integers;
    std::vector<int32_t> metas;
    std::vector<std::pair<uint32_t, int32_t>> resets;
    std::vector<ControlState*> locations;
    uint32_t constraintCount = 0;
};

inline void clearRuntimeTables() {
    ChannelInfo::clear();
    ClockInfo::clear();
    integerVariables.clear();
    metaVariables.clear();
    tauClockIndex = -1;
}

// A program over a fresh table whose entry 0 is the root constant 0.
struct ProgramParts {
    ObjectHandle<VariableTable> table{new VariableTable()};
    ProgramHandle program;
    Variable* root;

    ProgramParts() : program(new Program(table)) {
        root = table->addConstant(nullptr, ZELK::SymbolRef(), 0);
    }
};

// Enters the global declarations of a frame under the root the way the
// runtime builder does (processes and templates as placeholders) and
// compiles the functions where they stand.
class GlobalDeclarations {
  public:
    GlobalDeclarations(Compiler& compiler, ZELK::ConstantEvaluator& evaluator, Variable* root)
        : compiler(compiler), evaluator(evaluator), root(root) {}

    void declareFrame(const ZELK::ScopeFrame& frame) {
        for (int k = 0; k < frame.symbolCount(); ++k) {
            const ZELK::SymbolRef symbol = frame.symbolAt(k);
            const ZELK::TypeRef type = symbol.getType();
            if (type.hasBase(ZELK::BASE_FUNCTION)) {
                compiler.compileFunction(*static_cast<ZELK::FunctionRecord*>(symbol.getUserData()));
            } else if (type.hasBase(ZELK::BASE_INT) || type.hasBase(ZELK::BASE_BOOL) ||
                       type.hasBase(ZELK::BASE_ARRAY) || type.hasBase(ZELK::BASE_RECORD) ||
                       type.hasBase(ZELK::BASE_CLOCK) || type.hasBase(ZELK::BASE_CHANNEL)) {
                declareVariable(root, symbol.getName(), type, symbol);
            } else {
                compiler.getVariables()->addConstant(root, symbol, 0);
            }
        }
    }

    void declareVariable(Variable* parent, const std::string& name, const ZELK::TypeRef& type,
                         const ZELK::SymbolRef& symbol) {
        char buffer[1024];
        VariableTable& table = *compiler.getVariables();
        if (type.hasBase(ZELK::BASE_ARRAY)) {
            Variable* container = table.addStatic(parent, symbol, name, -0x3fffffff, 0x3fffffff);
            const int size = evaluator.evaluate(type.getArraySize());
            for (int i = 0; i < size; ++i) {
                std::snprintf(buffer, sizeof buffer, "%s[%i]", name.c_str(), i);
                declareVariable(container, buffer, type.getSubType(), ZELK::SymbolRef());
            }
        } else if (type.hasBase(ZELK::BASE_RECORD)) {
            Variable* container = table.addStatic(parent, symbol, name, -0x3fffffff, 0x3fffffff);
            const ZELK::ScopeFrame fields = type.getRecordFields();
            for (int k = 0; k < fields.symbolCount(); ++k) {
                const ZELK::SymbolRef field = fields.symbolAt(k);
                std::snprintf(buffer, sizeof buffer, "%s.%s", name.c_str(),
                              field.getName().c_str());
                declareVariable(container, buffer, field.getType(), field);
            }
        } else if (type.hasBase(ZELK::BASE_CLOCK)) {
            table.addClock(parent, symbol, ClockInfo::addClock(name));
        } else if (type.hasBase(ZELK::BASE_CHANNEL)) {
            table.addConstant(parent, symbol,
                              ChannelInfo::addChannel(type.hasAnyPrefix(ZELK::PREFIX_URGENT),
                                                      type.hasAnyPrefix(ZELK::PREFIX_BROADCAST),
                                                      name, 0));
        } else if (type.hasAnyPrefix(ZELK::PREFIX_CONSTANT)) {
            table.addStatic(parent, symbol, name, INT_MIN, INT_MAX);
        } else if (type.hasBase(ZELK::BASE_BOOL)) {
            table.addInteger(parent, symbol, integerVariables.add(name, 0, 1, 0));
        } else {
            ZELK::IntRange range = evaluator.evaluateBounds(type.getRangeBounds());
            if (range.upper < range.lower) {
                range.upper = range.lower;
            }
            const int slot = type.hasAnyPrefix(ZELK::PREFIX_META)
                                 ? metaVariables.add(name, range.lower, range.upper, 0)
                                 : integerVariables.add(name, range.lower, range.upper, 0);
            if (type.hasAnyPrefix(ZELK::PREFIX_META)) {
                table.addMeta(parent, symbol, slot);
            } else {
                table.addInteger(parent, symbol, slot);
            }
        }
    }

  private:
    Compiler& compiler;
    ZELK::ConstantEvaluator& evaluator;
    Variable* root;
};

class CompilerModel {
  public:
    // Global declarations; a one-location process and the system line are
    // appended. Throws std::runtime_error with the first error when the text
    // does not load; what compiling the functions raises passes through.
    explicit CompilerModel(const std::string& declarations) : evaluator(ZELK::Valuation()) {
        clearRuntimeTables();
        const std::string text =
            declarations + "\nprocess Idle() { state s; init s; }\nsystem Idle;\n";
        if (!ZELK::loadModelText(text.c_str(), &errors, &model, true)) {
            throw std::runtime_error("model does not load: " + firstError());
        }
        evaluator = ZELK::ConstantEvaluator(model.constantValuation());
        compiler = std::make_unique<Compiler>(parts.program, parts.table, &evaluator, parts.root);
        GlobalDeclarations(*compiler, evaluator, parts.root)
            .declareFrame(model.globalDeclarations().frame);
        state = std::make_unique<FakeState>();
    }

    ZELK::ExprNode parse(const std::string& text) {
        errors.clear();
        ZELK::ExprNode e = ZELK::loadExpressionText(text.c_str(), &errors, &model, true);
        if (errors.hasErrors() || e.isEmpty()) {
            throw std::runtime_error("expression does not load: " + text + ": " + firstError());
        }
        return e;
    }

    // Runs the initialiser program of the globals on the state.
    void initialise() {
        compiler->compileInitialisers(model.globalDeclarations().frame)->evaluate(state.get());
    }
    int32_t evaluate(const std::string& text) {
        return compiler->compileValue(parse(text))->evaluate(state.get());
    }
    int32_t update(const std::string& text) {
        return compiler->compileUpdate(parse(text))->evaluate(state.get());
    }
    // The message of the CannotEvaluateExpression the update raises; "" when
    // it raises none.
    std::string failure(const std::string& text) {
        try {
            update(text);
        } catch (const CannotEvaluateExpression& e) {
            return e.what();
        }
        return "";
    }

    // The entry a global name is bound to.
    Variable* global(const std::string& name) {
        ZELK::SymbolRef symbol;
        if (!model.globalDeclarations().frame.resolve(name, symbol)) {
            throw std::runtime_error("no global " + name);
        }
        Variable* v = parts.root->findChild(symbol);
        if (v == nullptr) {
            throw std::runtime_error("no entry for " + name);
        }
        return v;
    }
    int32_t value(const std::string& name) { return global(name)->getValue(state.get()); }
    int32_t& integer(const std::string& name) {
        const int slot = integerVariables.find(name);
        if (slot < 0) {
            throw std::runtime_error("no integer " + name);
        }
        return state->integers.at(static_cast<std::size_t>(slot));
    }

    ZELK::TimedAutomataSystem model;
    ZELK::ErrorCollector errors;
    ZELK::ConstantEvaluator evaluator;
    ProgramParts parts;
    std::unique_ptr<Compiler> compiler;
    std::unique_ptr<FakeState> state;

  private:
    std::string firstError() const {
        return errors.errorList().empty() ? std::string("(none)")
                                          : errors.errorList().front().message;
    }
};

#endif
