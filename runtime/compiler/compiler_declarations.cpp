// Functions, local declarations and the initialiser program.
#include "modellang/expr_kind.h"
#include "modellang/system_records.h"
#include "runtime/compiler/compiler.h"
#include "runtime/compiler/source_line.h"
#include "runtime/model/exceptions.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdio>

namespace {

// Element and field names are cut at 1023 characters.
std::string elementName(const std::string& name, int index) {
    // The index is printed after the name, so name "a" and index 2 give "a[2]". snprintf truncates
    // anything longer than the buffer.
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%s[%i]", name.c_str(), index);
    return buffer;
}

// Joins with a dot, so "r" and field "f" give "r.f", truncated like elementName.
std::string fieldName(const std::string& name, const std::string& field) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%s.%s", name.c_str(), field.c_str());
    return buffer;
}

// A null type counts as no reference, without asking it for prefixes.
bool isReferenceType(const ZELK::TypeRef& type) {
    return !type.isNull() && type.hasAnyPrefix(ZELK::PREFIX_REFERENCE);
}

// The type below every array level.
ZELK::TypeRef elementBase(ZELK::TypeRef type) {
    // Peels one array level per pass, so int[3][4] yields int.
    while (type.hasBase(ZELK::BASE_ARRAY)) {
        type = type.getSubType();
    }
    return type;
}

// Restores the borrowed scope and evaluator when a compilation step ends.
class ScopeGuard {
  public:
    // Takes the current values at construction. The destructor writes them back at scope exit, so
    // the fields are restored even when compilation throws.
    ScopeGuard(Variable*& scopeField, ZELK::ConstantEvaluator*& evaluatorField)
        : scope(scopeField), evaluator(evaluatorField), savedScope(scopeField),
          savedEvaluator(evaluatorField) {}
    ~ScopeGuard() {
        scope = savedScope;
        evaluator = savedEvaluator;
    }
    // Not copyable, so each saved pair is written back by exactly one guard.
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

  private:
    Variable*& scope;
    ZELK::ConstantEvaluator*& evaluator;
    Variable* savedScope;
    ZELK::ConstantEvaluator* savedEvaluator;
};

} // namespace

// Accepts only int, bool or void results. A null function type gives an empty TypeRef, which has
// none of these bases and is refused. The function's table entry is a constant under the current
// scope whose value is the code position of the body. The body is compiled with scope set to that
// entry.
Variable* Compiler::compileFunction(ZELK::FunctionRecord& function) {
    const ZELK::TypeRef type = function.symbol.getType();
    const ZELK::TypeRef result = type.isNull() ? ZELK::TypeRef() : type.getReturnType();
    if (!result.hasBase(ZELK::BASE_INT) && !result.hasBase(ZELK::BASE_BOOL) &&
        !result.hasBase(ZELK::BASE_VOID)) {
        throw UnsupportedError("Not supported: function %s returns %s",
                               function.symbol.getName().c_str(), result.describe().c_str());
    }
    // Taken before any code is emitted, so it is the address callers jump to.
    const int32_t entry = getPosition();
    Variable* functionEntry = variables->addConstant(scope, function.symbol, entry);
    {
        ScopeGuard guard(scope, evaluator);
        scope = functionEntry;
        line = -1;
        // Starts the measure whose peak sets the call need below.
        startNeed();
        // Kept only while the body compiles and cleared afterwards, so that later code is not
        // compiled as part of a bool function.
        returnsBool = result.hasBase(ZELK::BASE_BOOL);
        if (function.body != nullptr) {
            visitNested(function.body.get());
        }
        // A body that ends without return (also in a non-void function)
        // returns 0 rather than running into the code that follows.
        op(OP_PUSH, 0);
        op(OP_RETURN);
        assert(depth == 0 && "a function body leaves the stack as it found it");
        returnsBool = false;
    }
    // A call keeps the caller's frame in two words above its target's slot;
    // the body's heights count from there. Needs beyond the limit are kept
    // just above it, so that every caller is refused.
    const int64_t callNeed = std::min<int64_t>(2 + peak, int64_t{program->getStackLimit()} + 1);
    program->setCallNeed(entry, static_cast<int32_t>(callNeed));
    return functionEntry;
}

// Declares the symbols of a block under the current scope and emits their
// initial values; parameters (no variable record) get their values from the
// caller, type names need nothing.
void Compiler::declareBlock(const ZELK::ScopeFrame& frame) {
    // A null frame declares nothing.
    if (frame.isNull()) {
        return;
    }
    for (int k = 0; k < frame.symbolCount(); ++k) {
        const ZELK::SymbolRef symbol = frame.symbolAt(k);
        const ZELK::TypeRef type = symbol.getType();
        if (type.hasBase(ZELK::BASE_TYPENAME)) {
            continue;
        }
        // Parameters are declared as well, so that lookups in the body find them, even though
        // their values are skipped below.
        Variable* entry = declareVariable(scope, type, symbol.getName(), symbol);
        const auto* record = static_cast<const ZELK::VariableRecord*>(symbol.getUserData());
        if (record == nullptr) {
            continue;
        }
        if (record->init.isEmpty()) {
            emitDefaultInitialiser(entry, type);
        } else {
            emitLine(record->init);
            emitAssignment(entry, type, record->init);
        }
    }
}

// Builds the variable entries for one declaration recursively. References, ints and bools become
// static entries with a value range. Arrays and records become constant containers of value 0
// whose children are the elements or fields, named like a[0] or r.f. Array elements get an empty
// SymbolRef and are reached by position only.
Variable* Compiler::declareVariable(Variable* parent, const ZELK::TypeRef& type,
                                    const std::string& name, const ZELK::SymbolRef& symbol) {
    // Range 0..INT_MAX because the value is a table index.
    if (isReferenceType(type)) {
        // Holds the table index of the variable passed.
        return variables->addStatic(parent, symbol, name, 0, INT_MAX);
    }
    if (type.hasBase(ZELK::BASE_ARRAY)) {
        // The array size must evaluate as a constant at compile time.
        const int32_t size = evaluateConstant(type.getArraySize());
        Variable* container = variables->addConstant(parent, symbol, 0);
        for (int32_t i = 0; i < size; ++i) {
            declareVariable(container, type.getSubType(), elementName(name, i), ZELK::SymbolRef());
        }
        return container;
    }
    if (type.hasBase(ZELK::BASE_RECORD)) {
        Variable* container = variables->addConstant(parent, symbol, 0);
        const ZELK::ScopeFrame fields = type.getRecordFields();
        for (int k = 0; !fields.isNull() && k < fields.symbolCount(); ++k) {
            const ZELK::SymbolRef field = fields.symbolAt(k);
            declareVariable(container, field.getType(), fieldName(name, field.getName()), field);
        }
        return container;
    }
    if (type.hasBase(ZELK::BASE_INT)) {
        ZELK::IntRange range = evaluateRange(type);
        // An empty range collapses to its lower bound, so int[5,3] becomes 5..5.
        if (range.upper < range.lower) {
            range.upper = range.lower;
        }
        return variables->addStatic(parent, symbol, name, range.lower, range.upper);
    }
    if (type.hasBase(ZELK::BASE_BOOL)) {
        return variables->addStatic(parent, symbol, name, 0, 1);
    }
    if (type.hasBase(ZELK::BASE_CHANNEL)) {
        throw UnsupportedError("Not supported: local channel %s", name.c_str());
    }
    // Any base not handled above, such as a clock, is refused.
    throw UnsupportedError("Invalid variable type");
}

// An initialiser list is matched item k to child k, recursing with the array's element type or
// field k's type. A missing child or an unknown type is refused. Any other expression pushes the
// target index, the value and an assignment, then pops the word the assignment leaves.
void Compiler::emitAssignment(Variable* entry, const ZELK::TypeRef& type,
                              const ZELK::ExprNode& expression) {
    if (expression.getKind() == ZELK::EXPR_LIST) {
        const ZELK::ScopeFrame fields =
            type.hasBase(ZELK::BASE_RECORD) ? type.getRecordFields() : ZELK::ScopeFrame();
        for (int k = 0; k < expression.getSubCount(); ++k) {
            Variable* child = entry->getChild(k);
            ZELK::TypeRef elementType;
            if (type.hasBase(ZELK::BASE_ARRAY)) {
                elementType = type.getSubType();
            } else if (!fields.isNull() && k < fields.symbolCount()) {
                elementType = fields.symbolAt(k).getType();
            }
            if (child == nullptr || elementType.isNull()) {
                throw UnsupportedError("Not supported at line %d", sourceLine(expression[k]));
            }
            emitAssignment(child, elementType, expression[k]);
        }
        return;
    }
    op(OP_PUSH, entry->getIndex());
    if (type.hasBase(ZELK::BASE_BOOL)) {
        // An int value stored in a boolean becomes 0 or 1.
        emitValue(expression);
        emitNormalisedBool();
        op(OP_ASSIGN);
    } else if (emitExpression(expression)) {
        op(OP_ASSIGNN); // a variable, copied leaf by leaf
    } else if (type.hasBase(ZELK::BASE_RECORD) || type.hasBase(ZELK::BASE_ARRAY)) {
        throw UnsupportedError("Not supported at line %d", sourceLine(expression));
    } else {
        op(OP_ASSIGN);
    }
    op(OP_POP);
}

void Compiler::emitDefaultInitialiser(Variable* entry, const ZELK::TypeRef& type) {
    if (type.hasBase(ZELK::BASE_INT)) {
        const ZELK::IntRange range = evaluateRange(type);
        op(OP_PUSH, entry->getIndex());
        op(OP_PUSH, range.lower <= 0 && 0 <= range.upper ? 0 : range.lower);
        op(OP_ASSIGN);
        op(OP_POP);
    } else if (type.hasBase(ZELK::BASE_BOOL)) {
        op(OP_PUSH, entry->getIndex());
        op(OP_PUSH, 0);
        op(OP_ASSIGN);
        op(OP_POP);
    } else if (type.hasBase(ZELK::BASE_RECORD)) {
        const ZELK::ScopeFrame fields = type.getRecordFields();
        for (int k = 0; !fields.isNull() && k < fields.symbolCount(); ++k) {
            if (Variable* child = entry->getChild(k)) {
                emitDefaultInitialiser(child, fields.symbolAt(k).getType());
            }
        }
    } else if (type.hasBase(ZELK::BASE_ARRAY)) {
        for (Variable* child = entry->getFirstChild(); child != nullptr;
             child = child->getNextSibling()) {
            emitDefaultInitialiser(child, type.getSubType());
        }
    }
}

// Starts with an empty valuation, since top-level symbols are no template parameters. Every entry
// found must already be declared under scope.
ProgramExpressionHandle Compiler::compileInitialisers(const ZELK::ScopeFrame& frame) {
    const int32_t entry = getPosition();
    // Reset here as in compileFunction, before this entry's first instruction.
    line = -1;
    startNeed();
    compileFrameInitialisers(frame, ZELK::Valuation());
    assert(depth == 0 && "initialisers leave the stack as they found it");
    op(OP_PUSH, 0); // the program's value: every entry leaves one word
    return finishEntry(entry);
}

void Compiler::compileFrameInitialisers(const ZELK::ScopeFrame& frame,
                                        const ZELK::Valuation& mapping) {
    if (frame.isNull()) {
        return;
    }
    for (int k = 0; k < frame.symbolCount(); ++k) {
        const ZELK::SymbolRef symbol = frame.symbolAt(k);
        const ZELK::TypeRef type = symbol.getType();
        // Arrays are judged by their element type, so int[4] is initialised while a clock array is
        // skipped.
        const ZELK::TypeRef base = elementBase(type);
        const bool process = base.hasBase(ZELK::BASE_PROCESS);
        if (!process && !base.hasBase(ZELK::BASE_INT) && !base.hasBase(ZELK::BASE_BOOL) &&
            !base.hasBase(ZELK::BASE_RECORD)) {
            continue; // clocks, channels, functions, types, locations
        }
        // The entry is looked up only among the current scope's children, so declarations must
        // have created it before this runs.
        Variable* entry = scope == nullptr ? nullptr : scope->findChild(symbol);
        if (entry == nullptr) {
            throw UnsupportedError("Not supported: %s is not a variable", symbol.getName().c_str());
        }
        if (process) {
            const auto* record = static_cast<const ZELK::ProcessRecord*>(symbol.getUserData());
            if (record == nullptr || record->templ == nullptr) {
                throw Bug("Process %s without its record", symbol.getName().c_str());
            }
            // The process's declarations see its parameters' arguments.
            ZELK::ConstantEvaluator local(*evaluator);
            local.extendValuation(record->mapping);
            ScopeGuard guard(scope, evaluator);
            scope = entry;
            evaluator = &local;
            compileFrameInitialisers(record->templ->frame, record->mapping);
            continue;
        }
        // A symbol bound in the process's mapping is one of its parameters.
        const auto bound = mapping.find(symbol);
        if (bound != mapping.end()) {
            // A template parameter: a value parameter starts with its
            // argument; a reference parameter needs nothing.
            if (!isReferenceType(type)) {
                emitLine(bound->second);
                emitAssignment(entry, type, bound->second);
            }
            continue;
        }
        const auto* record = static_cast<const ZELK::VariableRecord*>(symbol.getUserData());
        if (record == nullptr) {
            continue;
        }
        if (record->init.isEmpty()) {
            emitDefaultInitialiser(entry, type);
        } else {
            emitLine(record->init);
            emitAssignment(entry, type, record->init);
        }
    }
}
